// Pictures, sounds and styled text in files of Unix folder items: pictures
// are read through GdkPixbuf, GDK's XPM reader or the BMP reader into a
// 24-bit surface, and saved as 24-bit BMP files; sound files are opened as
// Sound objects; styled edit fields load and save their text.
#include <errno.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/PictureFileReaders.h"
#include "Common/Linux/SoundFileHeader.h"
#include "Common/controls/EditControl.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/files/FileClasses.h"
#include "Common/files/SoundImp.h"
#include "Common/graphics/BMPEncoder.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FileIO/DataFile.h"
#include "Universal/FileIO/RegularFile.h"
#include "Universal/FileIO/WholeTransfers.h"

bool FolderItemImpUnix::SaveAsPicture(PictureObject* picture, ePictureFormat format)
{
    if (format != 0 && format != 4 && format != 350) {
        char text[80];
        snprintf(text, sizeof text, "SaveAsPicture doesn't support format %d in Linux.", (int)format);
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(), string(text), 0);
        return false;
    }
    DrawablePane* pane = picture ? dynamic_cast<DrawablePane*>(picture->drawable) : nullptr;
    if (!pane) return false;
    RandomAccessMechanism* file = CreateFile(string("image/bitmap"));
    if (!file) return false;
    int width = 0, height = 0;
    pane->getSize(width, height);
    // Every byte must reach the file: a picture that cannot be read or a
    // write that fails is no saved picture.
    bool saved = false;
    const uint32_t size = BMPFileSize(width, height);
    GdkPixbuf* pixels =
        pane->mPixmap && size
            ? gdk_pixbuf_get_from_drawable(nullptr, pane->mPixmap, nullptr, 0, 0, 0, 0, width, height)
            : nullptr;
    uint8_t* bytes = pixels ? static_cast<uint8_t*>(malloc(size)) : nullptr;
    if (bytes) {
        EncodeBMP(gdk_pixbuf_get_pixels(pixels), width, height, gdk_pixbuf_get_rowstride(pixels),
                  gdk_pixbuf_get_n_channels(pixels), bytes);
        saved = file->WriteData(bytes, (int)size);
        free(bytes);
    }
    if (pixels) g_object_unref(pixels);
    if (!file->Close()) saved = false;
    delete file;
    return saved;
}

namespace {

const int32_t kPictureUnknown = 0, kPicturePNG = 150, kPictureJPEG = 151, kPictureBMP = 350, kPictureXPM = 400,
              kPictureXBM = 401, kPictureGIF = 402, kPictureTIFF = 403;

// Up to the first `count` bytes of the file: how many were read, 0 when it
// cannot be opened or is no regular file (a FIFO would keep the caller
// waiting for a writer).
size_t ReadFileStart(const string& path, void* bytes, size_t count)
{
    const int fd = OpenRegularFileToRead(path.CString());
    if (fd < 0) return 0;
    const size_t got = ReadFully(fd, bytes, count);
    close(fd);
    return got;
}

// The file opened for reading, without recording a failure.
RandomAccessMechanism* OpenPlainFile(const string& path)
{
    DataFile* file = DataFile::New();
    if (file && !file->Open(path, 1)) {
        delete file;
        return nullptr;
    }
    return file;
}

QZ::Rect SurfaceBounds(int width, int height)
{
    QZ::Rect bounds = {0, 0, (int16_t)height, (int16_t)width};
    return bounds;
}

// GdkPixbuf's reader of the format; none for a format it does not read.
const char* PixbufType(int32_t format)
{
    switch (format) {
    case kPicturePNG: return "png";
    case kPictureJPEG: return "jpeg";
    case kPictureXBM: return "xbm";
    case kPictureGIF: return "gif";
    case kPictureTIFF: return "tiff";
    default: return nullptr;
    }
}

DrawablePane* DecodeThroughPixbuf(int32_t format, const string& path, RandomAccessMechanism* file)
{
    GdkPixbuf* pixbuf = ReadPixbufPicture(PixbufType(format), file, path.CString());
    if (!pixbuf) return nullptr;
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    DrawablePane* pane = new DrawablePane(SurfaceBounds(width, height), 24, 0);
    if (pane->IsValid())
        gdk_pixbuf_render_to_drawable(pixbuf, pane->mPixmap, pane->GetGC(), 0, 0, 0, 0, width, height,
                                      GDK_RGB_DITHER_NONE, 0, 0);
    g_object_unref(pixbuf);
    return pane;
}

DrawablePane* DecodeBMPFile(RandomAccessMechanism* file)
{
    unsigned long length = 0;
    uint8_t* bytes = ReadBMPFile(file, &length);
    if (!bytes) return nullptr;
    DrawablePane* pane = GetBitmapFromFileData(reinterpret_cast<const char*>(bytes), length);
    free(bytes);
    return pane;
}

// GDK's reader allocates the pixels, and a table of every colour, before it
// tells their number, so what the file declares is checked first. GDK reads
// the file by name with whichever of GdkPixbuf's readers its first bytes
// choose: a file that another reader would take is no XPM file.
DrawablePane* DecodeXPM(const string& path, RandomAccessMechanism* file)
{
    XPMHeader header;
    const int length = file->GetLength();
    if (!ReadXPMHeader(file, &header) || !FitsSurface(header.width, header.height, kPictureLimits) ||
        length < 0 || !CostFits(XPMDecodeCost(header, (uint64_t)length), kPictureLimits) ||
        !PixbufReadsFileAs(path.CString(), "xpm"))
        return nullptr;
    DrawablePane* scratch = new DrawablePane(SurfaceBounds(1, 1), 24, 0);
    GdkPixmap* pixmap =
        scratch->IsValid() ? gdk_pixmap_create_from_xpm(scratch->mPixmap, nullptr, nullptr, path.CString()) : nullptr;
    scratch->removeReference();
    if (!pixmap) return nullptr;
    gint width = 0, height = 0;
    gdk_drawable_get_size(pixmap, &width, &height);
    DrawablePane* pane = nullptr;
    if (FitsSurface(width, height)) {
        pane = new DrawablePane(SurfaceBounds(width, height), 24, 0);
        if (pane->IsValid()) gdk_draw_drawable(pane->mPixmap, pane->GetGC(), pixmap, 0, 0, 0, 0, width, height);
    }
    g_object_unref(pixmap);
    return pane;
}

EditControl* FieldPane(EditControlObject* field)
{
    if (!field) return nullptr;
    return dynamic_cast<EditControl*>(reinterpret_cast<EditFieldControl*>(field)->control.mPane);
}

}  // namespace

// The format the file's first bytes say, whatever its name. The text
// formats have no such bytes (guessing from a few bytes of text mistakes
// small XBM files for plain text): a file that starts as none of the others
// is read as the one its name's ending says.
int32_t FolderItemImpUnix::GetPictureFormat()
{
    static const struct {
        const char* start;
        size_t length;
        int32_t format;
    } kSignatures[] = {
        {"\x89PNG\r\n\x1A\n", 8, kPicturePNG}, {"\xFF\xD8", 2, kPictureJPEG}, {"GIF8", 4, kPictureGIF},
        {"II*\0", 4, kPictureTIFF},             {"MM\0*", 4, kPictureTIFF},     {"BM", 2, kPictureBMP},
    };
    static const struct {
        const char* extension;
        int32_t format;
    } kTextExtensions[] = {{".xpm", kPictureXPM}, {".xbm", kPictureXBM}};
    const string path = GetAbsolutePath();
    char start[8];
    const size_t got = ReadFileStart(path, start, sizeof start);
    for (const auto& known : kSignatures)
        if (got >= known.length && memcmp(start, known.start, known.length) == 0) return known.format;
    for (const auto& known : kTextExtensions) {
        const long length = (long)strlen(known.extension);
        if (path.Length() >= length && right(path, length) == known.extension) return known.format;
    }
    return kPictureUnknown;
}

RuntimeObject* FolderItemImpUnix::OpenAsImage(eOpenPictureFormat requested)
{
    if (requested != 0) {
        char text[80];
        snprintf(text, sizeof text, "OpenAsPicture doesn't support format %d in Linux", (int)requested);
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(), string(text), 0);
        return nullptr;
    }
    const int32_t format = GetPictureFormat();
    if (format == kPictureUnknown) return nullptr;
    // Only a regular file holds a picture: the open of a FIFO would wait
    // for a writer.
    if (IsNonRegularFile(GetAbsolutePath().CString())) return nullptr;
    // GDK's XPM reader opens the file by its path: its stream is only
    // looked at, and a failure to open it is not the item's.
    RandomAccessMechanism* file = format == kPictureXPM ? OpenPlainFile(GetAbsolutePath()) : OpenFile(true, false);
    if (!file) return nullptr;
    DrawablePane* pane;
    if (format == kPictureXPM)
        pane = DecodeXPM(GetAbsolutePath(), file);
    else if (format == kPictureBMP)
        pane = DecodeBMPFile(file);
    else
        pane = DecodeThroughPixbuf(format, GetAbsolutePath(), file);
    delete file;
    if (pane && !pane->IsValid()) {
        pane->removeReference();
        pane = nullptr;
    }
    return pane ? NewPictureWithSurface(pane) : nullptr;
}

bool FolderItemImpUnix::IsValidSoundFormat()
{
    char start[4];
    if (ReadFileStart(GetAbsolutePath(), start, 4) != 4) return false;
    return memcmp(start, "RIFF", 4) == 0 || memcmp(start, "FORM", 4) == 0;
}

RuntimeObject* FolderItemImpUnix::OpenAsSound()
{
    // A file that only starts like a sound is none.
    if (!IsValidSoundFormat() || !HoldsSoundHeader(GetAbsolutePath().CString())) return nullptr;
    RuntimeObject* sound = CreateInstance(SoundClass());
    if (sound) SetSoundFile(sound, Clone(), 0);
    return sound;
}

bool FolderItemImpUnix::OpenAsStyledEditField(EditControlObject* field)
{
    EditControl* pane = FieldPane(field);
    if (!pane) return false;
    return pane->loadFromFile(this);
}

bool FolderItemImpUnix::SaveAsStyledEditField(EditControlObject* field)
{
    EditControl* pane = FieldPane(field);
    if (!pane) return false;
    return pane->saveToFile(this);
}

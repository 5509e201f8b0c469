#include "Common/Linux/PictureFileReaders.h"

#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Common/Linux/JPEGDecodeCost.h"
#include "Common/Linux/PNGRowsHeld.h"
#include "Common/Linux/PictureFileBytes.h"
#include "Common/Linux/TIFFDecodeCost.h"
#include "Universal/FileIO/RandomAccessMechanism.h"

namespace {

// What is read from a file in one go.
const int kPiece = 65536;

// The "C" locale's white space, as a scanf "%s" ends a word.
bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// GDK's XPM reader looks for the word "XPM" among the words of the file,
// each at most 1023 bytes (a longer run is read as several).
bool SeekWord(PictureBytes& in, const char* word)
{
    char text[1024];
    for (;;) {
        int c;
        do c = in.Next();
        while (c >= 0 && IsSpace(c));
        if (c < 0) return false;
        size_t length = 0;
        while (c >= 0 && !IsSpace(c) && length < sizeof text - 1) {
            text[length++] = (char)c;
            c = in.Next();
        }
        if (c >= 0) in.Unget(c);
        text[length] = 0;
        if (strcmp(text, word) == 0) return true;
    }
}

// Then for a character, skipping comments: a "/" followed by anything but
// "*" is passed over together with that next byte.
bool SeekCharacter(PictureBytes& in, int wanted)
{
    int c;
    while ((c = in.Next()) >= 0) {
        if (c != wanted && c == '/') {
            c = in.Next();
            if (c < 0) return false;
            if (c == '*') {
                int before;
                c = -1;
                do {
                    before = c;
                    c = in.Next();
                    if (c < 0) return false;
                } while (!(before == '*' && c == '/'));
            }
        } else if (c == wanted) {
            return true;
        }
    }
    return false;
}

// The longest values line taken: the numbers and the spaces between them
// fit many times over.
const size_t kMostValuesLine = 65536;

struct SizeCheck {
    const PictureLimits* limits;
    bool refused;
};

void RefuseOversized(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
{
    SizeCheck* check = static_cast<SizeCheck*>(data);
    if (FitsSurface(width, height, *check->limits)) return;
    check->refused = true;
    // Asked for a picture of no size, every reader stops here, before it
    // allocates the pixels.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// What the reader of `type` will be given of the file: none when its
// headers show that reading it would pass the limits, or that it does not
// hold all it declares where the reader would not say so; all of it when
// the reader announces the size before it allocates (the loader stops at a
// size that does not fit).
bool BytesToGive(const char* type, RandomAccessMechanism* file, const PictureLimits& limits, uint64_t* bytes)
{
    *bytes = limits.mostBytes;
    PictureCost cost;
    if (strcmp(type, "xbm") == 0) return XBMSizeFits(file, limits);
    if (strcmp(type, "jpeg") == 0) return JPEGDecodeCost(file, limits, &cost) && CostFits(cost, limits);
    if (strcmp(type, "tiff") == 0) {
        TIFFPage page;
        if (!TIFFDecodeCost(file, limits, &cost, &page) || !CostFits(cost, limits)) return false;
        *bytes = page.neededBytes;
        return true;
    }
    return strcmp(type, "png") == 0 && PNGHoldsEveryRow(file, limits);
}

// GdkPixbuf's GIF reader, given the file by name: the picture of its first
// frame. A file cut short comes back as a picture together with an error:
// it is none.
GdkPixbuf* ReadGIFByName(RandomAccessMechanism* file, const char* path, const PictureLimits& limits)
{
    PictureCost cost;
    if (!path || !GIFDecodeCost(file, limits, &cost) || !CostFits(cost, limits) || !PixbufReadsFileAs(path, "gif"))
        return nullptr;
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
    if (pixbuf && (error || !FitsSurface(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), limits))) {
        g_object_unref(pixbuf);
        pixbuf = nullptr;
    }
    if (error) g_error_free(error);
    return pixbuf;
}

}  // namespace

GdkPixbuf* ReadPixbufPicture(const char* type, RandomAccessMechanism* file, const char* path,
                             const PictureLimits& limits)
{
    if (!type || !file) return nullptr;
    if (strcmp(type, "gif") == 0) return ReadGIFByName(file, path, limits);
    uint64_t left = 0;
    if (!BytesToGive(type, file, limits, &left) || !file->SeekFromStart(0)) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    if (!loader) return nullptr;
    SizeCheck check = {&limits, false};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(RefuseOversized), &check);
    uint8_t* piece = static_cast<uint8_t*>(malloc(kPiece));
    bool failed = !piece;
    // A TIFF reader is given the bytes that hold the first page and no
    // more; any other file longer than the limits is refused.
    const bool cutAtPage = strcmp(type, "tiff") == 0;
    while (!failed) {
        // Once the budget is spent, one byte more tells a file longer than
        // any picture it may hold.
        const int want = left == 0 ? 1 : left < (uint64_t)kPiece ? (int)left : kPiece;
        if (left == 0 && cutAtPage) break;
        int got = 0;
        file->ReadData(piece, want, &got);
        if (got <= 0) break;
        // A refused size makes the write fail: nothing more is read.
        if (left == 0 || !gdk_pixbuf_loader_write(loader, piece, (gsize)got, nullptr))
            failed = true;
        else
            left -= (uint64_t)got;
    }
    free(piece);
    // Some formats hand out their picture only once the data is complete.
    // A reader that fails then may already have made the picture, its
    // pixels never decoded (the TIFF reader makes it before it finds that
    // it cannot read the samples): no picture.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = failed || check.refused || !closed ? nullptr : gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf && FitsSurface(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), limits))
        g_object_ref(pixbuf);
    else
        pixbuf = nullptr;
    g_object_unref(loader);  // the caller's reference keeps the pixbuf
    return pixbuf;
}

bool PixbufReadsFileAs(const char* path, const char* type)
{
    // GdkPixbuf looks at the first 4096 bytes.
    const size_t kLooked = 4096;
    FILE* file = path ? fopen(path, "rb") : nullptr;
    uint8_t* start = file ? static_cast<uint8_t*>(malloc(kLooked)) : nullptr;
    const size_t length = start ? fread(start, 1, kLooked, file) : 0;
    if (file) fclose(file);
    if (!start) return false;
    gboolean unsure = FALSE;
    gchar* guess = g_content_type_guess(nullptr, start, length, &unsure);
    if (unsure || strcmp(guess, "text/plain") == 0 || strcmp(guess, "application/gzip") == 0) {
        g_free(guess);
        guess = g_content_type_guess(path, start, length, nullptr);
    }
    // The first reader, in GdkPixbuf's order, that takes that type; its
    // list of formats comes in the opposite order.
    GdkPixbufFormat* chosen = nullptr;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* at = formats; at; at = at->next) {
        GdkPixbufFormat* format = static_cast<GdkPixbufFormat*>(at->data);
        if (gdk_pixbuf_format_is_disabled(format)) continue;
        gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(format);
        bool takes = false;
        for (gchar** mime = mimeTypes; mime && *mime && !takes; ++mime) {
            gchar* contentType = g_content_type_from_mime_type(*mime);
            takes = contentType && g_content_type_equals(contentType, guess);
            g_free(contentType);
        }
        g_strfreev(mimeTypes);
        if (takes) chosen = format;
    }
    bool reads = false;
    if (chosen) {
        gchar* name = gdk_pixbuf_format_get_name(chosen);
        reads = name && strcmp(name, type) == 0;
        g_free(name);
    }
    g_slist_free(formats);
    g_free(guess);
    free(start);
    return reads;
}

bool ReadXPMHeader(RandomAccessMechanism* file, XPMHeader* header, const PictureLimits& limits)
{
    memset(header, 0, sizeof *header);
    PictureBytes in(file, limits.mostBytes);
    if (!SeekWord(in, "XPM") || !SeekCharacter(in, '{') || !SeekCharacter(in, '"')) return false;
    char* line = static_cast<char*>(malloc(kMostValuesLine + 1));
    if (!line) return false;
    size_t length = 0;
    int c;
    while ((c = in.Next()) >= 0 && c != '"' && length < kMostValuesLine) line[length++] = (char)c;
    line[length] = 0;
    const bool read = c == '"' && sscanf(line, "%d %d %d %d", &header->width, &header->height, &header->colours,
                                         &header->charsPerPixel) == 4;
    free(line);
    return read;
}

PictureCost XPMDecodeCost(const XPMHeader& header, uint64_t fileBytes)
{
    PictureCost cost = kNoPictureCost;
    if (header.width <= 0 || header.height <= 0 || header.colours <= 0 || header.charsPerPixel <= 0 ||
        header.charsPerPixel >= 32)
        return cost;  // the reader refuses these before it allocates
    // Each colour: its entry, its key, and its place in a hash table.
    const uint64_t colours = (uint64_t)header.colours;
    cost.heldBytes += colours * (64 + (uint64_t)header.charsPerPixel) + PixbufBytes(header.width, header.height, 4);
    // The reader keeps the longest line it has read.
    cost.heldBytes += fileBytes;
    if (colours > fileBytes / 2) cost.heldBytes = UINT64_MAX;
    cost.pixelPasses = (uint64_t)header.width * (uint64_t)header.height;
    return cost;
}

bool XBMSizeFits(RandomAccessMechanism* file, const PictureLimits& limits)
{
    const int maxSide = limits.maxSide;
    // GDK's XBM reader takes the file in lines of at most 254 bytes and
    // keeps the last width and height defined before the line declaring
    // the bits. Every size defined until then is checked; the bits are
    // known by two plain forms of that line only, so that no line the
    // reader reads for sizes is missed here.
    const size_t kLine = 255;
    char* line = static_cast<char*>(malloc(kLine));
    char* name = static_cast<char*>(malloc(kLine));
    if (!line || !name) {
        free(line);
        free(name);
        return false;
    }
    PictureBytes in(file, limits.mostBytes);
    bool fits = true, more = true;
    long long width = 0, height = 0;
    while (fits && more) {
        size_t length = 0;
        int c = 0;
        while (length < kLine - 1 && (c = in.Next()) >= 0) {
            line[length++] = (char)c;
            if (c == '\n') break;
        }
        if (length == 0) break;
        more = c >= 0;
        line[length] = 0;
        int value = 0;
        if (sscanf(line, "#define %s %d", name, &value) == 2) {
            const char* kind = strrchr(name, '_');
            kind = kind ? kind + 1 : name;
            if ((strcmp(kind, "width") == 0 || strcmp(kind, "height") == 0) && value > maxSide) fits = false;
            if (strcmp(kind, "width") == 0) width = value;
            if (strcmp(kind, "height") == 0) height = value;
            continue;
        }
        if (sscanf(line, "static unsigned char %s = {", name) == 1 || sscanf(line, "static char %s = {", name) == 1) {
            const char* kind = strrchr(name, '_');
            kind = kind ? kind + 1 : name;
            if (strcmp(kind, "bits[]") == 0) break;
        }
    }
    free(line);
    free(name);
    // The reader makes a picture of the last width and height it read.
    return fits && (width <= 0 || height <= 0 || FitsSurface(width, height, limits));
}

bool GIFDecodeCost(RandomAccessMechanism* file, const PictureLimits& limits, PictureCost* cost)
{
    *cost = kNoPictureCost;
    const int maxSide = limits.maxSide;
    PictureBytes in(file, limits.mostBytes);
    const char signature[] = "GIF";
    for (int i = 0; i < 3; ++i)
        if (in.Next() != signature[i]) return true;
    // The version, the screen's size, its flags, background and aspect.
    if (!in.Skip(3)) return true;
    const long screenWidth = in.Word(), screenHeight = in.Word();
    const int screenFlags = in.Next();
    if (screenFlags < 0 || !in.Skip(2)) return true;
    // The reader refuses a screen of no size before it makes one.
    if (screenWidth == 0 || screenHeight == 0) return true;
    if (!FitsSurface(screenWidth, screenHeight, limits)) return false;
    if ((screenFlags & 0x80) && !in.Skip(3L << ((screenFlags & 7) + 1))) return true;
    // What the reader keeps of each frame besides its data (its record,
    // its own colour table), and its data, in an array that grows by
    // doubling.
    const uint64_t kFrameRecord = 1024;
    uint64_t data = 0, firstFrame = 0;
    int disposal = 0, firstDisposal = 0;
    for (;;) {
        const int block = in.Next();
        if (block < 0 || block == ';') break;
        // The reader passes over any other byte between blocks.
        if (block != '!' && block != ',') continue;
        int label = -1;
        if (block == ',') {
            const long x = in.Word(), y = in.Word(), width = in.Word(), height = in.Word();
            const int flags = in.Next();
            // The reader fails on a frame of no pixels, once GdkPixbuf has
            // warned that a picture cannot be made of them (a warning that
            // ends a program run with fatal warnings): none is read.
            if (width == 0 || height == 0) return false;
            if (flags < 0) break;
            if (!FitsSurface(width, height, limits) || x + width > maxSide || y + height > maxSide) return false;
            if (cost->frames == 0) {
                firstFrame = (uint64_t)width * (uint64_t)height;
                firstDisposal = disposal;
                // The first frame again at 4 bytes a pixel, when what it
                // covers is to be restored after it.
                if (firstDisposal == 3) cost->heldBytes += PixbufBytes(width, height, 4);
            }
            ++cost->frames;
            if ((flags & 0x80) && !in.Skip(3L << ((flags & 7) + 1))) break;
            if (in.Next() < 0) break;  // the code size
        } else {
            label = in.Next();
            if (label < 0) break;
        }
        // The data blocks up to an empty one; a graphic control
        // extension tells how the next frame is put away.
        for (int length; (length = in.Next()) > 0;) {
            if (label == 0xF9 && length >= 1) {
                const int packed = in.Next();
                if (packed < 0) break;
                disposal = (packed >> 2) & 7;
                --length;
            } else if (block == ',') {
                data += (uint64_t)length;
            }
            if (!in.Skip((uint64_t)length)) break;
        }
    }
    // GdkPixbuf reads the file by name to its end: one longer than the
    // limits is refused.
    if (in.Taken() >= limits.mostBytes) return false;
    if (cost->frames == 0) return true;
    cost->heldBytes += PixbufBytes(screenWidth, screenHeight, 4) + firstFrame + 2 * (uint64_t)screenHeight +
                       cost->frames * kFrameRecord + 2 * data;
    cost->pixelPasses = (uint64_t)screenWidth * (uint64_t)screenHeight + firstFrame;
    return true;
}

uint8_t* ReadBMPFile(RandomAccessMechanism* file, unsigned long* length, const PictureLimits& limits)
{
    *length = 0;
    if (!file || !file->SeekFromStart(0)) return nullptr;
    // The file header and the larger information header.
    uint8_t head[14 + 40];
    int got = 0;
    file->ReadData(head, (int)sizeof head, &got);
    if (got <= 0) return nullptr;
    BMPLayout layout;
    const BMPDecodeStatus status = ReadBMPLayout(head, (unsigned long)got, &layout);
    uint64_t total = (uint64_t)got;
    if (status == kBMPDecoded) {
        if (!FitsSurface(layout.width, layout.height, limits) || layout.length > 0x7FFFFFFF) return nullptr;
        total = layout.length > total ? layout.length : total;
    } else if (status != kBMPUnsupportedHeader) {
        return nullptr;
    }
    // No room for more than the file holds: a few bytes declaring far
    // away rows cost no more.
    const int held = file->GetLength();
    if (held >= got && (uint64_t)held < total) total = (uint64_t)held;
    // The bytes read and the decoded pixels, 3 bytes each, are held
    // together: the file's bytes, not the most run-length data of that
    // size could take.
    if (status == kBMPDecoded &&
        total + PixbufBytes(layout.width, layout.height, 3) + kPictureDecoderBytes > limits.mostBytes)
        return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(malloc((size_t)total));
    if (!bytes) return nullptr;
    memcpy(bytes, head, (size_t)got);
    int rest = 0;
    if (total > (uint64_t)got) file->ReadData(bytes + got, (int)(total - (uint64_t)got), &rest);
    *length = (unsigned long)got + (unsigned long)(rest > 0 ? rest : 0);
    return bytes;
}

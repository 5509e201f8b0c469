#include "Common/Linux/PictureFileReaders.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Universal/FileIO/RandomAccessMechanism.h"

namespace {

// What is read from a file in one go.
const int kPiece = 65536;

// The bytes of a stream from its start, one at a time, no more than a
// budget: what the header readers below walk.
class PictureBytes {
public:
    PictureBytes(RandomAccessMechanism* file, uint64_t budget)
        : mFile(file), mBuffer(static_cast<uint8_t*>(malloc(kPiece))), mBudget(budget)
    {
        if (!mFile || !mFile->SeekFromStart(0)) mBudget = 0;
    }
    ~PictureBytes() { free(mBuffer); }
    PictureBytes(const PictureBytes&) = delete;
    PictureBytes& operator=(const PictureBytes&) = delete;

    // The next byte, or -1 at the end.
    int Next()
    {
        if (mBack >= 0) {
            const int c = mBack;
            mBack = -1;
            return c;
        }
        if (mAt == mHeld && !Fill()) return -1;
        return mBuffer[mAt++];
    }
    // Gives back the byte Next returned last.
    void Unget(int c) { mBack = c; }
    // Passes over `count` bytes; false when the file ends first.
    bool Skip(long count)
    {
        for (; count > 0; --count)
            if (Next() < 0) return false;
        return true;
    }
    // A 16-bit little-endian number, or -1 at the end.
    long Word()
    {
        const int low = Next(), high = Next();
        return low < 0 || high < 0 ? -1 : low | high << 8;
    }

private:
    bool Fill()
    {
        if (!mBuffer || mBudget == 0) return false;
        const int want = mBudget < (uint64_t)kPiece ? (int)mBudget : kPiece;
        int got = 0;
        mFile->ReadData(mBuffer, want, &got);
        if (got <= 0) return false;
        mBudget -= (uint64_t)got;
        mAt = 0;
        mHeld = got;
        return true;
    }

    RandomAccessMechanism* mFile;
    uint8_t* mBuffer;
    uint64_t mBudget;
    int mAt = 0;
    int mHeld = 0;
    int mBack = -1;
};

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
    int maxSide;
    bool refused;
};

void RefuseOversized(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
{
    SizeCheck* check = static_cast<SizeCheck*>(data);
    if (FitsSurface(width, height, check->maxSide)) return;
    check->refused = true;
    // Asked for a picture of no size, every reader stops here, before it
    // allocates the pixels.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Whether the size the text of an XBM or XPM file declares fits: their
// readers allocate the pixels before they announce the size.
bool DeclaredSizeFits(const char* type, RandomAccessMechanism* file, int maxSide)
{
    if (strcmp(type, "xbm") == 0) return XBMSizeFits(file, maxSide);
    if (strcmp(type, "gif") == 0) return GIFFramesFit(file, maxSide);
    if (strcmp(type, "xpm") != 0) return true;
    XPMHeader header;
    return ReadXPMHeader(file, &header, maxSide) && FitsSurface(header.width, header.height, maxSide);
}

}  // namespace

bool FitsSurface(long long width, long long height, int maxSide)
{
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           (uint64_t)width * (uint64_t)height * 4 <= kPictureMostBytes;
}

uint64_t MostPictureFileBytes(int maxSide)
{
    const uint64_t side = maxSide > 0 ? (uint64_t)maxSide : 0;
    return side * side * 8 + 65536;
}

GdkPixbuf* ReadPixbufPicture(const char* type, RandomAccessMechanism* file, int maxSide)
{
    if (!type || !file || !DeclaredSizeFits(type, file, maxSide) || !file->SeekFromStart(0)) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    if (!loader) return nullptr;
    SizeCheck check = {maxSide, false};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(RefuseOversized), &check);
    uint8_t* piece = static_cast<uint8_t*>(malloc(kPiece));
    bool failed = !piece;
    uint64_t left = MostPictureFileBytes(maxSide);
    while (!failed) {
        // Once the budget is spent, one byte more tells a file longer than
        // any picture it may hold.
        const int want = left == 0 ? 1 : left < (uint64_t)kPiece ? (int)left : kPiece;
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
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = failed || check.refused ? nullptr : gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf && FitsSurface(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), maxSide))
        g_object_ref(pixbuf);
    else
        pixbuf = nullptr;
    g_object_unref(loader);  // the caller's reference keeps the pixbuf
    return pixbuf;
}

bool ReadXPMHeader(RandomAccessMechanism* file, XPMHeader* header, int maxSide)
{
    memset(header, 0, sizeof *header);
    PictureBytes in(file, MostPictureFileBytes(maxSide));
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

bool XBMSizeFits(RandomAccessMechanism* file, int maxSide)
{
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
    PictureBytes in(file, MostPictureFileBytes(maxSide));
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
    return fits && (width <= 0 || height <= 0 || FitsSurface(width, height, maxSide));
}

bool GIFFramesFit(RandomAccessMechanism* file, int maxSide)
{
    PictureBytes in(file, MostPictureFileBytes(maxSide));
    const char signature[] = "GIF";
    for (int i = 0; i < 3; ++i)
        if (in.Next() != signature[i]) return true;
    // The version, the screen's size, its flags, background and aspect.
    if (!in.Skip(3 + 4)) return true;
    const int screenFlags = in.Next();
    if (screenFlags < 0 || !in.Skip(2)) return true;
    if ((screenFlags & 0x80) && !in.Skip(3L << ((screenFlags & 7) + 1))) return true;
    for (;;) {
        const int block = in.Next();
        if (block < 0 || block == ';') return true;
        // The reader passes over any other byte between blocks.
        if (block != '!' && block != ',') continue;
        if (block == ',') {
            const long x = in.Word(), y = in.Word(), width = in.Word(), height = in.Word();
            const int flags = in.Next();
            if (flags < 0) return true;
            // A frame of no pixels takes no memory.
            if (width > 0 && height > 0 &&
                (!FitsSurface(width, height, maxSide) || x + width > maxSide || y + height > maxSide))
                return false;
            if ((flags & 0x80) && !in.Skip(3L << ((flags & 7) + 1))) return true;
        }
        // An extension's label, or a frame's code size; then the data
        // blocks up to an empty one.
        if (in.Next() < 0) return true;
        for (int length; (length = in.Next()) > 0;)
            if (!in.Skip(length)) return true;
    }
}

uint8_t* ReadBMPFile(RandomAccessMechanism* file, unsigned long* length, int maxSide)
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
        if (!FitsSurface(layout.width, layout.height, maxSide) || layout.length > MostPictureFileBytes(maxSide) ||
            layout.length > 0x7FFFFFFF)
            return nullptr;
        total = layout.length > total ? layout.length : total;
    } else if (status != kBMPUnsupportedHeader) {
        return nullptr;
    }
    // No room for more than the file holds: a few bytes declaring far
    // away rows cost no more.
    const int held = file->GetLength();
    if (held >= got && (uint64_t)held < total) total = (uint64_t)held;
    uint8_t* bytes = static_cast<uint8_t*>(malloc((size_t)total));
    if (!bytes) return nullptr;
    memcpy(bytes, head, (size_t)got);
    int rest = 0;
    if (total > (uint64_t)got) file->ReadData(bytes + got, (int)(total - (uint64_t)got), &rest);
    *length = (unsigned long)got + (unsigned long)(rest > 0 ? rest : 0);
    return bytes;
}

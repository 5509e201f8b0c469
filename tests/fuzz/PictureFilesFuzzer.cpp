// Feeds any bytes to the picture file readers as a file of one format, the
// first byte choosing which: PNG, JPEG, GIF, XBM, XPM or BMP. Surfaces take
// at most 64 pixels a side here, so that no picture the readers let through
// can come near the memory bound of a fuzz run: a reader that allocated a
// declared size before refusing it shows as a run over that bound. What a
// reader gives must fit the side, and every pixel is read. The XBM and XPM
// header readers stand in for GDK's readers, which allocate before they
// announce the size, so GDK's reader is also given every such input: where
// the header reader lets a file through, GDK's reader must make a picture of
// the declared size or none, and where it finds no XPM header, no picture.
#include "Common/Linux/PictureFileReaders.h"
#include "Universal/FileIO/MemoryStreams.h"
#include "tests/Common/Linux/PictureBytes.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int kSide = 64;

// More colours than an XPM of the side can use make GDK's reader allocate
// a table before anything else; the header reader lets them through, so
// this harness keeps them for GDK's own checks below its memory bound.
const int kMostColours = 4096;

volatile unsigned sSink;

void ReadEveryPixel(GdkPixbuf* pixbuf)
{
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    if (!FitsSurface(width, height, kSide)) abort();
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    unsigned sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * channels; ++x) sum += pixels[y * stride + x];
    sSink = sum;
}

using picturebytes::GdkReads;

void CheckXPM(const uint8_t* data, size_t size)
{
    FilePtr file(data, (int)size);
    XPMHeader header;
    int width = 0, height = 0;
    if (!ReadXPMHeader(&file, &header, kSide)) {
        if (GdkReads("xpm", data, size, &width, &height)) abort();
        return;
    }
    if (!FitsSurface(header.width, header.height, kSide) || header.colours > kMostColours) return;
    if (GdkReads("xpm", data, size, &width, &height) && (width != header.width || height != header.height)) abort();
}

void CheckXBM(const uint8_t* data, size_t size)
{
    FilePtr file(data, (int)size);
    int width = 0, height = 0;
    if (XBMSizeFits(&file, kSide) && GdkReads("xbm", data, size, &width, &height) &&
        !FitsSurface(width, height, kSide))
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static const char* const kTypes[] = {"png", "jpeg", "gif", "xbm", "xpm", "bmp"};
    const char* type = kTypes[data[0] % 6];
    ++data;
    --size;
    // A copy of exactly the input's length, so that a read past it is seen.
    uint8_t* bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size) memcpy(bytes, data, size);
    if (strcmp(type, "bmp") == 0) {
        FilePtr file(bytes, (int)size);
        unsigned long length = 0;
        uint8_t* read = ReadBMPFile(&file, &length, kSide);
        if (read && length > size) abort();
        BMPPixels pixels;
        if (read && DecodeBMP(read, length, &pixels) == kBMPDecoded) {
            if (!FitsSurface(pixels.width, pixels.height, kSide)) abort();
            FreeBMPPixels(&pixels);
        }
        free(read);
    } else {
        if (strcmp(type, "xpm") == 0) CheckXPM(bytes, size);
        if (strcmp(type, "xbm") == 0) CheckXBM(bytes, size);
        XPMHeader header;
        FilePtr headerFile(bytes, (int)size);
        const bool tooManyColours =
            strcmp(type, "xpm") == 0 && ReadXPMHeader(&headerFile, &header, kSide) && header.colours > kMostColours;
        FilePtr file(bytes, (int)size);
        GdkPixbuf* pixbuf = tooManyColours ? nullptr : ReadPixbufPicture(type, &file, kSide);
        if (pixbuf) {
            ReadEveryPixel(pixbuf);
            g_object_unref(pixbuf);
        }
    }
    free(bytes);
    return 0;
}

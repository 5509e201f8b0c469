// Feeds any bytes to the picture file readers as a file of one format, the
// first byte choosing which: PNG, JPEG, GIF, XBM, XPM, BMP or TIFF. The
// readers run within limits scaled down from the runtime's (a budget of a
// few MiB, a few frames and passes), so that the same refusals are tried
// with sizes a fuzz run can hold, and every allocation a reading makes is
// counted: one reading that holds more than the budget at once, refused or
// not, aborts. What a reader gives must fit the limits, and every pixel is
// read. The XBM and XPM header readers stand in for GDK's readers, which
// allocate before they announce the size, so GDK's reader is also given
// every such input the header reader lets through: it must make a picture
// of the declared size or none (and none where no XPM header is found),
// within the budget.
#include "Common/Linux/PictureFileReaders.h"
#include "Universal/FileIO/MemoryStreams.h"
#include "tests/Common/Linux/PictureBytes.h"

#include <sanitizer/allocator_interface.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The runtime's limits, scaled down: the fixed part of every reader's
// budget (kPictureDecoderBytes) and 1 MiB for the picture.
PictureLimits FuzzLimits()
{
    PictureLimits limits = kPictureLimits;
    limits.mostBytes = kPictureDecoderBytes + (1 << 20);
    limits.mostFrames = 64;
    limits.mostPixelPasses = 1 << 20;
    return limits;
}
const PictureLimits kLimits = FuzzLimits();

// The bytes held by allocations made while counting, and their most.
long long sHeld = 0, sMost = 0;
bool sCounting = false;

void CountMalloc(const volatile void*, size_t size)
{
    if (!sCounting) return;
    sHeld += (long long)size;
    if (sHeld > sMost) sMost = sHeld;
}

void CountFree(const volatile void* block)
{
    if (sCounting && block) sHeld -= (long long)__sanitizer_get_allocated_size(const_cast<const void*>(block));
}

// Runs one reading, and aborts when it held more than the budget at once.
template <class Reading>
auto WithinBudget(Reading reading) -> decltype(reading())
{
    sHeld = sMost = 0;
    sCounting = true;
    auto result = reading();
    sCounting = false;
    if ((uint64_t)sMost > kLimits.mostBytes) {
        fprintf(stderr, "one reading held %lld bytes at once, past the budget of %llu\n", sMost,
                (unsigned long long)kLimits.mostBytes);
        abort();
    }
    return result;
}

volatile unsigned sSink;

void ReadEveryPixel(GdkPixbuf* pixbuf)
{
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    if (!FitsSurface(width, height, kLimits)) abort();
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    unsigned sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * channels; ++x) sum += pixels[y * stride + x];
    sSink = sum;
}

// GDK's reader of `type`, counted.
bool CountedGdkReads(const char* type, const uint8_t* data, size_t size, int* width, int* height)
{
    return WithinBudget([&] { return picturebytes::GdkReads(type, data, size, width, height); });
}

void CheckXPM(const uint8_t* data, size_t size)
{
    FilePtr file(data, (int)size);
    XPMHeader header;
    int width = 0, height = 0;
    if (!ReadXPMHeader(&file, &header, kLimits)) {
        if (CountedGdkReads("xpm", data, size, &width, &height)) abort();
        return;
    }
    // What the runtime refuses before GDK's reader sees it.
    if (!FitsSurface(header.width, header.height, kLimits) || !CostFits(XPMDecodeCost(header, size), kLimits)) return;
    if (CountedGdkReads("xpm", data, size, &width, &height) && (width != header.width || height != header.height))
        abort();
}

void CheckXBM(const uint8_t* data, size_t size)
{
    FilePtr file(data, (int)size);
    int width = 0, height = 0;
    if (XBMSizeFits(&file, kLimits) && CountedGdkReads("xbm", data, size, &width, &height) &&
        !FitsSurface(width, height, kLimits))
        abort();
}

const char* const kTypes[] = {"png", "jpeg", "gif", "xbm", "xpm", "bmp", "tiff"};

// A small picture of every type read once, so that what GdkPixbuf sets up
// for good (its readers, its tables of types) is not counted as a reading.
void ReadEachTypeOnce()
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 2);
    gdk_pixbuf_fill(pixbuf, 0x336699FF);
    for (const char* type : {"png", "jpeg", "tiff"}) {
        gchar* buffer = nullptr;
        gsize size = 0;
        if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr)) {
            GdkPixbuf* read = picturebytes::ReadPictureBytes(type, reinterpret_cast<uint8_t*>(buffer), size, kLimits);
            if (read) g_object_unref(read);
        }
        g_free(buffer);
    }
    g_object_unref(pixbuf);
    const std::string gif = picturebytes::Gif(2, 2, {{0, 0, 2, 2, 4}});
    GdkPixbuf* read = picturebytes::ReadPictureBytes("gif", gif, kLimits);
    if (read) g_object_unref(read);
    int width = 0, height = 0;
    const std::string xpm = "/* XPM */\nstatic char* p[] = {\n\"1 1 1 1\",\n\"r c #FF0000\",\n\"r\"};\n";
    picturebytes::GdkReads("xpm", reinterpret_cast<const uint8_t*>(xpm.data()), xpm.size(), &width, &height);
    const std::string xbm = "#define t_width 1\n#define t_height 1\nstatic unsigned char t_bits[] = {\n 0x01 };\n";
    picturebytes::GdkReads("xbm", reinterpret_cast<const uint8_t*>(xbm.data()), xbm.size(), &width, &height);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
    ReadEachTypeOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    const char* type = kTypes[data[0] % 7];
    ++data;
    --size;
    // A copy of exactly the input's length, so that a read past it is seen.
    uint8_t* bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size) memcpy(bytes, data, size);
    if (strcmp(type, "bmp") == 0) {
        FilePtr file(bytes, (int)size);
        WithinBudget([&] {
            unsigned long length = 0;
            uint8_t* read = ReadBMPFile(&file, &length, kLimits);
            if (read && length > size) abort();
            BMPPixels pixels;
            if (read && DecodeBMP(read, length, &pixels) == kBMPDecoded) {
                if (!FitsSurface(pixels.width, pixels.height, kLimits)) abort();
                FreeBMPPixels(&pixels);
            }
            free(read);
            return 0;
        });
    } else if (strcmp(type, "xpm") == 0) {
        CheckXPM(bytes, size);
    } else {
        if (strcmp(type, "xbm") == 0) CheckXBM(bytes, size);
        GdkPixbuf* pixbuf =
            WithinBudget([&] { return picturebytes::ReadPictureBytes(type, bytes, size, kLimits); });
        if (pixbuf) {
            ReadEveryPixel(pixbuf);
            g_object_unref(pixbuf);
        }
    }
    free(bytes);
    return 0;
}

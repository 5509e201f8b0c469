// Picture files built in memory, and what GDK's own readers make of bytes,
// shared by the picture file tests and the picture file fuzzer (so nothing
// here uses gtest: callers check the results themselves).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include "Common/Linux/PictureFileReaders.h"
#include "Universal/FileIO/MemoryStreams.h"

#include <algorithm>
#include <initializer_list>
#include <string.h>
#include <string>
#include <vector>

namespace picturebytes {

// `value` as `count` bytes, least significant first.
inline std::string Little(uint32_t value, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += (char)(value >> (8 * i));
    return bytes;
}

// The file header and the information header of `informationSize` bytes of
// a 24-bit BMP picture, its rows right after them.
inline std::string BmpHead(int width, int height, uint32_t informationSize = 40)
{
    const uint32_t row = ((uint32_t)width * 3 + 3) / 4 * 4;
    return "BM" + Little(54 + row * (uint32_t)height, 4) + Little(0, 4) + Little(54, 4) + Little(informationSize, 4) +
           Little((uint32_t)width, 4) + Little((uint32_t)height, 4) + Little(1, 2) + Little(24, 2) +
           std::string(24, '\0');
}

// A BMP picture of 8 bits a pixel, run-length encoded, without a palette:
// every row in runs of 255 pixels and one of those left, each row ended,
// then the end of the picture.
inline std::string BmpRunLength8(int width, int height)
{
    std::string row;
    for (int left = width; left > 0; left -= 255) row += (char)(left < 255 ? left : 255) + std::string("\x01", 1);
    row += std::string("\0\0", 2);
    std::string file = BmpHead(width, height).replace(28, 6, Little(8, 2) + Little(1, 4));
    file.reserve(file.size() + row.size() * (size_t)height + 2);
    for (int y = 0; y < height; ++y) file += row;
    return file + std::string("\0\x01", 2);
}

// `value` as `count` bytes, most significant first.
inline std::string Big(uint32_t value, int count)
{
    std::string bytes;
    for (int i = count - 1; i >= 0; --i) bytes += (char)(value >> (8 * i));
    return bytes;
}

// One frame of a GIF file: its place on the screen, its size, and how many
// of its pixels its data holds.
struct GifFrame {
    int x, y, width, height;
    int pixels;
};

// A GIF file: a screen with a table of two colours, black and white, and
// frames of black pixels. Their data are codes of 3 bits, a clear code
// before every second pixel keeping the codes from growing. With a
// `disposal`, a graphic control extension before each frame says how the
// frame is put away (3: what it covered is restored); with `clears`, the
// first frame's data begin with that many clear codes.
inline std::string Gif(int width, int height, const std::vector<GifFrame>& frames, int disposal = -1,
                       size_t clears = 0)
{
    std::string file = "GIF89a" + Little((uint32_t)width, 2) + Little((uint32_t)height, 2) +
                       std::string("\x80\0\0\0\0\0\xFF\xFF\xFF", 9);
    for (const GifFrame& frame : frames) {
        if (disposal >= 0) file += std::string("!\xF9\x04", 3) + (char)(disposal << 2) + std::string(4, '\0');
        file += "," + Little((uint32_t)frame.x, 2) + Little((uint32_t)frame.y, 2) + Little((uint32_t)frame.width, 2) +
                Little((uint32_t)frame.height, 2) + std::string(1, '\0') + std::string(1, '\2');
        std::string codes;
        uint32_t bits = 0;
        int held = 0;
        auto put = [&](uint32_t code) {
            bits |= code << held;
            for (held += 3; held >= 8; held -= 8, bits >>= 8) codes += (char)(bits & 0xFF);
        };
        // Eight clear codes fill three bytes: the same three each time.
        if (clears >= 8) {
            for (int i = 0; i < 8; ++i) put(4);
            const std::string three = codes;
            codes.reserve(clears / 8 * 3 + 64);
            for (size_t i = 1; i < clears / 8; ++i) codes += three;
        }
        for (size_t i = 0; i < clears % 8; ++i) put(4);
        for (int i = 0; i < frame.pixels; ++i) {
            if (i % 2 == 0) put(4);
            put(0);
        }
        put(5);
        if (held) codes += (char)(bits & 0xFF);
        clears = 0;
        std::string blocks;
        blocks.reserve(codes.size() + codes.size() / 255 + 2);
        for (size_t at = 0; at < codes.size(); at += 255) {
            const size_t length = codes.size() - at < 255 ? codes.size() - at : 255;
            blocks += (char)length;
            blocks.append(codes, at, length);
        }
        file += blocks + std::string(1, '\0');
    }
    return file + ";";
}
inline std::string Gif(int width, int height, std::initializer_list<GifFrame> frames)
{
    return Gif(width, height, std::vector<GifFrame>(frames));
}

// A JPEG file of a grey picture: quantisation tables of ones, and Huffman
// tables of one code each, a single bit 0 (a difference of 0 for the DC
// coefficients, the end of the block for the others). Each component is
// sampled `h` x `v` when it is the first, 1 x 1 otherwise. A baseline file
// holds its data whole: every block is two bits 0. A progressive file holds
// `scans` scans (a first one of the DC coefficients of every component,
// then scans of the others, one component each) with no data at all: the
// reader takes the bits that are missing for zeros.
inline std::string Jpeg(int width, int height, int components, bool progressive, int scans = 1, int h = 1,
                        int v = 1)
{
    std::string file("\xFF\xD8\xFF\xDB\x00\x43\x00", 7);
    file += std::string(64, '\x01');
    file += std::string("\xFF", 1) + (progressive ? '\xC2' : '\xC0') + Big(8 + 3 * components, 2) + '\x08' +
            Big(height, 2) + Big(width, 2) + (char)components;
    for (int c = 0; c < components; ++c) file += std::string(1, (char)(c + 1)) + (char)(c == 0 ? h << 4 | v : 0x11) + '\0';
    for (const char table : {'\x00', '\x10'})
        file += std::string("\xFF\xC4\x00\x14", 4) + table + '\x01' + std::string(15, '\0') + '\0';
    auto scan = [&](int first, int count, int start, int end) {
        file += std::string("\xFF\xDA", 2) + Big(6 + 2 * count, 2) + (char)count;
        for (int c = first; c < first + count; ++c) file += std::string(1, (char)(c + 1)) + '\0';
        file += std::string(1, (char)start) + (char)end + '\0';
    };
    if (!progressive) {
        scan(0, components, 0, 63);
        const uint64_t columns = ((uint64_t)width + 8 * h - 1) / (8 * h), rows = ((uint64_t)height + 8 * v - 1) / (8 * v);
        const uint64_t blocks = columns * rows * (uint64_t)(h * v + components - 1);
        file += std::string((size_t)((blocks * 2 + 7) / 8), '\0');
    } else {
        scan(0, components, 0, 0);
        for (int i = 1; i < scans; ++i) scan((i - 1) % components, 1, 1, 63);
    }
    return file + std::string("\xFF\xD9", 2);
}

// A JPEG file of any layout and any list of scans, for what the decoder's
// time follows: each component sampled as given, and scans that hold the
// components they name, for the coefficients `start` to `end`, with data for
// every block they cover or none. The tables are those of Jpeg(), with a
// second AC table whose one code, a bit 0, is a coefficient of size 1: a
// scan coded with it sets every coefficient it holds (to -1), two bits
// each, which the inverse transform cannot pass over as it does blocks of
// zeros.
struct JpegComponent {
    int h, v;
};
struct JpegScan {
    std::vector<int> components;  // indexes into the frame's
    int start, end;
    enum Data { kNoData, kEndOfBlock, kEveryCoefficient } data;
    // The successive approximation byte: 0x10 refines, a bit at a time,
    // what scans before it set.
    int approximation = 0;
};
inline std::string JpegFile(int width, int height, bool progressive, const std::vector<JpegComponent>& components,
                            const std::vector<JpegScan>& scans)
{
    std::string file("\xFF\xD8\xFF\xDB\x00\x43\x00", 7);
    file += std::string(64, '\x01');
    file += std::string("\xFF", 1) + (progressive ? '\xC2' : '\xC0') + Big(8 + 3 * (uint32_t)components.size(), 2) +
            '\x08' + Big((uint32_t)height, 2) + Big((uint32_t)width, 2) + (char)components.size();
    int hMax = 1, vMax = 1;
    for (size_t c = 0; c < components.size(); ++c) {
        file += std::string(1, (char)(c + 1)) + (char)(components[c].h << 4 | components[c].v) + '\0';
        hMax = std::max(hMax, components[c].h);
        vMax = std::max(vMax, components[c].v);
    }
    // DC 0: a difference of 0; AC 0: the end of the block; AC 1: a
    // coefficient of size 1, its one bit following.
    for (const char table : {'\x00', '\x10', '\x11'})
        file += std::string("\xFF\xC4\x00\x14", 4) + table + '\x01' + std::string(15, '\0') +
                (table == '\x11' ? '\x01' : '\0');
    const uint64_t mcuColumns = ((uint64_t)width + 8 * hMax - 1) / (8 * hMax);
    const uint64_t mcuRows = ((uint64_t)height + 8 * vMax - 1) / (8 * vMax);
    for (const JpegScan& scan : scans) {
        const bool every = scan.data == JpegScan::kEveryCoefficient;
        file += std::string("\xFF\xDA", 2) + Big(6 + 2 * (uint32_t)scan.components.size(), 2) +
                (char)scan.components.size();
        for (int c : scan.components) file += std::string(1, (char)(c + 1)) + (every ? '\x01' : '\0');
        file += std::string(1, (char)scan.start) + (char)scan.end + (char)scan.approximation;
        if (scan.data == JpegScan::kNoData) continue;
        // A scan of one component covers its own blocks; one of several
        // covers whole units of every component it holds.
        uint64_t blocks = 0;
        if (scan.components.size() == 1) {
            const JpegComponent& one = components[(size_t)scan.components[0]];
            const uint64_t columns = ((uint64_t)width * one.h + hMax - 1) / hMax;
            const uint64_t rows = ((uint64_t)height * one.v + vMax - 1) / vMax;
            blocks = (columns + 7) / 8 * ((rows + 7) / 8);
        } else {
            for (int c : scan.components)
                blocks += mcuColumns * mcuRows * (uint64_t)(components[(size_t)c].h * components[(size_t)c].v);
        }
        // A bit for the DC coefficient; the AC ones end the block in a bit,
        // or take two each.
        const int firstAC = std::max(scan.start, 1);
        const uint64_t acCount = scan.end >= firstAC ? (uint64_t)(scan.end - firstAC + 1) : 0;
        const uint64_t bits = blocks * ((scan.start == 0 ? 1 : 0) + (acCount == 0 ? 0 : every ? 2 * acCount : 1));
        file += std::string((size_t)((bits + 7) / 8), '\0');
    }
    return file + std::string("\xFF\xD9", 2);
}

// The CRC of PNG chunks (and of zlib's gzip).
inline uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A chunk of a PNG file: its length, its type, its data and their CRC.
inline std::string PngChunk(const std::string& type, const std::string& data)
{
    return Big((uint32_t)data.size(), 4) + type + data + Big(Crc32(type + data), 4);
}

inline std::string PngSignature()
{
    return std::string("\x89PNG\r\n\x1A\n", 8);
}

// The header chunk of a picture of `depth` bits a sample in `colourType`.
inline std::string PngHeader(uint32_t width, uint32_t height, int depth = 8, int colourType = 2,
                             bool interlaced = false)
{
    return PngChunk("IHDR", Big(width, 4) + Big(height, 4) + (char)depth + (char)colourType + '\0' + '\0' +
                                (char)(interlaced ? 1 : 0));
}

// The start of a PNG file of an 8-bit RGB picture: its signature, its
// header chunk and an empty chunk of pixel data, where the reader makes the
// picture's pixels.
inline std::string PngHead(uint32_t width, uint32_t height)
{
    return PngSignature() + PngHeader(width, height) + PngChunk("IDAT", "");
}

// A zlib stream of `count` zero bytes, in one block of the fixed codes: a
// zero, then copies of 258 bytes from one byte back, then the zeros left.
inline std::string ZlibZeros(uint64_t count)
{
    std::string deflated;
    uint32_t bits = 0;
    int held = 0;
    auto put = [&](uint32_t value, int length) {
        for (int i = 0; i < length; ++i) {
            bits |= ((value >> i) & 1) << held;
            if (++held == 8) deflated += (char)bits, bits = 0, held = 0;
        }
    };
    // Codes go most significant bit first, everything else least.
    auto code = [&](uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) put(value >> i, 1);
    };
    const uint32_t kZero = 0x30, kCopy258 = 0xC5, kEnd = 0;
    put(1, 1);  // the last block
    put(1, 2);  // of the fixed codes
    uint64_t left = count;
    if (left > 0) code(kZero, 8), --left;
    for (; left >= 258; left -= 258) code(kCopy258, 8), code(0, 5);  // distance 1
    for (; left > 0; --left) code(kZero, 8);
    code(kEnd, 7);
    if (held) deflated += (char)bits;
    // Adler-32 of zeros: the sum of the bytes stays 1, the sum of sums
    // grows by 1 a byte.
    return std::string("\x78\x01", 2) + deflated + Big((uint32_t)(count % 65521) << 16 | 1, 4);
}

// A whole PNG file of a black picture: `depth` bits a sample in
// `colourType` (0 grey, 2 RGB, 4 grey and alpha, 6 RGBA), whose compressed
// data hold the bytes of `rowsHeld` rows and end there. The passes of an
// interlaced picture take more bytes than its rows (a filter byte for each
// row of each pass): twice its height in rows holds them all.
inline std::string Png(uint32_t width, uint32_t height, int depth, int colourType, uint32_t rowsHeld,
                       bool interlaced = false)
{
    const int samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const uint64_t row = ((uint64_t)width * (uint64_t)(depth * samples) + 7) / 8 + 1;
    return PngSignature() + PngHeader(width, height, depth, colourType, interlaced) +
           PngChunk("IDAT", ZlibZeros(row * rowsHeld)) + PngChunk("IEND", "");
}

// A TIFF file of one uncompressed page in one strip: `samples` of `bits`
// bits a pixel, as `photometric` says (1 grey, 2 RGB, 5 CMYK), of integers
// (`sampleFormat` 1) or floating point (3). With `withStrip` the strip's
// bytes (all 0x3C) follow the directory; otherwise it lies past the end.
inline std::string Tiff(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, uint16_t photometric,
                        uint16_t sampleFormat, bool withStrip)
{
    const uint16_t kTags = 10;
    std::string file = "II" + Little(42, 2) + Little(8, 4) + Little(kTags, 2);
    auto tag = [&](uint16_t id, uint16_t type, uint32_t value) {
        file += Little(id, 2) + Little(type, 2) + Little(1, 4) + Little(value, 4);
    };
    const uint16_t kShort = 3, kLong = 4;
    const uint32_t stripAt = 8 + 2 + kTags * 12 + 4;
    const uint32_t stripBytes = ((uint32_t)width * samples * bits + 7) / 8 * height;
    tag(256, kLong, width);
    tag(257, kLong, height);
    tag(258, kShort, bits);
    tag(259, kShort, 1);
    tag(262, kShort, photometric);
    tag(273, kLong, stripAt);
    tag(277, kShort, samples);
    tag(278, kLong, height);
    tag(279, kLong, stripBytes);
    tag(339, kShort, sampleFormat);
    file += Little(0, 4);
    return withStrip ? file + std::string(stripBytes, '\x3C') : file;
}

// A TIFF file of one 8-bit grey page whose strip lies past its end.
inline std::string TiffHead(uint32_t width, uint32_t height)
{
    return Tiff(width, height, 8, 1, 1, 1, false);
}

// A red picture of `width` x `height`, saved by GdkPixbuf as `type`; empty
// when GdkPixbuf could not save it (a saved picture never is).
inline std::string SavedPixbuf(const char* type, int width, int height)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (!pixbuf) return std::string();
    gdk_pixbuf_fill(pixbuf, 0xFF000000);
    gchar* buffer = nullptr;
    gsize size = 0;
    const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
    g_object_unref(pixbuf);
    std::string bytes = saved && buffer ? std::string(buffer, size) : std::string();
    g_free(buffer);
    return bytes;
}

// GDK's reader of `type` on the bytes: the picture's width and height, or
// false for none. A type GDK has no reader for is a broken set-up rather
// than a file refused, so it aborts.
inline bool GdkReads(const char* type, const uint8_t* data, size_t size, int* width, int* height)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    if (!loader) abort();
    gdk_pixbuf_loader_write(loader, data, size, nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) {
        *width = gdk_pixbuf_get_width(pixbuf);
        *height = gdk_pixbuf_get_height(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf != nullptr;
}

// The runtime's limits with another largest side.
inline PictureLimits WithSide(int side)
{
    PictureLimits limits = kPictureLimits;
    limits.maxSide = side;
    return limits;
}

// What ReadPixbufPicture makes of the bytes as a file of `type`. GIF files
// are read by name, so their bytes are written to a file of their own
// first (named as a GIF, removed afterwards).
inline GdkPixbuf* ReadPictureBytes(const char* type, const uint8_t* data, size_t size,
                                   const PictureLimits& limits = kPictureLimits)
{
    FilePtr file(data, (int)size);
    if (strcmp(type, "gif") != 0) return ReadPixbufPicture(type, &file, nullptr, limits);
    gchar* path = nullptr;
    const int fd = g_file_open_tmp("qzpictureXXXXXX.gif", &path, nullptr);
    if (fd < 0) abort();
    const bool written = size == 0 || write(fd, data, size) == (ssize_t)size;
    close(fd);
    GdkPixbuf* pixbuf = written ? ReadPixbufPicture(type, &file, path, limits) : nullptr;
    g_unlink(path);
    g_free(path);
    if (!written) abort();
    return pixbuf;
}
inline GdkPixbuf* ReadPictureBytes(const char* type, const std::string& bytes,
                                   const PictureLimits& limits = kPictureLimits)
{
    return ReadPictureBytes(type, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limits);
}

}  // namespace picturebytes

#include "Common/Linux/PNGRowsHeld.h"

#include <gio/gio.h>
#include <stdlib.h>

#include "Common/Linux/PictureFileBytes.h"

namespace {

uint32_t Type(const char* name)
{
    return (uint32_t)(uint8_t)name[0] << 24 | (uint32_t)(uint8_t)name[1] << 16 | (uint32_t)(uint8_t)name[2] << 8 |
           (uint8_t)name[3];
}

// A 32-bit number, most significant byte first; false at the end.
bool Long(PictureBytes& in, uint32_t* value)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = in.Next();
        if (c < 0) return false;
        v = v << 8 | (uint32_t)c;
    }
    *value = v;
    return true;
}

// The samples a pixel has in each colour type; 0 for a type no PNG has.
int Samples(int colourType)
{
    switch (colourType) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    case 6: return 4;
    default: return 0;
    }
}

// The bytes of `rows` rows of `width` pixels, each row led by its filter
// byte.
uint64_t RowsBytes(uint64_t width, uint64_t rows, uint64_t bitsPerPixel)
{
    if (width == 0 || rows == 0) return 0;
    return rows * ((width * bitsPerPixel + 7) / 8 + 1);
}

// What the image data hold once uncompressed: every row, or every row of
// each of the seven passes of an interlaced picture (a pass that has no
// column or no row is left out).
uint64_t ImageDataBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel, bool interlaced)
{
    if (!interlaced) return RowsBytes(width, height, bitsPerPixel);
    static const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0}, kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
    static const int kStepX[7] = {8, 8, 4, 4, 2, 2, 1}, kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t bytes = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t columns = width > (uint64_t)kStartX[pass] ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass] : 0;
        const uint64_t rows = height > (uint64_t)kStartY[pass] ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass] : 0;
        bytes += RowsBytes(columns, rows, bitsPerPixel);
    }
    return bytes;
}

// Uncompresses the image data as they come, counting the bytes they make
// (into a scratch buffer: none is kept) until they make `wanted`. GLib's
// zlib decompressor does the work, so the runtime needs no library of its
// own for it.
class ImageData {
public:
    explicit ImageData(uint64_t wanted) : mWanted(wanted) {}
    ~ImageData()
    {
        if (mDecompressor) g_object_unref(mDecompressor);
        free(mScratch);
    }
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // False when the data cannot be uncompressed.
    bool Take(const uint8_t* bytes, size_t count)
    {
        if (Whole() || mEnded) return true;
        if (!mDecompressor) {
            mScratch = static_cast<uint8_t*>(malloc(kScratch));
            if (!mScratch) return false;
            mDecompressor = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB);
        }
        while (count > 0 && !Whole()) {
            gsize read = 0, written = 0;
            GError* error = nullptr;
            const GConverterResult result = g_converter_convert(G_CONVERTER(mDecompressor), bytes, count, mScratch,
                                                                kScratch, G_CONVERTER_NO_FLAGS, &read, &written, &error);
            if (result == G_CONVERTER_ERROR) {
                // No progress for want of input: the data given so far are
                // used up, and the next chunk goes on from there.
                const bool wantsMore = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT);
                g_error_free(error);
                return wantsMore;
            }
            mMade += written;
            bytes += read;
            count -= read;
            if (result == G_CONVERTER_FINISHED) {
                mEnded = true;
                break;
            }
        }
        return true;
    }
    bool Whole() const { return mMade >= mWanted; }

private:
    static const gsize kScratch = 65536;
    GZlibDecompressor* mDecompressor = nullptr;
    uint8_t* mScratch = nullptr;
    bool mEnded = false;
    uint64_t mWanted, mMade = 0;
};

}  // namespace

bool PNGHoldsEveryRow(RandomAccessMechanism* file, const PictureLimits& limits)
{
    PictureBytes in(file, limits.mostBytes);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (uint8_t expected : kSignature)
        if (in.Next() != expected) return false;
    // The header: the size, the bits of a sample, the colour type and the
    // interlacing.
    uint32_t length = 0, type = 0, width = 0, height = 0;
    if (!Long(in, &length) || !Long(in, &type) || type != Type("IHDR") || length != 13 || !Long(in, &width) ||
        !Long(in, &height))
        return false;
    const int depth = in.Next(), colourType = in.Next();
    if (!in.Skip(2)) return false;  // compression and filter methods
    const int interlace = in.Next();
    if (interlace < 0 || !in.Skip(4)) return false;  // and the CRC
    if (!FitsSurface(width, height, limits) || depth <= 0 || Samples(colourType) == 0) return false;
    ImageData data(ImageDataBytes(width, height, (uint64_t)depth * (uint64_t)Samples(colourType), interlace == 1));
    for (;;) {
        if (!Long(in, &length) || !Long(in, &type)) return false;
        if (type == Type("IEND")) return data.Whole();
        uint64_t left = length;
        if (type == Type("IDAT")) {
            while (left > 0) {
                size_t count = 0;
                const uint8_t* run = in.Run(left, &count);
                if (!run || !data.Take(run, count)) return false;
                left -= count;
            }
        } else if (!in.Skip(left)) {
            return false;
        }
        if (!in.Skip(4)) return false;  // the CRC
    }
}

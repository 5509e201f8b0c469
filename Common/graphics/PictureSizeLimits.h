// The sizes of picture this runtime makes of outside input, and the memory
// and work reading one picture may take.
#pragma once

#include <stdint.h>

// Surfaces are sized in 16-bit coordinates.
enum { kPictureMaxSide = 32767 };

// The most memory reading one picture may hold at once: the decoder's own
// buffers, every frame it keeps, the bytes of the file it keeps and the
// finished pixels together. 384 MiB, which a 32-bit process can spare
// beside everything else it holds: a 12,000 x 8,000 photograph read as a
// baseline JPEG holds 288 MB of pixels and a few MB more. The same number
// bounds the bytes read from one file.
const uint64_t kPictureMostBytes = 384ull << 20;

// What any decoder holds whatever the picture's size (its tables, its
// state, a piece of the file): part of every picture's budget.
const uint64_t kPictureDecoderBytes = 1ull << 20;

// The most frames of an animation a reader takes in: the reader keeps
// every frame it reads, and lists them one after the other.
enum { kPictureMostFrames = 10000 };

// The most pixels a reader may make over all its passes over a picture: a
// progressive JPEG is drawn once for every scan. 2^29: ten passes over a
// picture of 53 million pixels. A JPEG file's passes count what its reader
// does, in pixels of a grey picture drawn once (JPEGDecodeCost.h): its
// rows, blocks, colours and scans.
const uint64_t kPictureMostPixelPasses = 1ull << 29;

// The bounds one picture is read within. Readers take them as an argument,
// so that a fuzzer can try the same refusals with small numbers.
struct PictureLimits {
    int maxSide;
    uint64_t mostBytes;  // held at once, and read from the file
    int mostFrames;
    uint64_t mostPixelPasses;
};
const PictureLimits kPictureLimits = {kPictureMaxSide, kPictureMostBytes, kPictureMostFrames,
                                      kPictureMostPixelPasses};

// What reading one picture takes, as a header reader foresees it from the
// file before the picture's reader sees it.
struct PictureCost {
    uint64_t heldBytes;    // the most memory held at once, the fixed part included
    uint64_t pixelPasses;  // pixels made over every pass
    uint64_t frames;       // frames the reader keeps
};
// A picture of no size yet: the fixed part of any reader.
const PictureCost kNoPictureCost = {kPictureDecoderBytes, 0, 0};
// Whether it stays within the limits.
bool CostFits(const PictureCost& cost, const PictureLimits& limits);

// Whether a picture of this size can be made: both sides from 1 to
// `maxSide`, and its pixels, at 4 bytes each (the most GdkPixbuf's readers
// make of one), within kPictureMostBytes.
bool FitsSurface(long long width, long long height, int maxSide = kPictureMaxSide);
// The same within other limits: the pixels and kPictureDecoderBytes within
// their `mostBytes`.
bool FitsSurface(long long width, long long height, const PictureLimits& limits);

// The bytes of a GdkPixbuf of that size with `channels` bytes a pixel, its
// rows padded to 4 bytes; 0 for no size.
uint64_t PixbufBytes(long long width, long long height, int channels);

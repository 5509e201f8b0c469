// What GdkPixbuf's JPEG reader takes to read a file, foreseen from the
// file's markers: the reader allocates the pixels, and for a progressive
// file a buffer of every coefficient, as soon as it has read the frame's
// header, and draws the whole picture again after every scan, so neither
// its memory nor its time can be bounded while it reads.
#pragma once

#include "Common/graphics/PictureSizeLimits.h"

class RandomAccessMechanism;

struct JPEGFrame {
    int width;
    int height;
    int components;
    bool progressive;
    int scans;
};

// The cost of reading the file (from its start, at most limits.mostBytes of
// it), and in `frame` what its frame header declares (zero without one).
// A file without a frame header, or one the reader refuses before it
// allocates, costs the fixed part only.
PictureCost JPEGDecodeCost(RandomAccessMechanism* file, const PictureLimits& limits, JPEGFrame* frame = nullptr);

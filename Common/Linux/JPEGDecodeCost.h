// What GdkPixbuf's JPEG reader takes to read a file, foreseen from the
// file's markers: the reader allocates the pixels, and for a progressive
// file a buffer of every coefficient, as soon as it has read the frame's
// header, and draws the whole picture again after every scan, so neither
// its memory nor its time can be bounded while it reads. Its time is
// counted in pixel passes (what drawing one pixel of a grey picture once
// takes): each scan's set-up and the blocks it covers, and each drawing's
// set-up, rows, blocks and pixels, weighed by the picture's components and
// their sampling. The entropy-coded data the scans hold take a time of
// their own that follows the file's length, which is not counted here.
#pragma once

#include "Common/graphics/PictureSizeLimits.h"

class RandomAccessMechanism;

// The cost of reading the file (from its start, at most limits.mostBytes of
// it). False when the walk cannot follow the file from its start marker to
// its end marker (a file cut short among them), or finds no picture the
// reader would make (no frame header, or one the reader refuses before it
// allocates): what the walk has not costed is never given to the reader.
bool JPEGDecodeCost(RandomAccessMechanism* file, const PictureLimits& limits, PictureCost* cost);

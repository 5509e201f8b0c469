// Whether a PNG file holds every row its header declares. GdkPixbuf's PNG
// reader makes the picture's pixels as soon as it has read the header, and
// when the file ends before the last row, or its compressed data end early,
// it gives that picture without a word, the rows it never had left as the
// memory held: so the file's data are counted first.
#pragma once

#include "Common/graphics/PictureSizeLimits.h"

class RandomAccessMechanism;

// Reads the file from its start, at most limits.mostBytes of it. True when
// its header comes first and declares a picture that fits a surface within
// the limits, and its image data, uncompressed, hold every row (every
// pass's rows, for an interlaced file) before the chunk that ends the file.
// False for anything else: no PNG, a size past the limits, data that cannot
// be uncompressed or end short, or a file that ends before its last chunk.
bool PNGHoldsEveryRow(RandomAccessMechanism* file, const PictureLimits& limits);

// The sizes of picture this runtime makes of outside input: the largest
// side and the most memory a picture's pixels may take.
#pragma once

#include <stdint.h>

// Surfaces are sized in 16-bit coordinates. The readers take the largest
// side as an argument, so that a fuzzer can bound its memory with a
// smaller one.
enum { kPictureMaxSide = 32767 };

// The most memory the pixels of a picture read from a file may take, at 4
// bytes a pixel (the most GdkPixbuf's readers make of one): 384 MiB, which a
// 32-bit process can spare beside everything else it holds. A 12,000 x 8,000
// photograph takes 366 MiB; a picture of the largest side would take 4 GiB.
const uint64_t kPictureMostBytes = 384ull << 20;

// Whether a picture of this size can be made: both sides from 1 to
// `maxSide`, and its pixels within kPictureMostBytes.
bool FitsSurface(long long width, long long height, int maxSide = kPictureMaxSide);

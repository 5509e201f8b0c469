/*
 * Checks a picture's size and foreseen reading cost against limits by arithmetic alone.
 */
#include "Common/graphics/PictureSizeLimits.h"

bool FitsSurface(long long width, long long height, int maxSide)
{
    // The sides are checked first, so the 64-bit product cannot overflow.
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           (uint64_t)width * (uint64_t)height * 4 <= kPictureMostBytes;
}

bool FitsSurface(long long width, long long height, const PictureLimits& limits)
{
    return FitsSurface(width, height, limits.maxSide) &&
           PixbufBytes(width, height, 4) + kPictureDecoderBytes <= limits.mostBytes;
}

uint64_t PixbufBytes(long long width, long long height, int channels)
{
    if (width <= 0 || height <= 0 || channels <= 0) return 0;
    // Rounds the row up to a multiple of 4: 3 pixels of 3 bytes make 9, stored as 12.
    const uint64_t row = ((uint64_t)width * (uint64_t)channels + 3) / 4 * 4;
    return row * (uint64_t)height;
}

bool CostFits(const PictureCost& cost, const PictureLimits& limits)
{
    return cost.heldBytes <= limits.mostBytes && cost.pixelPasses <= limits.mostPixelPasses &&
           cost.frames <= (uint64_t)limits.mostFrames;
}

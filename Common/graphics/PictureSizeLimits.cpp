#include "Common/graphics/PictureSizeLimits.h"

bool FitsSurface(long long width, long long height, int maxSide)
{
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           (uint64_t)width * (uint64_t)height * 4 <= kPictureMostBytes;
}

// The language's theme colour functions FrameColor ... DarkBevelColor: the
// packed colours of the theme elements (HighlightColor is with the small
// services).
#include <stdint.h>

#include "Common/Linux/Appearance.h"
#include "Common/kernel/RelocEntry.h"

namespace {

uint32_t Packed(int element)
{
    uint32_t packed = 0;
    KaleidoscopeColor(element, nullptr, &packed);
    return packed;
}

}  // namespace

extern "C" {

uint32_t getFrameColor()
{
    QZ_ENTRY_FRAME();
    return Packed(kKaleidoscopeFrame);
}

uint32_t getFillColor()
{
    QZ_ENTRY_FRAME();
    return Packed(kKaleidoscopeFill);
}

uint32_t getTextColor()
{
    QZ_ENTRY_FRAME();
    return Packed(kKaleidoscopeText);
}

uint32_t getLightTingeColor()
{
    QZ_ENTRY_FRAME();
    return Packed(kKaleidoscopeLightTinge);
}

uint32_t getDarkTingeColor()
{
    QZ_ENTRY_FRAME();
    return Packed(kKaleidoscopeDarkTinge);
}

uint32_t getLightBevelColor()
{
    QZ_ENTRY_FRAME();
    return Packed(kKaleidoscopeLightBevel);
}

uint32_t getDarkBevelColor()
{
    QZ_ENTRY_FRAME();
    return Packed(kKaleidoscopeDarkBevel);
}

}  // extern "C"

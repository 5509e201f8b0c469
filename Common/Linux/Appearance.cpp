/*
 * Answers the portable code's questions about the platform's look: the presence checks return
 * fixed values, and KaleidoscopeColor picks a colour from the GTK theme or the table and hands it
 * out in up to three forms.
 */
#include "Common/Linux/Appearance.h"

#include "Common/Linux/GTKHelper.h"

namespace {

// By theme element; the tinges are the only entries read from here.
const QZ::RGBColor kThemeColours[7] = {
    {0, 0, 0},
    {0xDDDD, 0xDDDD, 0xDDDD},
    {0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF},
    {0xAAAA, 0xAAAA, 0xAAAA},
    {0xFFFF, 0xFFFF, 0xFFFF},
    {0xAAAA, 0xAAAA, 0xAAAA},
};

}  // namespace

int AppearanceManagerVersion()
{
    return 0;
}

bool AppearanceManagerInstalled()
{
    return false;
}

bool ControlManager2Installed()
{
    return false;
}

bool KaleidoscopeInstalled()
{
    return false;
}

QZ::RGBColor KaleidoscopeColor(int element, QZ::RGBColor* colour, uint32_t* packed)
{
    // Black stands for an element outside the enum, and is still written to both outputs.
    QZ::RGBColor c = {0, 0, 0};
    switch (element) {
    case kKaleidoscopeFrame: c = GTKHelper::GetThemeColor(GTKHelper::kFrame); break;
    case kKaleidoscopeFill: c = GTKHelper::GetThemeColor(GTKHelper::kFill); break;
    case kKaleidoscopeText: c = GTKHelper::GetThemeColor(GTKHelper::kText); break;
    case kKaleidoscopeLightTinge: c = kThemeColours[3]; break;
    case kKaleidoscopeDarkTinge: c = kThemeColours[4]; break;
    case kKaleidoscopeLightBevel: c = GTKHelper::GetThemeColor(GTKHelper::kLightBevel); break;
    case kKaleidoscopeDarkBevel: c = GTKHelper::GetThemeColor(GTKHelper::kDarkBevel); break;
    default: break;
    }
    if (colour) *colour = c;
    // Dividing by 257 maps 0..0xFFFF exactly onto 0..255: 0xAAAA is 43690, and 43690 / 257 = 170
    // (0xAA), so the dark tinge packs to 0xAAAAAA.
    if (packed) *packed = (uint32_t)(c.red / 257) << 16 | (uint32_t)(c.green / 257) << 8 | (uint32_t)(c.blue / 257);
    return c;
}

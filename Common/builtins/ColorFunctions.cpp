/*
 * Packs colour channels into one integer and computes RGB, CMY and HSV components back out of it.
 * The fraction-based constructors meet in Pack, which clamps each channel to a byte; the HSV
 * readers share one conversion and each keep a single part of it. Nothing is stored between calls.
 */
#include "Common/builtins/ColorFunctions.h"

namespace {

int32_t ClampChannel(int32_t channel)
{
    return channel < 0 ? 0 : channel > 255 ? 255 : channel;
}

// A channel in 0..1 as a byte: times 255, truncated toward zero, clamped.
// A NaN counts as 0.
int32_t ChannelFromFraction(double fraction)
{
    const double scaled = fraction * 255;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return (int32_t)scaled;
}

// Each channel is already within 0 to 255, so the shifted parts cannot overlap.
int32_t Pack(double red, double green, double blue)
{
    return (ChannelFromFraction(red) << 16) | (ChannelFromFraction(green) << 8) | ChannelFromFraction(blue);
}

struct HSV {
    double hue, saturation, value;
};

// Red wins a tie for the maximum, then green. The channels are compared as
// bytes, so a grey has no saturation however the fractions are rounded.
HSV ToHSV(int32_t color)
{
    // For 0x336699 the bytes are 51, 102 and 153: saturation is 102/153, value 0.6, and hue (4 -
    // 0.5) / 6, about 0.583.
    const int r = readColorRed(color), g = readColorGreen(color), b = readColorBlue(color);
    const int max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    HSV hsv = {0, max == 0 ? 0 : (double)(max - min) / max, max / 255.0};
    if (max == min) return hsv;
    const double d = max - min;
    double hue;
    if (r == max)
        hue = (g - b) / d;
    else if (g == max)
        hue = 2 + (b - r) / d;
    else
        hue = 4 + (r - g) / d;
    hue /= 6;
    // Red with more blue than green gives a negative hue; adding a full turn brings it back into 0
    // to 1.
    if (hue < 0) hue += 1;
    hsv.hue = hue;
    return hsv;
}

}  // namespace

extern "C" int32_t RuntimeRGB(int32_t red, int32_t green, int32_t blue)
{
    return (ClampChannel(red) << 16) | (ClampChannel(green) << 8) | ClampChannel(blue);
}

extern "C" int32_t RuntimeHSV(double h, double s, double v)
{
    // Without saturation the hue is ignored; the multiplication copies the byte into all three
    // channels, so 0x7F becomes 0x7F7F7F.
    if (s == 0) return ChannelFromFraction(v) * 0x10101;
    // A hue of 1 or more, or 0 or less, is red (so is a NaN).
    if (!(h > 0 && h < 1)) h = 0;
    // The whole part picks one of six sectors, the rest is the way through it. Hue 0.25 at full
    // saturation and value gives sector 1, f 0.5 and the result 0x7FFF00.
    const double h6 = h * 6;
    int i = (int)h6;
    if (i > 5) i = 5;
    const double f = h6 - i;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: return Pack(v, t, p);
    case 1: return Pack(q, v, p);
    case 2: return Pack(p, v, t);
    case 3: return Pack(p, q, v);
    case 4: return Pack(t, p, v);
    default: return Pack(v, p, q);
    }
}

extern "C" int32_t RuntimeCMY(double cyan, double magenta, double yellow)
{
    return Pack(1 - cyan, 1 - magenta, 1 - yellow);
}

extern "C" int32_t readColorRed(int32_t color)
{
    // The mask drops the top byte, including sign bits the shift copies down.
    return (color >> 16) & 0xFF;
}

extern "C" int32_t readColorGreen(int32_t color)
{
    return (color >> 8) & 0xFF;
}

extern "C" int32_t readColorBlue(int32_t color)
{
    return color & 0xFF;
}

extern "C" double readColorCyan(int32_t color)
{
    return (255 - readColorRed(color)) / 255.0;
}

extern "C" double readColorMagenta(int32_t color)
{
    return (255 - readColorGreen(color)) / 255.0;
}

extern "C" double readColorYellow(int32_t color)
{
    return (255 - readColorBlue(color)) / 255.0;
}

extern "C" double readColorHue(int32_t color)
{
    return ToHSV(color).hue;
}

extern "C" double readColorSaturation(int32_t color)
{
    return ToHSV(color).saturation;
}

extern "C" double readColorValue(int32_t color)
{
    return ToHSV(color).value;
}

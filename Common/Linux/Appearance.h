// What the portable drawing code asks of the platform's look: the theme
// colours by element, whether a theme manager is present (never, here), and
// a saver of theme drawing state (there is none to save here).
#pragma once

#include <stdint.h>

#include "Universal/Rectangles.h"

// The theme elements of KaleidoscopeColor.
enum KaleidoscopeElement {
    kKaleidoscopeFrame = 0,
    kKaleidoscopeFill = 1,
    kKaleidoscopeText = 2,
    kKaleidoscopeLightTinge = 3,
    kKaleidoscopeDarkTinge = 4,
    kKaleidoscopeLightBevel = 5,
    kKaleidoscopeDarkBevel = 6,
};

int AppearanceManagerVersion();
bool AppearanceManagerInstalled();
bool ControlManager2Installed();
bool KaleidoscopeInstalled();

// The colour of a theme element: the frame, fill, text and bevels from the
// GTK theme, the two tinges fixed (white, and grey 0xAAAA); black for any
// other element. Stored, when asked, as 16-bit channels and as the packed
// 0xRRGGBB of the language's Color.
QZ::RGBColor KaleidoscopeColor(int element, QZ::RGBColor* colour = nullptr, uint32_t* packed = nullptr);

class AppearanceThemeStateSaver {
public:
    AppearanceThemeStateSaver() : mStored(false) {}
    void StoreState() { mStored = true; }
    void ClearState() { mStored = false; }
    void RestoreState() { mStored = false; }
    bool IsStored() const { return mStored; }

private:
    bool mStored;
};

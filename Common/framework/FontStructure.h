// The small font record that panes, drawing contexts and controls pass
// around: a name ("System" stands for the platform's default font), a point
// size and three styles.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// Style bits, wherever a font's styles travel as one byte.
enum : uint8_t { kFontStyleBold = 1, kFontStyleItalic = 2, kFontStyleUnderline = 4 };

class FontStructure {
public:
    FontStructure() : bold(0), italic(0), underline(0), size(12) {}
    FontStructure(const char* fontName, int16_t fontSize)
        : name(fontName), bold(0), italic(0), underline(0), size(fontSize)
    {
    }

    // 0 and nothing changed when `other` has the same name (same case),
    // size and styles; otherwise copies all of them and returns 1.
    uint8_t CopyFont(const FontStructure& other);
    uint8_t getMacStyle() const;
    // Turns on each style whose bit is set; never turns one off.
    void SetMacStyle(uint8_t bits);
    void EstablishFont() {}

    string name;
    uint8_t bold;
    uint8_t italic;
    uint8_t underline;
    int16_t size;
};

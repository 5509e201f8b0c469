// The font record that control classes keep among their own fields (text
// font, size and styles), and its conversion to the framework's font
// record. Compiled images address these fields by offset, so the layout is
// a contract.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/framework/FontStructure.h"
#include "Universal/StringStorage.h"

struct ObjFontStructure {
    stringStorage* textFont;  // nil: none
    int16_t textSize;
    uint8_t bold;
    uint8_t italic;
    uint8_t underline;

    FontStructure getFont() const;
    void CopyToFontStructure(FontStructure& font) const;
};

static_assert(sizeof(ObjFontStructure) == 12, "a font record is 12 bytes");
static_assert(offsetof(ObjFontStructure, textFont) == 0 && offsetof(ObjFontStructure, textSize) == 4 &&
                  offsetof(ObjFontStructure, bold) == 6 && offsetof(ObjFontStructure, italic) == 7 &&
                  offsetof(ObjFontStructure, underline) == 8,
              "font record: name, size, bold, italic, underline");

/*
 * Copies the raw font record field by field into a framework FontStructure; getFont returns a
 * fresh one filled by CopyToFontStructure.
 */
#include "Common/kernel/ObjFontStructure.h"

FontStructure ObjFontStructure::getFont() const
{
    FontStructure font;
    CopyToFontStructure(font);
    return font;
}

void ObjFontStructure::CopyToFontStructure(FontStructure& font) const
{
    font.name = string(textFont);
    font.size = textSize;
    font.bold = bold;
    font.italic = italic;
    font.underline = underline;
}

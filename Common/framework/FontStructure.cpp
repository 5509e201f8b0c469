/*
 * Compares, copies and packs font records; the style byte carries neither name nor size.
 */
#include "Common/framework/FontStructure.h"

uint8_t FontStructure::CopyFont(const FontStructure& other)
{
    if (name.CompareWithCase(other.name) == 0 && size == other.size && bold == other.bold &&
        italic == other.italic && underline == other.underline)
        return 0;
    name = other.name;
    size = other.size;
    bold = other.bold;
    underline = other.underline;
    italic = other.italic;
    return 1;
}

uint8_t FontStructure::getMacStyle() const
{
    // Bold with underline gives 1 | 4 = 5.
    return (uint8_t)((bold ? kFontStyleBold : 0) | (italic ? kFontStyleItalic : 0) |
                     (underline ? kFontStyleUnderline : 0));
}

void FontStructure::SetMacStyle(uint8_t bits)
{
    // Bits add to the styles already on: an italic font given 1 becomes bold italic.
    if (bits & kFontStyleBold) bold = 1;
    if (bits & kFontStyleItalic) italic = 1;
    if (bits & kFontStyleUnderline) underline = 1;
}

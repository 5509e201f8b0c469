/*
 * Fills the shared font from a local one.
 */
#include "Common/graphics/GraphicsGlobals.h"

FontStructure gSmallDialogFont;

void InitGlobals()
{
    FontStructure small("System", 10);
    gSmallDialogFont.CopyFont(small);
    // Comes after CopyFont, so the styles end off whatever it copies.
    gSmallDialogFont.bold = gSmallDialogFont.italic = gSmallDialogFont.underline = 0;
}

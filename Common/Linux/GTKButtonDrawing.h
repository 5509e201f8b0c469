// What the button panes share when they draw themselves into a drawing
// context (a window or control drawn into a picture): the rectangle in the
// context's drawable and the caption in the pane's font.
#pragma once

#include <gtk/gtk.h>

#include "Common/framework/FontStructure.h"
#include "Universal/QZString.h"
#include "Universal/Rectangles.h"

class Graphics;
class SubPane;

// The pane's widget realized (GTK may not have done it yet) and the pane's
// bounds in the drawable of the context.
GdkRectangle PrepareButtonDrawing(Graphics* g, SubPane* pane);
// The caption without its mnemonic ampersands, in black in the font, with
// the baseline centred on the pane's height; at x = pane left + `indent`,
// or centred on the pane's width when `centred`. The context keeps its
// own fore colour.
void DrawButtonCaption(Graphics* g, SubPane* pane, const string& caption, const FontStructure& font, int indent,
                       bool centred);

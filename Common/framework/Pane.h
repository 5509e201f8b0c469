// The root of every surface that can be drawn on, and the process-wide notion
// of the pane that drawing is currently directed to.
#pragma once

#include "Universal/Rectangles.h"

class Graphics;

// The drawing context selected for direct drawing. Nothing selects one yet.
extern Graphics* const currentGraphics;

class Pane {
public:
    Pane() : mBounds{0, 0, 0, 0} {}
    virtual ~Pane();
    // Undoes what establishing the drawing surface set up; nothing here.
    virtual void ResetDrawingSurface();
    // The mouse moved with the button down, in window coordinates; nothing
    // here.
    virtual void HandleMouseDrag(int x, int y);

    // Stops directing drawing to any pane: called before nested event loops,
    // when a pane closes and before the program ends for lack of memory.
    static void AboutToYield();

    static Pane* currentPane;

    // For panes inside a window, in the window's coordinates.
    QZ::Rect mBounds;
};

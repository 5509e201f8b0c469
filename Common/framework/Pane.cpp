#include "Common/framework/Pane.h"

Graphics* const currentGraphics = nullptr;

Pane* Pane::currentPane = nullptr;

Pane::~Pane()
{
    // A dying pane only stops being current: its surface goes with it.
    if (currentPane == this) currentPane = nullptr;
}

void Pane::ResetDrawingSurface() {}

void Pane::HandleMouseDrag(int, int) {}

void Pane::AboutToYield()
{
    if (currentPane) {
        currentPane->ResetDrawingSurface();
        currentPane = nullptr;
    }
}

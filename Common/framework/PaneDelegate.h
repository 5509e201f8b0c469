// How a pane reports to its owner (for language controls, the control's
// router). Every operation does nothing by default; a pane has at most one
// delegate and never owns it.
#pragma once

#include "Universal/Rectangles.h"

class Pane;

class PaneDelegate {
public:
    // The pane is closing, before its final unlock.
    virtual void PaneClosing(Pane* pane);
    // Something was dropped on the pane, at a point in window coordinates.
    virtual void PaneDropObject(Pane* pane, int x, int y);
    // The pane is about to be drawn into: true when the delegate has set
    // the surface up, so the pane's parent is not asked.
    virtual bool PaneEstablishDrawingSurface();
    // Drawing into the pane ended: true when the delegate has reset it.
    virtual bool PaneResetDrawingSurface();
    // A rectangle of the pane is hit-tested or invalidated; the delegate may
    // shrink it in place.
    virtual void PaneClipToBounds(Pane* pane, QZ::Rect* rect);

protected:
    ~PaneDelegate() {}
};

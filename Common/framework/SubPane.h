// A pane inside a window. So far only what the runtime kernel's focus
// handling and main loop use exists; the pane tree, its window and the rest
// of the pane protocol come with the window framework.
#pragma once

#include "Common/framework/Pane.h"
#include "Universal/Rectangles.h"

class SubPane : public Pane {
public:
    SubPane() : mParent(nullptr) {}

    // The focus moved away from this pane; nothing here.
    virtual void LostFocus();
    // This pane became the focus pane; nothing here.
    virtual void GainedFocus();
    // The idle call the focus pane gets once per main-loop turn; nothing here.
    virtual void FocusIdle();
    // The focus pane enables the menu items it handles: the parent's, if any.
    virtual void EnableMenuOptions();
    // Closes the pane and releases it.
    virtual void Close();

    SubPane* GetParent() const { return mParent; }
    // True while the first mouse button is down.
    bool StillDown() const;
    // The pointer position in the coordinates of the pane's window.
    void GetMouse(QZ::Point* point) const;

protected:
    SubPane* mParent;
};

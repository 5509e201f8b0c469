// The group box pane: a captioned frame that holds other controls. It fires
// its control's mouse events itself (it has no router); the native half
// derives from it.
#pragma once

#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"
#include "Universal/QZString.h"

struct RuntimeControl;

class GroupBox : public ContainerPane {
public:
    GroupBox(SubPane* parent, int id, QZ::Rect bounds) : ContainerPane(parent, id, bounds), mControl(nullptr) {}

    // MouseDown in window coordinates (as the pane receives them), whether
    // the pane is enabled or not; a True answer holds the mouse.
    bool HandleClick(int x, int y, int modifiers) override;
    // MouseDrag and MouseUp relative to the box.
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;

    // After the SubPane operations, in this order. The caption as shown,
    // without its mnemonic marks.
    virtual string getCaption() = 0;
    virtual void setCaption(const string& caption) = 0;
    virtual void setFont(const FontStructure& font) = 0;

    RuntimeControl* mControl;  // the language GroupBox, or none
};

// The native group box (a GtkFrame whose label is the caption), placed and
// shown at once.
GroupBox* newGroupBox(ContainerPane* parent, int id, QZ::Rect bounds, const string& caption,
                      const FontStructure& font);

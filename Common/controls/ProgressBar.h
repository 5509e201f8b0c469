// The progress bar pane: Value shown as a fraction of Maximum, or, while
// the maximum is below 1, a bar that keeps moving. It fires its control's
// mouse events itself (it has no router); the native half derives from it.
#pragma once

#include <stdint.h>

#include "Common/framework/SubPane.h"

struct RuntimeControl;

class ProgressBar : public SubPane {
public:
    ProgressBar(SubPane* parent, int id, QZ::Rect bounds, int value, int maximum);

    // MouseDown in window coordinates (as the pane receives them), whether
    // the pane is enabled or not; a True answer holds the mouse.
    bool HandleClick(int x, int y, int modifiers) override;
    // MouseDrag and MouseUp relative to the bar.
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;

    // After the SubPane operations, in this order.
    virtual void SetValue(int value) = 0;
    // Above 0 the bar shows the value; otherwise it pulses.
    virtual void SetMaximum(int maximum) = 0;

    int32_t mValue;
    int32_t mMaximum;
    RuntimeControl* mControl;  // the language ProgressBar, or none
};

// The native progress bar (a GtkProgressBar), placed and shown at once.
ProgressBar* newProgressBar(ContainerPane* parent, int id, QZ::Rect bounds, int value, int maximum);

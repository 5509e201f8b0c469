// The scroller: the pane behind the language's ScrollBar and Slider and
// behind the scroll bars of list boxes. An integer value between a minimum
// and a maximum, moved by a line step and a page step; value changes go to
// a ScrollerDelegate. The native half (the widget, which keeps the value,
// the range and the steps) derives from this pane; the portable half here
// makes scrollers and turns the mouse and the wheel into the language
// control's events.
#pragma once

#include <stdint.h>

#include "Common/framework/SubPane.h"

class Scroller;
struct RuntimeControl;

// The defaults do nothing and answer false.
class ScrollerDelegate {
public:
    // The integer value changed from `oldValue` (0 for the first report).
    virtual void ScrollerValueChanged(Scroller* scroller, long oldValue, long newValue);
    virtual void ScrollerGotFocus(Scroller* scroller);
    virtual void ScrollerLostFocus(Scroller* scroller);
    virtual bool ScrollerMouseWheel(Scroller* scroller, long a, long b, long c);

protected:
    ~ScrollerDelegate() = default;
};

class Scroller : public ContainerPane {
public:
    Scroller(ScrollerDelegate* delegate, SubPane* parent, int id, QZ::Rect bounds, bool live, bool slider);

    // The scroller is its own worker: clicks it does not take go to the
    // widget.
    SubPane* GetWorkerPane() override;
    // With a language control attached and the pane enabled: MouseDown
    // (control-relative); True holds the mouse and keeps the press from the
    // widget. Otherwise not taken.
    bool HandleClick(int x, int y, int modifiers) override;
    // MouseDrag and MouseUp of the attached control, control-relative.
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    // Moves the value by delta times the wheel step; always taken.
    bool HandleMouseWheel(long a, long b, long delta) override;
    // The base's answer (no area of its own: the widget draws itself).
    bool UpdateBounds(QZ::Rect* bounds) override;

    // After the SubPane operations, in this order.
    virtual long GetValue() = 0;
    // The widget keeps the value inside the range and reports a change.
    virtual void SetValue(long value) = 0;
    // A range that is empty or inverted is not given to the widget: the
    // bound stays pending (and is what its getter answers), the pane is
    // disabled, and a value set meanwhile waits too. The next request that
    // makes the range valid applies the bounds and the waiting value.
    virtual void SetMinimum(long minimum) = 0;
    virtual void SetMaximum(long maximum) = 0;
    virtual long GetMinimum() = 0;
    virtual long GetMaximum() = 0;
    virtual long GetLineStep() = 0;
    virtual long GetPageStep() = 0;
    // Each keeps the other step.
    virtual void SetLineStep(long step) = 0;
    virtual void SetPageStep(long step) = 0;

    // The delegate is going: the pane reports to nobody.
    void ForgetDelegate() { mDelegate = nullptr; }

    uint8_t mSlider;
    int32_t mLastValue;  // the value last reported to the delegate
    ScrollerDelegate* mDelegate;  // not owned; may be null
    int32_t mWheelStep;
    int32_t mKeyboardPageStep;  // set and read by the list boxes
    RuntimeControl* mControl;   // the ScrollBar or Slider shown, or none
    uint8_t mVertical;
    uint8_t mLive;
    uint8_t mMaximumPending;
    uint8_t mMinimumPending;
    int32_t mPendingMaximum;
    int32_t mPendingMinimum;
    // A value set while a bound is pending.
    uint8_t mValuePending;
    int32_t mPendingValue;
};

// The native scroller (a scroll bar, or a scale without value text for a
// slider), placed and shown at once: range 0 to 100, line step 1, page step
// 20, value 0. A live one reports while the thumb is dragged, else when it
// is let go.
Scroller* NewNativeScroller(bool vertical, ScrollerDelegate* delegate, ContainerPane* parent, int id,
                            QZ::Rect bounds, bool live, bool slider);

Scroller* NewHorizontalScroller(ScrollerDelegate* delegate, ContainerPane* parent, int id, QZ::Rect bounds,
                                bool live, bool slider);
Scroller* NewVerticalScroller(ScrollerDelegate* delegate, ContainerPane* parent, int id, QZ::Rect bounds,
                              bool live, bool slider);
// Vertical when the bounds are taller than wide (a square is horizontal).
Scroller* newScroller(ScrollerDelegate* delegate, ContainerPane* parent, int id, QZ::Rect bounds, bool live);
Scroller* newSlider(ScrollerDelegate* delegate, ContainerPane* parent, int id, QZ::Rect bounds, bool live);

// The portable half of the scroller: the delegate's defaults, the
// factories, and the mouse and wheel handling that reaches the language
// ScrollBar or Slider shown.
#include "Common/controls/Scroller.h"

#include "Common/controls/PaneMouseEvents.h"
#include "Common/controls/ScrollBarControl.h"

void ScrollerDelegate::ScrollerValueChanged(Scroller*, long, long) {}

void ScrollerDelegate::ScrollerGotFocus(Scroller*) {}

void ScrollerDelegate::ScrollerLostFocus(Scroller*) {}

bool ScrollerDelegate::ScrollerMouseWheel(Scroller*, long, long, long)
{
    return false;
}

// The control starts out null, so a scroller made for a list box never fires the language mouse
// events from HandleClick; MakePane attaches one for a ScrollBar or Slider. The pending flags
// start cleared, which marks the zeros beside them as no request at all.
Scroller::Scroller(ScrollerDelegate* delegate, SubPane* parent, int id, QZ::Rect bounds, bool live, bool slider)
    : ContainerPane(parent, id, bounds),
      mSlider(slider ? 1 : 0),
      mLastValue(0),
      mDelegate(delegate),
      mWheelStep(0),
      mKeyboardPageStep(0),
      mControl(nullptr),
      mVertical(0),
      mLive(live ? 1 : 0),
      mMaximumPending(0),
      mMinimumPending(0),
      mPendingMaximum(0),
      mPendingMinimum(0),
      mValuePending(0),
      mPendingValue(0)
{
}

SubPane* Scroller::GetWorkerPane()
{
    return this;
}

namespace {

const ObjectHookTemplate& Event(Scroller* scroller, ScrollerEvent event)
{
    // One index works for both tables because their rows have the same order.
    return (scroller->mSlider ? SliderHooks : ScrollBarHooks)[event];
}

}  // namespace

bool Scroller::HandleClick(int x, int y, int modifiers)
{
    if (mControl && mEnabled) {
        // Subtracting the pane's corner makes the point relative to the control: x 130 in a pane
        // whose left is 100 reaches the handler as 30.
        switch (FirePaneMouseDown(this, mControl, Event(this, kScrollerMouseDown), x - mBounds.left,
                                  y - mBounds.top)) {
        // After the handler has closed the pane, no member may be touched, so this case must
        // return at once and not reach the base call below.
        case kMouseDownPaneDied:
        case kMouseDownTaken: return true;
        // With no handler, or one that answered False, the press goes on to the base class and so
        // to the widget.
        case kNoMouseDownHandler:
        case kMouseDownDeclined: break;
        }
    }
    return ContainerPane::HandleClick(x, y, modifiers);
}

void Scroller::HandleMouseDrag(int x, int y)
{
    // A drag may leave the pane, so the handler can get negative numbers or ones beyond its size:
    // x 90 with left 100 gives -10.
    FirePaneMouseEvent(this, mControl, Event(this, kScrollerMouseDrag), x - mBounds.left, y - mBounds.top);
}

void Scroller::HandleMouseUp(int x, int y)
{
    FirePaneMouseEvent(this, mControl, Event(this, kScrollerMouseUp), x - mBounds.left, y - mBounds.top);
}

bool Scroller::HandleMouseWheel(long, long, long delta)
{
    // With value 10, delta -3 and a wheel step of 2 this asks for 4. Nothing is limited here;
    // SetValue keeps the result in the range, and at either end the wheel still counts as taken.
    SetValue(GetValue() + delta * mWheelStep);
    return true;
}

bool Scroller::UpdateBounds(QZ::Rect* bounds)
{
    QZ::Rect area;
    const bool has = ContainerPane::UpdateBounds(&area);
    // The caller's rectangle is written only when the base has an answer; otherwise it keeps what
    // it held.
    if (has) *bounds = area;
    return has;
}

// ---------------------------------------------------------------------------
// Factories

Scroller* NewHorizontalScroller(ScrollerDelegate* delegate, ContainerPane* parent, int id, QZ::Rect bounds,
                                bool live, bool slider)
{
    Scroller* scroller = NewNativeScroller(false, delegate, parent, id, bounds, live, slider);
    scroller->mVertical = 0;
    return scroller;
}

Scroller* NewVerticalScroller(ScrollerDelegate* delegate, ContainerPane* parent, int id, QZ::Rect bounds,
                              bool live, bool slider)
{
    Scroller* scroller = NewNativeScroller(true, delegate, parent, id, bounds, live, slider);
    // The constructor takes no orientation and starts mVertical at 0, so it is set once the native
    // pane exists.
    scroller->mVertical = 1;
    return scroller;
}

namespace {

bool TallerThanWide(const QZ::Rect& bounds)
{
    // A pane 16 wide and 200 tall gives 16 < 200 and becomes vertical. Only the bounds passed at
    // creation are looked at.
    return bounds.right - bounds.left < bounds.bottom - bounds.top;
}

}  // namespace

Scroller* newScroller(ScrollerDelegate* delegate, ContainerPane* parent, int id, QZ::Rect bounds, bool live)
{
    return TallerThanWide(bounds) ? NewVerticalScroller(delegate, parent, id, bounds, live, false)
                                  : NewHorizontalScroller(delegate, parent, id, bounds, live, false);
}

// Differs from newScroller only in the last argument, which ends up in mSlider and makes Event
// choose SliderHooks.
Scroller* newSlider(ScrollerDelegate* delegate, ContainerPane* parent, int id, QZ::Rect bounds, bool live)
{
    return TallerThanWide(bounds) ? NewVerticalScroller(delegate, parent, id, bounds, live, true)
                                  : NewHorizontalScroller(delegate, parent, id, bounds, live, true);
}

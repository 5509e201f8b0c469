// The language ScrollBar and Slider: one instance record for both
// (compiled images address its fields by offset) and the routers that turn
// their scroller's reports into ValueChanged, GotFocus and LostFocus.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ControlRouter.h"
#include "Common/controls/Scroller.h"
#include "Common/kernel/RuntimeControl.h"

class RuntimeScrollerRouter;

struct ScrollBarControl {
    RuntimeControl control;
    RuntimeScrollerRouter* router;  // null until the pane exists
    int32_t minimum;
    int32_t value;
    int32_t maximum;
    int32_t lineStep;
    int32_t pageStep;
    uint8_t liveScroll;
    uint8_t unused[3];
};
static_assert(sizeof(ScrollBarControl) == 128, "a ScrollBar or Slider is 128 bytes");
static_assert(offsetof(ScrollBarControl, router) == 100 && offsetof(ScrollBarControl, minimum) == 104 &&
                  offsetof(ScrollBarControl, value) == 108 && offsetof(ScrollBarControl, maximum) == 112 &&
                  offsetof(ScrollBarControl, lineStep) == 116 && offsetof(ScrollBarControl, pageStep) == 120 &&
                  offsetof(ScrollBarControl, liveScroll) == 124,
              "ScrollBar: router, Minimum, Value, Maximum, LineStep, PageStep, LiveScroll");

// ValueChanged, GotFocus, LostFocus, MouseDown, MouseDrag, MouseUp.
enum ScrollerEvent {
    kScrollerValueChanged,
    kScrollerGotFocus,
    kScrollerLostFocus,
    kScrollerMouseDown,
    kScrollerMouseDrag,
    kScrollerMouseUp,
};
extern ObjectHookTemplate ScrollBarHooks[6];
extern ObjectHookTemplate SliderHooks[6];

// ValueChanged once per change: none while the pane is set up, none from
// inside a ValueChanged handler.
class RuntimeScrollerRouter : public ControlRouter, public ScrollerDelegate {
public:
    explicit RuntimeScrollerRouter(ScrollBarControl* control, ObjectHookTemplate* hooks = ScrollBarHooks)
        : ControlRouter(&control->control), mReentry(0), mHooks(hooks)
    {
    }
    virtual ~RuntimeScrollerRouter() = default;

    void ScrollerValueChanged(Scroller* scroller, long oldValue, long newValue) override;
    void ScrollerGotFocus(Scroller* scroller) override;
    void ScrollerLostFocus(Scroller* scroller) override;

    int32_t mReentry;

private:
    ObjectHookTemplate* mHooks;
};

class RuntimeSliderRouter final : public RuntimeScrollerRouter {
public:
    explicit RuntimeSliderRouter(ScrollBarControl* control) : RuntimeScrollerRouter(control, SliderHooks) {}
};

extern "C" {
void ScrollBarCreatePane(RuntimeObject* control);
void SliderCreatePane(RuntimeObject* control);
void ScrollBarDestructor(RuntimeObject* control);
void SliderDestructor(RuntimeObject* control);
// Selector 0 Minimum, 1 Value, 2 Maximum, 3 LineStep, 4 PageStep.
int32_t scrollerPropGetter(RuntimeObject* control, int32_t selector);
void scrollerPropSetter(RuntimeObject* control, int32_t selector, int32_t value);
void ScrollerLiveScrollSetter(RuntimeObject* control, int32_t, int32_t value);
void SliderLiveScrollSetter(RuntimeObject* control, int32_t, int32_t value);
}

// The ScrollBar and Slider classes: an integer Value between Minimum and
// Maximum on a scroller pane, ValueChanged once per change of it, and the
// mouse and focus events. Before the pane exists the properties are the
// object's fields; the pane gets them when it is made, silently.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ScrollBarControl.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"


namespace {

ScrollBarControl* AsScrollBar(RuntimeObject* object)
{
    // The cast is unchecked: it holds only for a ScrollBar or Slider instance whose header stands
    // at the very start of the record.
    return reinterpret_cast<ScrollBarControl*>(object);
}

Scroller* ScrollerOf(RuntimeObject* object)
{
    // The downcast relies on MakePane having stored a Scroller in mPane. Null means the pane has
    // not been made, and the accessors below then work on the record's fields alone.
    return static_cast<Scroller*>(AsScrollBar(object)->control.mPane);
}

// The factory: newScroller for a ScrollBar, newSlider for a Slider.
typedef Scroller* (*ScrollerFactory)(ScrollerDelegate*, ContainerPane*, int, QZ::Rect, bool);

Scroller* MakePane(ScrollBarControl* bar, RuntimeScrollerRouter* router, ScrollerFactory factory)
{
    RuntimeControl& control = bar->control;
    // The router goes into the record before the pane is made, because DestroyScroller finds
    // everything it must undo through this pointer.
    bar->router = router;
    Scroller* pane = factory(router, static_cast<ContainerPane*>(control.mWindowPane), control.mTabPanelIndex,
                             control.mBounds, bar->liveScroll != 0);
    control.mPane = pane;
    // DestroyScroller later asks the router for this pane instead of reading control.mPane.
    router->Watch(pane);
    MoveIntoInitialParent(&control);
    // The control is attached only after the pane has its parent; until then Scroller::HandleClick
    // sees a null mControl and fires no MouseDown.
    pane->mControl = &control;
    pane->mWheelStep = bar->lineStep;
    return pane;
}

// The pane gets the fields with no ValueChanged reaching compiled code; a
// slider's steps come after that.
void CreateScrollerPane(RuntimeObject* object, bool slider)
{
    if (!object) return;
    ScrollBarControl* bar = AsScrollBar(object);
    RuntimeScrollerRouter* router = slider ? new RuntimeSliderRouter(bar) : new RuntimeScrollerRouter(bar);
    Scroller* pane = MakePane(bar, router, slider ? newSlider : newScroller);
    // While the count is above zero ScrollerValueChanged returns at once, so a report caused by
    // the calls below is dropped, not put off until later.
    ++router->mReentry;
    // The bounds go in before the value. A new pane runs from 0 to 100, so with Maximum 500 a
    // Value of 250 set first would be held to 100. With Minimum 200 and Maximum 300, the minimum
    // is for a moment above the old maximum of 100; it stays pending until SetMaximum makes the
    // range valid.
    pane->SetMinimum(bar->minimum);
    pane->SetMaximum(bar->maximum);
    if (!slider) {
        pane->SetLineStep(bar->lineStep);
        pane->SetPageStep(bar->pageStep);
    }
    pane->SetValue(bar->value);
    --router->mReentry;
    if (slider) {
        pane->SetLineStep(bar->lineStep);
        pane->SetPageStep(bar->pageStep);
    }
}

void DestroyScroller(RuntimeObject* object)
{
    ScrollBarControl* bar = AsScrollBar(object);
    RuntimeScrollerRouter* router = bar->router;
    // A null router means that no pane was ever made, or that this has already run.
    if (!router) return;
    // A pane that outlives its control reports to nobody.
    if (SubPane* pane = router->WatchedPane()) {
        static_cast<Scroller*>(pane)->ForgetDelegate();
        static_cast<Scroller*>(pane)->mControl = nullptr;
    }
    // The router may go only after the pane has forgotten it, since the pane's mDelegate points
    // into it.
    delete router;
    bar->router = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The routers.

void RuntimeScrollerRouter::ScrollerValueChanged(Scroller*, long, long)
{
    // Nonzero during pane setup and while a handler runs. A handler that sets Value therefore
    // moves the scroller without being called again from inside itself.
    if (mReentry) return;
    // The lookup goes through mHooks, the table given to the constructor, so this one method
    // serves both classes: ScrollBarHooks by default, SliderHooks for a RuntimeSliderRouter.
    void* handler = FindObjectCode(&mControl->header, mHooks[kScrollerValueChanged].hook);
    if (!handler) return;
    // The handler may drop every other reference to the control, and with
    // the last one this router goes.
    RuntimeObject* object = &mControl->header;
    RuntimeLockObject(object);
    // Plain assignment is enough, as the test at the top has shown the count to be zero.
    mReentry = 1;
    CallEventHandlerFromRuntime<void>(handler, object);
    // The handler may have led to this router being deleted, so the record, kept alive by the
    // lock, is asked first. Only if it still names this router may the member be touched.
    if (AsScrollBar(object)->router == this) --mReentry;
    // This must stay the last statement: releasing the lock can destroy the control and this
    // router with it.
    RuntimeUnlockObject(object);
}

// Focus reports do not test mReentry, so one that arrives while a ValueChanged handler runs is
// still passed on.
void RuntimeScrollerRouter::ScrollerGotFocus(Scroller* pane)
{
    FireFocus(mHooks[kScrollerGotFocus], pane);
}

void RuntimeScrollerRouter::ScrollerLostFocus(Scroller* pane)
{
    FireFocus(mHooks[kScrollerLostFocus], pane);
}

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

void ScrollBarCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    CreateScrollerPane(object, false);
}

void SliderCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    CreateScrollerPane(object, true);
}

void ScrollBarDestructor(RuntimeObject* object)
{
    DestroyScroller(object);
}

void SliderDestructor(RuntimeObject* object)
{
    DestroyScroller(object);
}

// Once there is a pane its answer wins over the field. A thumb dragged by the user does not pass
// through scrollerPropSetter, so bar->value can be behind what the widget shows.
int32_t scrollerPropGetter(RuntimeObject* object, int32_t selector)
{
    QZ_ENTRY_FRAME();
    if (!object) return 0;
    ScrollBarControl* bar = AsScrollBar(object);
    Scroller* pane = ScrollerOf(object);
    switch (selector) {
    case 0: return pane ? (int32_t)pane->GetMinimum() : bar->minimum;
    case 1: return pane ? (int32_t)pane->GetValue() : bar->value;
    case 2: return pane ? (int32_t)pane->GetMaximum() : bar->maximum;
    case 3: return pane ? (int32_t)pane->GetLineStep() : bar->lineStep;
    case 4: return pane ? (int32_t)pane->GetPageStep() : bar->pageStep;
    default: return 0;
    }
}

void scrollerPropSetter(RuntimeObject* object, int32_t selector, int32_t value)
{
    QZ_ENTRY_FRAME();
    // Selectors outside 0 to 4 are dropped here, so neither switch below needs a default.
    if (!object || selector < 0 || selector > 4) return;
    // The pane first: a ValueChanged it causes reads the pane.
    if (Scroller* pane = ScrollerOf(object)) {
        switch (selector) {
        case 0: pane->SetMinimum(value); break;
        case 1: pane->SetValue(value); break;
        case 2: pane->SetMaximum(value); break;
        case 3: pane->SetLineStep(value); break;
        case 4: pane->SetPageStep(value); break;
        }
    }
    // The field takes the number as requested, not as the widget adjusted it. Setting Value to 150
    // on a range of 0 to 100 stores 150 here, while the getter, reading the pane, answers 100.
    ScrollBarControl* bar = AsScrollBar(object);
    switch (selector) {
    case 0: bar->minimum = value; break;
    case 1: bar->value = value; break;
    case 2: bar->maximum = value; break;
    case 3: bar->lineStep = value; break;
    case 4: bar->pageStep = value; break;
    }
}

// The unnamed parameter is the accessor's selector, not needed for a single property. The field
// serves a pane made later, through MakePane; an existing pane gets the flag directly and need not
// be rebuilt.
void ScrollerLiveScrollSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    AsScrollBar(object)->liveScroll = (uint8_t)value;
    if (Scroller* pane = ScrollerOf(object)) pane->mLive = (uint8_t)value;
}

void SliderLiveScrollSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    ScrollerLiveScrollSetter(object, 0, value);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectHookTemplate ScrollBarHooks[6] = {
    {0, "ValueChanged", nullptr, nullptr, nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
};

// The rows must stay in the order of ScrollerEvent, because the routers and Scroller.cpp index
// this table with those constants. It is separate from ScrollBarHooks because BuildScrollerClass
// fills each table for its own class definition.
ObjectHookTemplate SliderHooks[6] = {
    {0, "ValueChanged", nullptr, nullptr, nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
};

namespace {

ObjectDefinition* BuildScrollerClass(ObjectDefinition& definition, ObjectInstanceTemplate (&properties)[6],
                                     const char* name, RuntimeObjectHook destructor,
                                     void (*createPane)(RuntimeObject*), ObjectHookTemplate* hooks)
{
    definition.super = RectControlClass();
    // The size covers the whole record, so the fields behind RuntimeControl belong to each
    // instance; the static_assert in the header holds it at 128 bytes.
    definition.objectSize = sizeof(ScrollBarControl);
    definition.destructor = destructor;
    SetCreatePane(&definition, createPane);
    FillHooks(&definition, hooks, 6);
    definition.SetPropertyListHead(FillInstances(properties, 6));
    definition.staticRecords = 1;
    // The name comes last because ScrollBarClass and SliderClass take a non-empty className as the
    // sign of a finished definition.
    definition.className = string(name);
    return &definition;
}

}  // namespace

// For the five integers the number before the final 0 is the selector that scrollerPropGetter and
// scrollerPropSetter switch on, so it must match their cases. LiveScroll carries a field offset
// there instead. Only its setter differs between the classes, hence the macro parameter.
#define QZ_SCROLLER_PROPERTIES(LIVE_SETTER)                                                                  \
    {0, "Minimum", &integerType, QZ_ACCESSOR(scrollerPropGetter), QZ_ACCESSOR(scrollerPropSetter), 0, 0},     \
    {0, "Value", &integerType, QZ_ACCESSOR(scrollerPropGetter), QZ_ACCESSOR(scrollerPropSetter), 1, 0},   \
    {0, "Maximum", &integerType, QZ_ACCESSOR(scrollerPropGetter), QZ_ACCESSOR(scrollerPropSetter), 2, 0}, \
    {0, "LineStep", &integerType, QZ_ACCESSOR(scrollerPropGetter), QZ_ACCESSOR(scrollerPropSetter), 3, 0},\
    {0, "PageStep", &integerType, QZ_ACCESSOR(scrollerPropGetter), QZ_ACCESSOR(scrollerPropSetter), 4, 0},\
    {0x80, "LiveScroll", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(LIVE_SETTER),                    \
     offsetof(ScrollBarControl, liveScroll), 0}

ObjectDefinition* ScrollBarClass()
{
    static ObjectDefinition definition;
    // The first call builds the definition; later calls return the same address, so the class can
    // be compared and linked by pointer.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[6] = {QZ_SCROLLER_PROPERTIES(ScrollerLiveScrollSetter)};
    return BuildScrollerClass(definition, properties, "ScrollBar", ScrollBarDestructor, ScrollBarCreatePane,
                              ScrollBarHooks);
}

ObjectDefinition* SliderClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[6] = {QZ_SCROLLER_PROPERTIES(SliderLiveScrollSetter)};
    return BuildScrollerClass(definition, properties, "Slider", SliderDestructor, SliderCreatePane, SliderHooks);
}

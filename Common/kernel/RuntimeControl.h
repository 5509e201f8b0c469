// The instance record every language control starts with, and what the
// kernel does with controls: their window's controls map, closing, the
// release of their fields. Compiled images pass the byte offsets of these
// fields as parameter words to the generic accessors, and control classes
// add their own fields from offset 100, so the layout is a contract.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/StringMap.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/Rectangles.h"

class SubPane;

// The array index of a control that is not in a control array.
const int32_t kNotInControlArray = (int32_t)0x80000000;

struct RuntimeControl {
    RuntimeObject header;
    // The control named by InitialParent; a control class's CreatePane
    // moves the new pane into this control's pane.
    RuntimeControl* mInitialParent;
    // What the window's locking could not take from the control's width
    // and height as the window shrank, the control being empty already:
    // given back first as the window grows (the window framework's).
    int16_t mLockedWidthOwed;
    int16_t mLockedHeightOwed;
    SubPane* mPane;                 // null until CreatePane made one
    stringStorage* mName;
    int32_t mIndex;  // kNotInControlArray when not in an array
    int32_t mTabPanelIndex;
    uint8_t mVisible;
    uint8_t mEnabled;
    uint8_t mAutoDeactivate;
    uint8_t mWindowFrameworkFlags[3];  // the window framework's
    uint8_t mLockLeft;
    uint8_t mLockTop;
    uint8_t mLockRight;
    uint8_t mLockBottom;
    QZ::Rect mBounds;  // window coordinates
    uint16_t mUnused;
    SubPane* mWindowPane;  // set when the control is added to its window
    RuntimeObject* m_view;  // the Window object that owns the control
    RuntimeObject* mMouseCursor;  // counted
    stringStorage* mBalloonHelp;
    stringStorage* mDisabledBalloonHelp;
    stringStorage* mHelpTag;
    StringMap<void*>* mMenuHandlers;  // made by _AddMenuHandler
    void* mReserved;                  // always null

    // Stores the index and passes it on to the controls inside this one.
    void SetTabPanelIndex(int32_t index);
    // The finalize hook's work: leaves the window's map, releases the
    // fields. The pane is not touched.
    void ReleaseData();
};

static_assert(sizeof(RuntimeControl) == 100, "a control record is 100 bytes");
static_assert(offsetof(RuntimeControl, mInitialParent) == 24 && offsetof(RuntimeControl, mPane) == 32 &&
                  offsetof(RuntimeControl, mName) == 36 && offsetof(RuntimeControl, mIndex) == 40 &&
                  offsetof(RuntimeControl, mTabPanelIndex) == 44,
              "control record: parent, pane, name, index, tab panel index");
static_assert(offsetof(RuntimeControl, mVisible) == 48 && offsetof(RuntimeControl, mEnabled) == 49 &&
                  offsetof(RuntimeControl, mAutoDeactivate) == 50 && offsetof(RuntimeControl, mLockLeft) == 54 &&
                  offsetof(RuntimeControl, mLockTop) == 55 && offsetof(RuntimeControl, mLockRight) == 56 &&
                  offsetof(RuntimeControl, mLockBottom) == 57 && offsetof(RuntimeControl, mBounds) == 58,
              "control record: flags, locks and bounds");
static_assert(offsetof(RuntimeControl, mWindowPane) == 68 && offsetof(RuntimeControl, m_view) == 72 &&
                  offsetof(RuntimeControl, mMouseCursor) == 76 && offsetof(RuntimeControl, mBalloonHelp) == 80 &&
                  offsetof(RuntimeControl, mDisabledBalloonHelp) == 84 && offsetof(RuntimeControl, mHelpTag) == 88 &&
                  offsetof(RuntimeControl, mMenuHandlers) == 92 && offsetof(RuntimeControl, mReserved) == 96,
              "control record: window, cursor, help texts, menu handlers");

// The events every control has (CreatePane, Open, Close) and those of
// RectControl (MouseMove, MouseEnter, MouseExit, DropObject).
enum ControlEvent { kControlCreatePane, kControlOpen, kControlClose };
enum ComponentEvent { kComponentMouseMove, kComponentMouseEnter, kComponentMouseExit, kComponentDropObject };
extern ObjectHookTemplate ControlHooks[3];
extern ObjectHookTemplate ComponentHooks[4];

// True when the object is a Control (or derives from one).
bool IsControl(RuntimeObject* object);
// The controls map of the window that owns the control; null without one.
StringMap<RuntimeObject*>* ControlWindowMap(const RuntimeControl* control);
// True while the control is in its window's map (it was not closed).
bool IsInWindowMap(RuntimeControl* control);
// Calls `visit(child, data)` on every Control of the control's window
// whose pane lies inside `pane` at any depth. The walk goes over a
// snapshot that holds a reference to each, so visits may close controls.
// Nothing without pane or window.
void ForEachControlInside(RuntimeControl* control, SubPane* pane, void (*visit)(RuntimeControl* child, void* data),
                          void* data);

extern "C" {
// The CreatePane implementation of the controls that have no pane.
void NilCreatePane(RuntimeObject* control);
void ControlClose(RuntimeObject* control);
void ControlTabPanelIndexSetter(RuntimeObject* control, int32_t, int32_t index);
int32_t controlMouseXGetter(RuntimeObject* control, int32_t);
int32_t controlMouseYGetter(RuntimeObject* control, int32_t);
RuntimeObject* controlWindowGetter(RuntimeObject* control, int32_t);
int32_t controlMacControlHandleGetter(RuntimeObject* control, int32_t);

// Accessors of properties mirrored in the control's pane (PaneAccessors.cpp).
stringStorage* paneStringGetter(RuntimeObject* control, int32_t parameter);
void paneStringSetter(RuntimeObject* control, int32_t parameter, stringStorage* value);
int32_t paneBoolGetter(RuntimeObject* control, int32_t parameter);
void paneBoolSetter(RuntimeObject* control, int32_t parameter, int32_t value);
int32_t paneIntGetter(RuntimeObject* control, int32_t parameter);
void paneIntSetter(RuntimeObject* control, int32_t parameter, int32_t value);
RuntimeObject* paneObjGetter(RuntimeObject* control, int32_t parameter);
void paneObjSetter(RuntimeObject* control, int32_t parameter, RuntimeObject* value);
int32_t paneShortGetter(RuntimeObject* control, int32_t parameter);
void paneShortSetter(RuntimeObject* control, int32_t parameter, int32_t value);
}

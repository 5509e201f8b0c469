// The instance record of the language Window class, its events, and the
// instance record of the MouseCursor class.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/StringMap.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/Rectangles.h"

class MouseCursor;
class RuntimeViewWindow;

// 148 bytes with the object header; the fields below end at 136, the rest
// is the window class's.
struct RuntimeView {
    RuntimeObject header;
    uint8_t visible;
    uint8_t closeBox;
    uint8_t growIcon;
    uint8_t zoomIcon;
    uint8_t composite;
    uint8_t liveResize;
    RuntimeViewWindow* nativeWindow;
    RuntimeObject* graphics;
    QZ::Rect bounds;
    QZ::Rect lockingBounds;
    QZ::Rect savedBounds;
    stringStorage* title;
    RuntimeObject* backdrop;
    int32_t backdropGeneration;
    int32_t frame;
    int32_t placement;
    uint32_t backColor;
    int16_t minWidth;
    int16_t minHeight;
    int16_t maxWidth;
    int16_t maxHeight;
    RuntimeObject* mouseCursor;
    stringStorage* balloonHelp;
    uint8_t hasBackColor;
    uint8_t menuBarVisible;
    uint8_t fullScreen;
    uint8_t fullScreenPending;
    stringStorage* floaterProcess;
    int32_t procID;
    // The window's controls (and other _PaneChild objects) by name, or by
    // name + "$" + index for control-array members; one reference each.
    StringMap<RuntimeObject*>* controls;
    uint8_t ownMenuBar;
    RuntimeObject* menuBar;
    uint8_t controlsCreated;
    StringMap<void*>* menuHandlers;
    uint8_t windowClassFields[12];
};
static_assert(sizeof(RuntimeView) == 148, "a Window instance is 148 bytes");
static_assert(offsetof(RuntimeView, controls) == 116, "the controls map follows the listed fields");

// The events of the Window class, by their index in its event table.
enum WindowEvent {
    kWindowLayout, kWindowCreateControls, kWindowSetupBindings, kWindowOpen, kWindowClose, kWindowCancelClose,
    kWindowKeyDown, kWindowMouseMove, kWindowMouseEnter, kWindowMouseExit, kWindowPaint, kWindowMouseDown,
    kWindowMouseDrag, kWindowMouseUp, kWindowEnableMenuItems, kWindowResized, kWindowResizing, kWindowMoved,
    kWindowDropObject, kWindowActivate, kWindowDeactivate, kWindowMinimize, kWindowMaximize, kWindowRestore,
};

// A MouseCursor instance: the header and the cursor it owns.
struct MouseCursorObject {
    RuntimeObject header;
    MouseCursor* cursor;  // none: the default cursor
};
static_assert(sizeof(MouseCursorObject) == 28, "a MouseCursor instance is 28 bytes");

// What the routers of the language controls share: they turn the reports
// of a control's pane into the control's events, calling the compiled
// handler found for the event with the control first. A router lives as
// long as its control (the class's destroy hook deletes it) and watches
// its pane, so that when it goes first the pane stops reporting to it.
#pragma once

#include <stdint.h>

#include "Common/framework/SubPaneWatcher.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeControl.h"

class ControlRouter {
public:
    explicit ControlRouter(RuntimeControl* control) : mControl(control), mPaneWatcher(nullptr) {}
    ~ControlRouter() { delete mPaneWatcher; }
    ControlRouter(const ControlRouter&) = delete;
    ControlRouter& operator=(const ControlRouter&) = delete;

    // Remembers the pane made for the control.
    void Watch(SubPane* pane);
    // The control's pane while it exists, else none.
    SubPane* WatchedPane() const { return mPaneWatcher ? mPaneWatcher->GetPane() : nullptr; }

    RuntimeControl* mControl;

protected:
    // The event without parameters, when it has a handler.
    void Fire(const ObjectHookTemplate& event);
    // MouseDown and MouseUp: the handler's Boolean (its low byte), false
    // without one.
    bool FireMouse(const ObjectHookTemplate& event, int x, int y);
    // GotFocus and LostFocus: the pane is locked around the handler.
    void FireFocus(const ObjectHookTemplate& event, SubPane* pane);

private:
    SubPaneWatcher* mPaneWatcher;
};

// Gives a control class its CreatePane implementation (an event
// implementation record, which the description owns).
void SetCreatePane(ObjectDefinition* definition, void (*createPane)(RuntimeObject*));
// Moves the control's new pane into the pane of its initial parent control,
// when that control has one already.
void MoveIntoInitialParent(RuntimeControl* control);

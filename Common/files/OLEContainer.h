// What an OLEContainer pane reports about its embedded document. There is
// no automation server here, so the pane never reports anything; the
// control's delegate turns reports into the control's events.
#pragma once

#include "Common/kernel/ObjectDefinition.h"
#include "Universal/QZString.h"

struct RuntimeArray;
struct RuntimeObject;
class SubPane;

class OLEContainerDelegate {
public:
    virtual ~OLEContainerDelegate() = default;
    // The embedded object raised one of its own events.
    virtual void OLEContainerEventTriggered(const string& eventName, RuntimeArray* parameters) = 0;
    // The embedded object asked to be shown.
    virtual void OLEContainerShowObject() = 0;
};

// The control's events: 0 ShowObject, 1 EventTriggered.
extern ObjectHookTemplate OLEContainerHooks[2];

// The delegate of an OLEContainer control's pane (the pane owns it); none
// for a pane that is not an OLEContainer's.
OLEContainerDelegate* OLEContainerDelegateOf(RuntimeObject* control);

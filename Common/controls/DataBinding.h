// Binding a control to a DataControl of its window by name: the binding
// part of data-bound panes, and the registration with the DataControl
// under the control's kind (0 EditField, 1 StaticText, 2 ListBox, 3
// PopupMenu or ComboBox, 4 CheckBox).
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

enum DataBindKind : int32_t {
    kBindEditField = 0,
    kBindStaticText = 1,
    kBindListBox = 2,
    kBindPopupMenu = 3,
    kBindCheckBox = 4,
};

// The binding part of data-bound panes: the name of the DataControl to
// bind to.
class DataAwareClass {
public:
    virtual void InitializeBinding() = 0;
    virtual void RemoveBinding() = 0;

    string mDataControlName;  // "" by default

protected:
    ~DataAwareClass() = default;
};

// Finds the first Control of the owner's window whose Name is `name` (any
// letter case), registers the owner with it under `kind` and has it refill
// its bound controls. The DataControl (not counted), or none.
RuntimeObject* BindToDataControl(RuntimeObject* owner, const string& name, DataBindKind kind);
// Unregisters the owner from the DataControl; nothing without one.
void UnbindFromDataControl(RuntimeObject* dataControl, RuntimeObject* owner, DataBindKind kind);

// The binding part of data-bound panes (check boxes, edit fields and the
// other controls a DataControl fills): the name of the DataControl to bind
// to and the one bound, with the walk that finds it on the window.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

// Kinds under which controls register with a DataControl.
enum DataBindKind : int32_t {
    kEditFieldBinding = 0,
    kStaticTextBinding = 1,
    kListBoxBinding = 2,
    kPopupMenuBinding = 3,  // PopupMenu and ComboBox
    kCheckBoxBinding = 4,
};

class DataAwareClass {
public:
    virtual void InitializeBinding() = 0;
    virtual void RemoveBinding() = 0;

    // The DataSource and DataField setters of data-bound controls: the name
    // is stored in the control's string field at `offset`; with a pane, a
    // new DataSource rebinds it under the new name and a new DataField
    // binds it again.
    static void SetDataSource(RuntimeObject* control, int32_t offset, stringStorage* name, DataAwareClass* pane);
    static void SetDataField(RuntimeObject* control, int32_t offset, stringStorage* name, DataAwareClass* pane);

    string mDataControlName;                      // "" by default
    RuntimeObject* mBoundDataControl = nullptr;  // not counted; null when unbound

protected:
    ~DataAwareClass() = default;

    // Binds `owner` (the language control of the pane) to the Control of
    // its window whose Name is the data-control name, registering it under
    // `kind` and having the DataControl refill its bound controls; with an
    // empty name, RemoveBinding. Nothing without owner or window map.
    void BindOwner(RuntimeObject* owner, int32_t kind);
    // Unregisters `owner` from the DataControl bound, when there is one.
    void UnbindOwner(RuntimeObject* owner, int32_t kind);
};

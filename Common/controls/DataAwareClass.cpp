/*
 * Ties a data-bound control to the DataControl its DataSource names. A setter stores the name in
 * the control's string field, then calls the pane's InitializeBinding and RemoveBinding, which a
 * pane such as EditControl routes back to BindOwner and UnbindOwner. The DataControl found is kept
 * in mBoundDataControl, so unbinding needs no second search.
 */
#include "Common/controls/DataAwareClass.h"

#include "Common/framework/RuntimeView.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RuntimeControl.h"

// The DataControl's side of the binding.
extern "C" {
void DataControlAddBindControl(RuntimeObject* dataControl, RuntimeObject* control, int32_t kind);
void DataControlDelBindControl(RuntimeObject* dataControl, RuntimeObject* control, int32_t kind);
void DataControlRepopulateData(RuntimeObject* dataControl);
}

void DataAwareClass::BindOwner(RuntimeObject* owner, int32_t kind)
{
    if (mDataControlName.IsEmpty()) {
        RemoveBinding();
        return;
    }
    if (!owner) return;
    StringMap<RuntimeObject*>* map = ControlWindowMap(reinterpret_cast<RuntimeControl*>(owner));
    if (!map) return;
    StringMapIterator<RuntimeObject*> it(map);
    RuntimeObject* entry = nullptr;
    while (it.Next(entry)) {
        // The map can hold entries that are not controls, so IsControl must pass before the cast
        // that reads mName.
        if (!IsControl(entry) || string(reinterpret_cast<RuntimeControl*>(entry)->mName) != mDataControlName)
            continue;
        mBoundDataControl = entry;
        DataControlAddBindControl(entry, owner, kind);
        DataControlRepopulateData(entry);
        return;
    }
}

void DataAwareClass::UnbindOwner(RuntimeObject* owner, int32_t kind)
{
    if (mBoundDataControl && owner) DataControlDelBindControl(mBoundDataControl, owner, kind);
}

void DataAwareClass::SetDataSource(RuntimeObject* control, int32_t offset, stringStorage* name, DataAwareClass* pane)
{
    if (!control) return;
    stringSetter(control, offset, name);
    if (!pane) return;
    // Must run while mBoundDataControl still points to the old DataControl; InitializeBinding
    // overwrites it when it finds the new name.
    pane->RemoveBinding();
    pane->mDataControlName = string(*reinterpret_cast<stringStorage**>(reinterpret_cast<char*>(control) + offset));
    pane->InitializeBinding();
}

void DataAwareClass::SetDataField(RuntimeObject* control, int32_t offset, stringStorage* name, DataAwareClass* pane)
{
    if (!control) return;
    stringSetter(control, offset, name);
    // The name is unchanged, so this registers with the same DataControl and refills.
    if (pane) pane->InitializeBinding();
}

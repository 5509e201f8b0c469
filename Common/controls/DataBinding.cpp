/*
 * Does the binding by name as free functions: the owner's window map is searched, and the
 * DataControl found is returned for the caller to keep and hand back when unbinding.
 */
#include "Common/controls/DataBinding.h"

#include "Common/kernel/RuntimeControl.h"

// The DataControl's side of the binding.
extern "C" {
void DataControlAddBindControl(RuntimeObject* dataControl, RuntimeObject* control, int32_t kind);
void DataControlDelBindControl(RuntimeObject* dataControl, RuntimeObject* control, int32_t kind);
void DataControlRepopulateData(RuntimeObject* dataControl);
}

RuntimeObject* BindToDataControl(RuntimeObject* owner, const string& name, DataBindKind kind)
{
    if (!owner) return nullptr;
    StringMap<RuntimeObject*>* map = ControlWindowMap(reinterpret_cast<RuntimeControl*>(owner));
    if (!map) return nullptr;
    StringMapIterator<RuntimeObject*> it(map);
    RuntimeObject* entry = nullptr;
    while (it.Next(entry)) {
        if (!IsControl(entry) || string(reinterpret_cast<RuntimeControl*>(entry)->mName) != name) continue;
        DataControlAddBindControl(entry, owner, kind);
        // Registration comes first, so the owner is already among the bound controls when the
        // refill runs.
        DataControlRepopulateData(entry);
        return entry;
    }
    return nullptr;
}

void UnbindFromDataControl(RuntimeObject* dataControl, RuntimeObject* owner, DataBindKind kind)
{
    // A null dataControl is normal here: it is what a failed search returned.
    if (dataControl && owner) DataControlDelBindControl(dataControl, owner, kind);
}

#include "Common/controls/CheckBox.h"

#include "Common/framework/RuntimeView.h"
#include "Common/kernel/RuntimeControl.h"

// The DataControl's side of the binding (kind 4 = check box).
extern "C" {
void DataControlAddBindControl(RuntimeObject* dataControl, RuntimeObject* control, int32_t kind);
void DataControlDelBindControl(RuntimeObject* dataControl, RuntimeObject* control, int32_t kind);
void DataControlRepopulateData(RuntimeObject* dataControl);
}

namespace {

const int32_t kCheckBoxBinding = 4;

}  // namespace

void CheckBoxDelegate::CheckBoxChanged(CheckBox*) {}

bool CheckBoxDelegate::CheckBoxMouseDown(CheckBox*, int, int)
{
    return false;
}

bool CheckBoxDelegate::CheckBoxMouseUp(CheckBox*, int, int)
{
    return false;
}

void CheckBoxDelegate::CheckBoxGotFocus(CheckBox*) {}

void CheckBoxDelegate::CheckBoxLostFocus(CheckBox*) {}

void CheckBox::InitializeBinding()
{
    if (mDataControlName.IsEmpty()) {
        RemoveBinding();
        return;
    }
    if (!mOwner) return;
    StringMap<RuntimeObject*>* map = ControlWindowMap(reinterpret_cast<RuntimeControl*>(mOwner));
    if (!map) return;
    StringMapIterator<RuntimeObject*> it(map);
    RuntimeObject* entry = nullptr;
    while (it.Next(entry)) {
        if (!IsControl(entry) || string(reinterpret_cast<RuntimeControl*>(entry)->mName) != mDataControlName)
            continue;
        mBoundDataControl = entry;
        DataControlAddBindControl(entry, mOwner, kCheckBoxBinding);
        DataControlRepopulateData(entry);
        return;
    }
}

void CheckBox::RemoveBinding()
{
    if (mBoundDataControl && mOwner) DataControlDelBindControl(mBoundDataControl, mOwner, kCheckBoxBinding);
}

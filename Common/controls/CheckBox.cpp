/*
 * Holds the delegate's default answers and the binding of a check box to a DataControl by name,
 * made on behalf of the owning control.
 */
#include "Common/controls/CheckBox.h"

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
    // When no data control is found, mBoundDataControl keeps its earlier value.
    if (RuntimeObject* dataControl = BindToDataControl(mOwner, mDataControlName, kBindCheckBox))
        mBoundDataControl = dataControl;
}

void CheckBox::RemoveBinding()
{
    UnbindFromDataControl(mBoundDataControl, mOwner, kBindCheckBox);
}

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
    BindOwner(mOwner, kCheckBoxBinding);
}

void CheckBox::RemoveBinding()
{
    UnbindOwner(mOwner, kCheckBoxBinding);
}

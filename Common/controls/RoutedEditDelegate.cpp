#include "Common/controls/RoutedEditDelegate.h"

#include "Common/controls/EditFieldControl.h"

void RoutedEditDelegate::EditControlSelChange(EditControl* pane)
{
    if (mEditRouter) mEditRouter->EditControlSelChange(pane);
}

void RoutedEditDelegate::EditControlEnableMenuOptions(EditControl* pane)
{
    if (mEditRouter) mEditRouter->EditControlEnableMenuOptions(pane);
}

bool RoutedEditDelegate::EditControlHandleMenuCommand(EditControl* pane, int command)
{
    return mEditRouter && mEditRouter->EditControlHandleMenuCommand(pane, command);
}

bool RoutedEditDelegate::EditControlHandleRuntimeMenuCommand(EditControl* pane, RunMenuItem* item)
{
    return mEditRouter && mEditRouter->EditControlHandleRuntimeMenuCommand(pane, item);
}

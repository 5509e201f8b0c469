/*
 * Lets a pane edit text through a hidden EditField by passing the edit pane's reports on to that
 * field's router. AttachHiddenField ties field, router and pane together. Before it has run, and
 * after ReleaseHiddenField, the forwarding methods do nothing or answer false.
 */
#include "Common/controls/RoutedEditDelegate.h"

#include "Common/controls/ControlClasses.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"

void RoutedEditDelegate::AttachHiddenField(EditControl* pane)
{
    mEditObject = CreateInstance(EditClass());
    if (!mEditObject) return;
    auto* field = reinterpret_cast<EditFieldControl*>(mEditObject);
    // A router the new field already has is kept, so the field never ends up with two.
    if (!field->router) field->router = new RuntimeEditRouter(field);
    mEditRouter = field->router;
    field->control.mPane = pane;
    mEditRouter->Watch(pane);
    pane->mOwnerControl = mEditObject;
}

void RoutedEditDelegate::ReleaseHiddenField(EditControl*& pane)
{
    if (mEditObject) {
        auto* field = reinterpret_cast<EditFieldControl*>(mEditObject);
        // The field forgets the pane before it is unlocked, so its teardown cannot reach the pane.
        field->control.mPane = nullptr;
        RuntimeObject* object = mEditObject;
        mEditObject = nullptr;
        mEditRouter = nullptr;
        RuntimeUnlockObject(object);
    }
    if (pane) {
        EditControl* edit = pane;
        pane = nullptr;
        // Delegate and owner are detached before Close, so closing reports to neither.
        edit->setDelegate(nullptr);
        edit->mOwnerControl = nullptr;
        edit->Close();
        edit->Unlock();
    }
}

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

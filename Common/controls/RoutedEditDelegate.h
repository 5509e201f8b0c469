// The edit delegate of a pane that edits text through a hidden EditField of
// its own (a list's cell editor, a combo box's text field): the selection,
// menu and clipboard work goes to that field's router, which already does
// it for EditFields.
#pragma once

#include "Common/controls/EditControl.h"

class RuntimeEditRouter;
struct RuntimeObject;

class RoutedEditDelegate : public EditControlDelegate {
public:
    void EditControlSelChange(EditControl* pane) override;
    void EditControlEnableMenuOptions(EditControl* pane) override;
    bool EditControlHandleMenuCommand(EditControl* pane, int command) override;
    bool EditControlHandleRuntimeMenuCommand(EditControl* pane, RunMenuItem* item) override;

    // The hidden EditField, or nil when none could be made.
    RuntimeObject* HiddenField() const { return mEditObject; }

protected:
    // Makes the hidden EditField and binds it to the edit pane, which the
    // owner holds locked.
    void AttachHiddenField(EditControl* pane);
    // Lets the hidden EditField go, then closes the edit pane and lets it
    // go too; `pane` is nil from the start, so nothing reaches it while it
    // closes.
    void ReleaseHiddenField(EditControl*& pane);

    RuntimeEditRouter* mEditRouter = nullptr;  // the hidden EditField's, owned by it

private:
    RuntimeObject* mEditObject = nullptr;  // the hidden EditField, counted
};

// The edit delegate of a pane that edits text through a hidden EditField of
// its own (a list's cell editor, a combo box's text field): the selection,
// menu and clipboard work goes to that field's router, which already does
// it for EditFields.
#pragma once

#include "Common/controls/EditControl.h"

class RuntimeEditRouter;

class RoutedEditDelegate : public EditControlDelegate {
public:
    void EditControlSelChange(EditControl* pane) override;
    void EditControlEnableMenuOptions(EditControl* pane) override;
    bool EditControlHandleMenuCommand(EditControl* pane, int command) override;
    bool EditControlHandleRuntimeMenuCommand(EditControl* pane, RunMenuItem* item) override;

protected:
    RuntimeEditRouter* mEditRouter = nullptr;  // the hidden EditField's, owned by it
};

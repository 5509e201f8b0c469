// A combo box drawn from the framework's own panes instead of a native
// combo widget: an edit field for the text, a disclosure bevel button at
// the right and a drop-down list shown in a borderless floating window.
// It serves a ComboBoxControl record exactly as the native pane does; the
// control classes make the native one, so this pane is made only through
// newCustomComboBox.
#pragma once

#include <stdint.h>

#include "Common/controls/BevelButton.h"
#include "Common/controls/ComboBox.h"
#include "Common/controls/EditControl.h"
#include "Common/controls/RoutedEditDelegate.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/framework/FontStructure.h"
#include "Common/framework/PaneDelegate.h"
#include "Common/framework/SubPane.h"

class RuntimeEditRouter;
class Window;
class CustomComboBox;

// The drop-down list: a list box pane whose selection changes, lost focus
// and keys go to its combo box first.
class ComboBoxList : public RuntimeListbox {
public:
    ComboBoxList(ListboxControl* owner, SubPane* parent, QZ::Rect bounds, CustomComboBox* combo);

    void ListboxSelChange(NuListbox* list) override;
    void LostFocus() override;
    bool HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;

    CustomComboBox* mCombo;  // none once the combo box closed
};

class CustomComboBox : public ComboBox,
                       public ContainerPane,
                       public RoutedEditDelegate,
                       public PaneDelegate,
                       public BevelButtonDelegate {
public:
    CustomComboBox(ComboBoxControl* control, const FontStructure& font, SubPane* parent, int id, QZ::Rect bounds);

    // ComboBox operations, on the list's rows; a row's data is the tag of
    // its first cell (the list holds one reference to it).
    void AddItem(const string& text, void* data) override;
    long Selection() override;
    // Without `notify` the selection change fires no Change.
    void SetSelection(long row, unsigned char notify) override;
    void* GetItemData(long row) override;
    void SetItemData(long row, void* data) override;
    string GetPopupItem(long row) override;
    void AddSeparator() override;
    void ChangeItem(long row, const string& text) override;
    void ResetContent() override;
    void RemoveItem(long row) override;
    void InsertItem(long row, const string& text, void* data) override;
    long GetCount() override;
    long FindRowByData(void* data) override;
    void FontChanged() override;
    string GetText() override;
    void SetText(const string& text) override;
    // The edit field takes the selected row's text; outside arrow-key
    // tracking the list closes and, for a selection not yet reported, the
    // control's Change fires.
    void Change() override;

    // The list's reports.
    void ComboBoxSelChanged();
    void ComboBoxListLostFocus();
    // True: the key is consumed.
    bool ComboBoxListKeyDown(unsigned char key);

    void OpenList();
    void CloseList();
    bool ListIsOpen();

    // SubPane operations.
    bool GetBaseline(int& baseline) override;
    bool UpdateBounds(QZ::Rect* bounds) override;
    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseUp(int x, int y) override;
    void GainedFocus() override;
    void LostFocus() override;
    void Activate() override;
    void Deactivate() override;
    void Redraw(Graphics* g) override;
    void MovePane(const QZ::Rect& bounds, unsigned char redraw) override;
    bool AcceptFocus() override;
    void Close() override;
    // Arrow keys stay in the control.
    bool CanLoseFocusOnArrowKeyPress() override { return false; }

    // The edit field's delegate; what is not the combo box's own goes to
    // the private EditField's router (clipboard commands, menu enabling).
    void EditControlTextChange(EditControl* pane) override;
    void EditControlLostFocus(EditControl* pane) override;
    bool EditControlHandleKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                   short modifiers) override;
    bool EditControlHandleCmdKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                      short modifiers) override;

    // The disclosure button's reports.
    void BevelButtonDown(BevelButton* button) override;
    void BevelMouseDrag(BevelButton* button, int x, int y) override;

    // The layout inside `bounds`.
    QZ::Rect EditBounds(const QZ::Rect& bounds) const;
    QZ::Rect ButtonBounds(const QZ::Rect& bounds) const;
    // The control, its edit field or its list has the focus.
    bool HasControlFocus();

    FontStructure mFont;
    int32_t mButtonWidth;
    int32_t mButtonHeight;
    int32_t mEditInset;  // the edit field stops this far from the right edge
    Window* mListWindow;
    ComboBoxList* mList;
    RuntimeObject* mListObject;  // the ListBox record the list serves, counted
    EditControl* mEdit;
    BevelButton* mButton;
    int32_t mLastSelection;  // the last selection reported through Change
    uint8_t mOpeningOrClosing;
    uint8_t mMovingFocusToEdit;
    uint8_t mTracking;  // arrow keys move through the list
    uint8_t mForwardingClick;
};

// The pane for a ComboBoxControl record, inside `parent`.
CustomComboBox* newCustomComboBox(ComboBoxControl* control, const FontStructure& font, SubPane* parent, int id,
                                  QZ::Rect bounds);

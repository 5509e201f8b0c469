// The list-choice controls' panes: the ComboBox interface through which a
// PopupMenu or ComboBox control drives its pane and the pane reports back,
// and the portable part of the PopupMenu pane that serves both (the native
// half, with the rows and the widget, derives from it).
#pragma once

#include <stdint.h>

#include "Common/controls/DataAwareClass.h"
#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"

struct ComboBoxControl;
class PopupMenu;

class ComboBox : public DataAwareClass {
public:
    explicit ComboBox(ComboBoxControl* control) : mControl(control) {}

    // In this order. Binds the control (kind 3) to the DataControl named by
    // the binding name; an empty name unbinds.
    void InitializeBinding() override;
    void RemoveBinding() override;
    // False: arrow keys stay in the control.
    virtual bool CanLoseFocusOnArrowKeyPress();
    // Change once (not from inside a Change), then the data receivers.
    virtual void Change();
    virtual void AddItem(const string& text, void* data) = 0;
    // The selected row, -1 for none.
    virtual long Selection() = 0;
    // `notify`: Change afterwards.
    virtual void SetSelection(long row, unsigned char notify) = 0;
    virtual void* GetItemData(long row) = 0;
    virtual void SetItemData(long row, void* data) = 0;
    virtual string GetPopupItem(long row) = 0;
    virtual void AddSeparator() = 0;
    virtual void ChangeItem(long row, const string& text) = 0;
    virtual void ResetContent() = 0;
    virtual void RemoveItem(long row) = 0;
    // Before the row; past the end, at the end.
    virtual void InsertItem(long row, const string& text, void* data) = 0;
    virtual long GetCount() = 0;
    virtual long FindRowByData(void* data) = 0;
    virtual void PopupMenuGotFocus();
    virtual void PopupMenuLostFocus();
    virtual void FontChanged() = 0;
    virtual string GetText() = 0;
    virtual void SetText(const string& text) = 0;
    virtual void TextChanged();

    // MouseDown and MouseUp, relative to the pane: the handler's answer,
    // false without one or without a control.
    bool CBMouseDown(long x, long y);
    bool CBMouseUp(long x, long y);

    ComboBoxControl* mControl;  // none once the control went

protected:
    // A control that outlives its pane (closed with its window) no longer
    // reaches it.
    virtual ~ComboBox();
};

// What a PopupMenu pane made by other panes reports instead of the
// control's events. The control classes make their panes without one.
class PopupMenuDelegate {
public:
    virtual void PopupMenuChanged(PopupMenu* pane) = 0;

protected:
    ~PopupMenuDelegate() = default;
};

class PopupMenu : public ComboBox, public SubPane {
public:
    PopupMenu(ComboBoxControl* control, PopupMenuDelegate* delegate, const FontStructure& font, SubPane* parent,
              int id, QZ::Rect bounds, bool editable);

    // The delegate's report when there is one; otherwise the control's
    // Change, after which the selection is remembered.
    void Change() override;
    long FindRowByData(void* data) override;
    bool CanLoseFocusOnArrowKeyPress() override;
    // Repaints with the new font.
    void FontChanged() override;

    // Editable: the entry's text; otherwise the selected row's.
    string GetText() override;
    // Only for an editable pane.
    void SetText(const string& text) override;

    // SubPane operations.
    bool GetBaseline(int& baseline) override;
    // Empties the rows, letting their data go, then closes.
    void Close() override;
    // Enabled and MouseDown answered True: the pane holds the mouse.
    // Otherwise the press goes on to the widget.
    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseUp(int x, int y) override;
    bool UpdateBounds(QZ::Rect* bounds) override;
    bool AcceptFocus() override;
    // 2000: Change when the selection is no longer the one remembered.
    void HandleAction(int action) override;

    // The entry's text, tagged UTF-8, and setting it (a text equal to a
    // row fires Change).
    virtual string GetEditText() = 0;
    virtual void SetEditText(const string& text) = 0;
    // The pane's font, on the widget.
    virtual void ApplyFont() = 0;
    // In object mode, releases the language object stored as the row's
    // data.
    void DisposeItemData(long row);
    bool MouseDown(int x, int y);
    bool MouseUp(int x, int y);

    FontStructure mFont;
    PopupMenuDelegate* mPopupDelegate;  // not owned; none for the control panes
    int32_t mItemDataMode;  // 1: the row data are language objects, one reference each
    int32_t mLastSelection;
    uint8_t mEditable;
    // Set while Close lets the rows go: the pane reports nothing of them.
    uint8_t mClosingRows;
};

// The baseline of a combo box pane's text in `font`: the text centred in
// the pane's height.
bool ComboBoxBaseline(SubPane* pane, const FontStructure& font, int& baseline);

// The native pane (a GtkCombo whose entry is editable only for a combo
// box), placed and shown at once.
PopupMenu* newPopupMenu(ComboBoxControl* control, PopupMenuDelegate* delegate, const FontStructure& font,
                        ContainerPane* parent, int id, QZ::Rect bounds, bool editable);

// The list-choice pane on a GtkCombo: a text entry (editable for a combo
// box) with a drop-down list of rows (DropDownListGTK, in place of
// GtkCombo's own). The rows and their data are the pane's own lists; each
// change of a row hands the drop-down list that row alone. The selected row
// is the row the pane last showed while the entry shows its text, else the
// first row whose text equals the entry's (in any letter case).
#pragma once

#include <glib.h>

#include "Common/Linux/DropDownListGTK.h"
#include "Common/controls/ComboBox.h"
#include "Universal/SimpleVector.h"

class Graphics;

class PopupMenuGTK : public PopupMenu, private DropDownListGTK::Chooser {
public:
    PopupMenuGTK(ComboBoxControl* control, PopupMenuDelegate* delegate, const FontStructure& font, SubPane* parent,
                 int id, QZ::Rect bounds, bool editable);
    ~PopupMenuGTK() override;

    void AddItem(const string& text, void* data) override;
    long Selection() override;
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

    void GainedFocus() override;
    void LostFocus() override;
    void DrawIntoOffscreen(Graphics* g) override;
    string GetEditText() override;
    void SetEditText(const string& text) override;
    void ApplyFont() override;

    DropDownListGTK& List() { return *mList; }

    SimpleVector<gchar*> mTexts;  // UTF-8 copies, owned
    SimpleVector<void*> mData;    // parallel to the texts
    gulong mChangedHandler;
    int32_t mShownRow;  // the row the pane last showed selected
    // The idle source that reports a row chosen in the list, or 0.
    guint mChoiceReport;

private:
    GtkWidget* Entry();
    // What the pane shows: the selected row, and the entry's text.
    struct Shown {
        long row;
        string text;
    };
    Shown Capture();
    // After the rows changed: the row shown before stays shown by its
    // place; a pop-up menu that showed no row and no text shows the first.
    void ShowAgain(const Shown& before);
    void BlockChanged();
    void UnblockChanged();
    // The object-mode reference of data stored in a row.
    void Retain(void* data);
    // The entry shows the row's text, and the list the row selected.
    void ShowRow(long row);
    void RowChosen(long row) override;
    long ChosenRow() override;
    // Alt+Tab in a combo box's entry: the text before the cursor completed
    // as far as the rows that begin with it agree.
    void Complete();
    static void ChangedCallBack(GtkEditable* entry, gpointer pane);
    static gboolean EntryKey(GtkWidget* entry, GdkEventKey* event, gpointer pane);
    static void EntryActivated(GtkEntry* entry, gpointer pane);
    static gboolean ReportChoice(gpointer pane);

    DropDownListGTK* mList;
};

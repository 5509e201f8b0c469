// The list-choice pane on a GtkCombo: a text entry (editable for a combo
// box) with a drop-down list of rows (DropDownListGTK, in place of
// GtkCombo's own). The rows and their data are the pane's own lists; each
// change of a row hands the drop-down list that row alone. The selected row
// is the row the pane last showed, while the entry still shows what it
// showed for it (the entry holds no more than 65,534 bytes of a row);
// else, in a combo box, the first row whose text equals the entry's (in any
// letter case). A pop-up menu shows its selected row, or nothing.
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
    int32_t mShownRow;  // the row the pane last showed selected, -1 for none
    gchar* mShownText;  // what the entry held once it showed that row, owned
    // The idle source that reports a row chosen in the list, or 0.
    guint mChoiceReport;

private:
    GtkWidget* Entry();
    // After a change of the rows that was to leave the selection alone:
    // Change once when the selection moved all the same, the selected row
    // gone or another row's text now the combo box's.
    void ReportMove(long before);
    void BlockChanged();
    void UnblockChanged();
    // The object-mode reference of data stored in a row.
    void Retain(void* data);
    // The entry shows the row's text, and the list the row selected; for
    // no row (-1), the list shows none and a pop-up menu's entry nothing (a
    // combo box keeps its text).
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

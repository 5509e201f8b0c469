// The list-choice pane on a GtkCombo: a text entry (editable for a combo
// box) with a drop-down list. The rows and their data are the pane's own
// lists; a row added goes to GTK's list alone, other changes refill GTK's
// list from them. The selected row is the row the list shows selected while
// the entry shows its text, else the first row whose text equals the
// entry's (in any letter case).
#pragma once

#include <glib.h>

#include "Common/controls/ComboBox.h"
#include "Universal/SimpleVector.h"

class Graphics;

class PopupMenuGTK : public PopupMenu {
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

    SimpleVector<gchar*> mTexts;  // UTF-8 copies, owned
    SimpleVector<void*> mData;    // parallel to the texts
    gulong mChangedHandler;
    // Set while the pane selects a row itself: no choice to report.
    uint8_t mQuietSelection;
    int32_t mShownRow;  // the row the pane last showed selected
    // The idle source that reports a row chosen in GTK's list, or 0.
    guint mChoiceReport;

private:
    GtkWidget* Entry();
    GtkWidget* List();
    // What the pane shows: the selected row, and the entry's text.
    struct Shown {
        long row;
        string text;
    };
    Shown Capture();
    // Hands GTK the row texts, gives the list's labels the font, and shows
    // again what was shown before the rows changed.
    void Refill(const Shown& before);
    // Adds the last row to GTK's list, with the font; when GTK's list had
    // no row selected (none shown), what was shown stays shown.
    void AppendLastRow();
    // What Refill and AppendLastRow leave shown: the row selected before,
    // by its place, else the text (see Refill).
    void ShowAgain(const Shown& before);
    // Gives the label of an item of GTK's list the pane's font.
    void FontItem(GtkWidget* item);
    void BlockChanged();
    void UnblockChanged();
    // The object-mode reference of data stored in a row.
    void Retain(void* data);
    // The entry shows the row's text.
    void ShowRow(long row);
    static void ChangedCallBack(GtkEditable* entry, gpointer pane);
    static void SelectionChangedCallBack(GtkList* list, gpointer pane);
    static gboolean ReportChoice(gpointer pane);
};

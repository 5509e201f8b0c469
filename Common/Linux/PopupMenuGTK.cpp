#include "Common/Linux/PopupMenuGTK.h"

#include <string.h>

#include "Common/Linux/GTKButtonDrawing.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Universal/TextEncodings.h"

PopupMenu* newPopupMenu(ComboBoxControl* control, PopupMenuDelegate* delegate, const FontStructure& font,
                        ContainerPane* parent, int id, QZ::Rect bounds, bool editable)
{
    return new PopupMenuGTK(control, delegate, font, parent, id, bounds, editable);
}

namespace {

string Utf8(const char* text)
{
    string s(text ? text : "");
    s.SetEncoding(kEncodingUTF8);
    return s;
}

// Keeps the pane's selections quiet (no choice to report) while it lives.
class QuietSelections {
public:
    explicit QuietSelections(uint8_t& quiet) : mQuiet(quiet), mBefore(quiet) { quiet = 1; }
    ~QuietSelections() { mQuiet = mBefore; }
    QuietSelections(const QuietSelections&) = delete;
    QuietSelections& operator=(const QuietSelections&) = delete;

private:
    uint8_t& mQuiet;
    const uint8_t mBefore;
};

}  // namespace

PopupMenuGTK::PopupMenuGTK(ComboBoxControl* control, PopupMenuDelegate* delegate, const FontStructure& font,
                           SubPane* parent, int id, QZ::Rect bounds, bool editable)
    : PopupMenu(control, delegate, font, parent, id, bounds, editable), mQuietSelection(0), mShownRow(-1),
      mChoiceReport(0)
{
    GtkWidget* combo = gtk_combo_new();
    SetWidget(combo);
    GTKHelper::SetupWidget(this, true);
    GtkWidget* entry = Entry();
    GTKHelper::SetupFont(entry, mFont);
    gtk_editable_set_editable(GTK_EDITABLE(entry), editable ? TRUE : FALSE);
    // GTK ties the list's selection and the entry's text to each other by
    // text: a row whose text another row shares could never be chosen (the
    // entry's text does not change, so nothing tells), and the list would
    // move to the first row of that text. The pane ties them itself: a
    // chosen row shows its text and is reported, typing leaves the list.
    g_signal_handler_block(entry, GTK_COMBO(combo)->entry_change_id);
    g_signal_handler_block(List(), GTK_COMBO(combo)->list_change_id);
    SubPane* self = this;
    g_signal_connect(List(), "selection-changed", G_CALLBACK(SelectionChangedCallBack), self);
    mChangedHandler = g_signal_connect(entry, "changed", G_CALLBACK(ChangedCallBack), self);
    g_signal_connect(entry, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), self);
    g_signal_connect(entry, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack), self);
    g_signal_connect(entry, "button-release-event", G_CALLBACK(GTKHelper::GenericButtonReleasedCallBack), self);
}

PopupMenuGTK::~PopupMenuGTK()
{
    if (mChoiceReport) g_source_remove(mChoiceReport);
    for (unsigned long row = 0; row < mTexts.count; ++row) g_free(mTexts.items[row]);
}

GtkWidget* PopupMenuGTK::Entry()
{
    return GTK_COMBO(mWidget)->entry;
}

GtkWidget* PopupMenuGTK::List()
{
    return GTK_COMBO(mWidget)->list;
}

void PopupMenuGTK::BlockChanged()
{
    g_signal_handler_block(Entry(), mChangedHandler);
}

void PopupMenuGTK::UnblockChanged()
{
    g_signal_handler_unblock(Entry(), mChangedHandler);
}

void PopupMenuGTK::Retain(void* data)
{
    if (mItemDataMode == 1) RuntimeLockObject(static_cast<RuntimeObject*>(data));
}

void PopupMenuGTK::FontItem(GtkWidget* item)
{
    if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item))) GTKHelper::SetupFont(label, mFont);
}

void PopupMenuGTK::ApplyFont()
{
    GTKHelper::SetupFont(Entry(), mFont);
    GList* items = gtk_container_get_children(GTK_CONTAINER(List()));
    for (GList* item = items; item; item = item->next) FontItem(GTK_WIDGET(item->data));
    g_list_free(items);
}

PopupMenuGTK::Shown PopupMenuGTK::Capture()
{
    return Shown{Selection(), GetEditText()};
}

void PopupMenuGTK::Refill(const Shown& before)
{
    QuietSelections quiet(mQuietSelection);
    GList* texts = nullptr;
    for (unsigned long row = mTexts.count; row-- > 0;) texts = g_list_prepend(texts, mTexts.items[row]);
    gtk_combo_set_popdown_strings(GTK_COMBO(mWidget), texts);
    g_list_free(texts);
    ApplyFont();
    ShowAgain(before);
}

void PopupMenuGTK::AppendLastRow()
{
    QuietSelections quiet(mQuietSelection);
    // GTK selects the first row of a list that has none selected, which the
    // entry then shows.
    const bool noneSelected = !GTK_LIST(List())->selection;
    const Shown before = noneSelected ? Capture() : Shown{-1, string()};
    GtkWidget* item = gtk_list_item_new_with_label(mTexts.items[mTexts.count - 1]);
    FontItem(item);
    gtk_widget_show(item);
    gtk_container_add(GTK_CONTAINER(List()), item);
    if (noneSelected) ShowAgain(before);
}

void PopupMenuGTK::ShowAgain(const Shown& before)
{
    // GTK starts a new list at its first row, which the entry then shows:
    // what was shown stays, the selected row by its place, a text that is
    // no row as it was. A pop-up menu that showed nothing shows the first
    // row; a combo box keeps the text typed, or none.
    BlockChanged();
    if (before.row >= 0 && before.row < GetCount()) {
        gtk_list_select_item(GTK_LIST(List()), (gint)before.row);
        ShowRow(before.row);
    } else if (mEditable || !before.text.IsEmpty()) {
        SetEditText(before.text);
    }
    UnblockChanged();
}

void PopupMenuGTK::ShowRow(long row)
{
    mShownRow = (int32_t)row;
    if (row < 0 || row >= GetCount()) return;
    const char* text = mTexts.items[row];
    GtkEntry* entry = GTK_ENTRY(Entry());
    if (strcmp(gtk_entry_get_text(entry), text) != 0) gtk_entry_set_text(entry, text);
}

void PopupMenuGTK::AddItem(const string& text, void* data)
{
    // The pane holds one reference on every object it stores, however it
    // came, so that letting a row go is balanced.
    Retain(data);
    mTexts.push_back(GtkText(text));
    mData.push_back(data);
    // Only the new row goes to GTK's list, so that filling a list row by
    // row costs in proportion to its rows, and a list the user has open
    // stays open (handing GTK the whole list again takes the open one
    // down).
    BlockChanged();
    AppendLastRow();
    UnblockChanged();
}

void PopupMenuGTK::AddSeparator()
{
    AddItem(string("-"), nullptr);
}

void PopupMenuGTK::InsertItem(long row, const string& text, void* data)
{
    const Shown before = Capture();
    Retain(data);
    // A position past the end (or below 0) is the end.
    const unsigned long at = row >= 0 && (unsigned long)row < mTexts.count ? (unsigned long)row : mTexts.count;
    mTexts.insert(GtkText(text), at);
    mData.insert(data, at);
    BlockChanged();
    Refill(before);
    UnblockChanged();
    SetSelection(before.row, true);
}

void PopupMenuGTK::ChangeItem(long row, const string& text)
{
    if (row < 0 || row >= GetCount()) return;
    const Shown before = Capture();
    g_free(mTexts.items[row]);
    mTexts.items[row] = GtkText(text);
    Refill(before);
}

void PopupMenuGTK::RemoveItem(long row)
{
    if (row < 0 || row >= GetCount()) return;
    const Shown before = Capture();
    DisposeItemData(row);
    g_free(mTexts.items[row]);
    mTexts.deleteIdx((unsigned long)row);
    mData.deleteIdx((unsigned long)row);
    BlockChanged();
    if (mTexts.count) {
        Refill(before);
    } else {
        GList* empty = g_list_append(nullptr, (gpointer) "");
        gtk_combo_set_popdown_strings(GTK_COMBO(mWidget), empty);
        g_list_free(empty);
        gtk_list_clear_items(GTK_LIST(List()), 0, -1);
    }
    UnblockChanged();
    if (mTexts.count && before.row < GetCount()) SetSelection(before.row, true);
}

void PopupMenuGTK::ResetContent()
{
    if (!mTexts.count) return;
    for (long row = 0; row < GetCount(); ++row) DisposeItemData(row);
    for (unsigned long row = 0; row < mTexts.count; ++row) g_free(mTexts.items[row]);
    mTexts.count = 0;
    mData.count = 0;
    // The rows are gone before GTK's list: its selection changes show no
    // row, and the entry keeps its text.
    GList* empty = g_list_append(nullptr, (gpointer) "");
    gtk_combo_set_popdown_strings(GTK_COMBO(mWidget), empty);
    g_list_free(empty);
    gtk_list_clear_items(GTK_LIST(List()), 0, -1);
}

void PopupMenuGTK::SetItemData(long row, void* data)
{
    Retain(data);
    if (row < 0 || row >= GetCount()) {
        // No such row: nothing is stored, and nothing kept.
        if (mItemDataMode == 1) RuntimeUnlockObject(static_cast<RuntimeObject*>(data));
        return;
    }
    DisposeItemData(row);
    mData.items[row] = data;
}

void* PopupMenuGTK::GetItemData(long row)
{
    return row >= 0 && row < GetCount() ? mData.items[row] : nullptr;
}

string PopupMenuGTK::GetPopupItem(long row)
{
    if (row < 0 || row >= GetCount()) return string();
    return Utf8(mTexts.items[row]);
}

long PopupMenuGTK::GetCount()
{
    return (long)mTexts.count;
}

long PopupMenuGTK::Selection()
{
    const string entry = GetEditText();
    // The row the list shows chosen, while the entry still shows its text.
    GList* selection = GTK_LIST(List())->selection;
    if (selection) {
        const long chosen = gtk_list_child_position(GTK_LIST(List()), GTK_WIDGET(selection->data));
        if (chosen >= 0 && chosen < GetCount() && GetPopupItem(chosen) == entry) return chosen;
    }
    for (long row = 0; row < GetCount(); ++row) {
        if (Utf8(mTexts.items[row]) == entry) return row;
    }
    return -1;
}

void PopupMenuGTK::SetSelection(long row, unsigned char notify)
{
    {
        QuietSelections quiet(mQuietSelection);
        BlockChanged();
        if (row >= 0 && row < GetCount()) {
            gtk_list_select_item(GTK_LIST(List()), (gint)row);
            // Selecting the row already selected changes nothing in GTK: the
            // entry shows the row's text either way.
            ShowRow(row);
        }
        UnblockChanged();
    }
    if (notify) Change();
}

void PopupMenuGTK::SelectionChangedCallBack(GtkList* list, gpointer data)
{
    PopupMenuGTK* pane = static_cast<PopupMenuGTK*>(static_cast<SubPane*>(data));
    if (!list->selection) return;
    const long row = gtk_list_child_position(list, GTK_WIDGET(list->selection->data));
    if (row < 0 || row >= pane->GetCount()) return;
    // GTK selects the row shown again when the list opens: that is no
    // choice.
    const bool again = row == pane->mShownRow && pane->GetEditText() == pane->GetPopupItem(row);
    pane->BlockChanged();
    pane->ShowRow(row);
    pane->UnblockChanged();
    if (pane->mQuietSelection || again || pane->mChoiceReport) return;
    // GTK is in the middle of the press or key that chose the row, and its
    // list and pop-up go on using themselves once this returns: the choice
    // is reported as soon as GTK is done with it, before the next event, so
    // that a Change that closes the window (or quits) takes down widgets
    // GTK no longer uses.
    pane->mChoiceReport = g_idle_add_full(G_PRIORITY_HIGH, ReportChoice, data, nullptr);
}

gboolean PopupMenuGTK::ReportChoice(gpointer data)
{
    PopupMenuGTK* pane = static_cast<PopupMenuGTK*>(static_cast<SubPane*>(data));
    pane->mChoiceReport = 0;
    if (pane->mClosing) return FALSE;
    pane->Protect();
    pane->Change();
    pane->UnprotectCausesDeath();
    return FALSE;
}

void PopupMenuGTK::ChangedCallBack(GtkEditable*, gpointer data)
{
    PopupMenuGTK* pane = static_cast<PopupMenuGTK*>(static_cast<SubPane*>(data));
    if (pane->Selection() == -1) return;
    pane->Protect();
    pane->Change();
    pane->UnprotectCausesDeath();
}

string PopupMenuGTK::GetEditText()
{
    return Utf8(gtk_entry_get_text(GTK_ENTRY(Entry())));
}

void PopupMenuGTK::SetEditText(const string& text)
{
    gchar* utf8 = GtkText(text);
    gtk_entry_set_text(GTK_ENTRY(Entry()), utf8);
    g_free(utf8);
}

void PopupMenuGTK::GainedFocus()
{
    gtk_widget_grab_focus(Entry());
    if (!mClosing) PopupMenuGotFocus();
}

void PopupMenuGTK::LostFocus()
{
    if (!mClosing) PopupMenuLostFocus();
}

void PopupMenuGTK::DrawIntoOffscreen(Graphics* g)
{
    const GdkRectangle area = PrepareButtonDrawing(g, this);
    const GtkStateType state = mEnabled ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE;
    GdkDrawable* drawable = g->GetGdkDrawable();
    GtkStyle* style = mWidget->style;
    const int textWidth = area.width - 21;
    if (drawable)
        gtk_paint_flat_box(style, drawable, state, GTK_SHADOW_NONE, nullptr, mWidget, "entry_bg", area.x, area.y,
                           textWidth, area.height);
    if (textWidth > 0 && area.height > 0) {
        DrawablePane* picture = new DrawablePane(QZ::Rect{0, 0, (int16_t)area.height, (int16_t)textWidth}, 24, 0);
        if (Graphics* text = picture->getGraphics()) {
            text->TextFont(mFont);
            text->RGBForeColor(QZ::RGBColor{0, 0, 0});
            text->DrawString(GetEditText(), 4, text->FontAscent() + 1, nullptr);
            text->Release();
        }
        g->CopyFromOffscreen(mBounds.left, mBounds.top, picture, 0, 0, textWidth, area.height, 0);
        picture->removeReference();
    }
    if (drawable) {
        gtk_paint_shadow(style, drawable, state, GTK_SHADOW_IN, nullptr, mWidget, "entry", area.x, area.y, textWidth,
                         area.height);
        gtk_paint_box(style, drawable, state, GTK_SHADOW_OUT, nullptr, mWidget, "vscrollbar", area.x + textWidth,
                      area.y + 1, 21, area.height - 2);
        gtk_paint_arrow(style, drawable, state, GTK_SHADOW_OUT, nullptr, mWidget, nullptr, GTK_ARROW_DOWN, TRUE,
                        area.x + textWidth + 6, area.y + 7, 10, 5);
    }
    SubPane::DrawIntoOffscreen(g);
}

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

}  // namespace

PopupMenuGTK::PopupMenuGTK(ComboBoxControl* control, PopupMenuDelegate* delegate, const FontStructure& font,
                           SubPane* parent, int id, QZ::Rect bounds, bool editable)
    : PopupMenu(control, delegate, font, parent, id, bounds, editable), mTexts(nullptr), mData(nullptr),
      mQuietSelection(0), mShownRow(-1)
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
    g_list_free_full(mTexts, g_free);
    g_list_free(mData);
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

void PopupMenuGTK::ApplyFont()
{
    GTKHelper::SetupFont(Entry(), mFont);
    GList* items = gtk_container_get_children(GTK_CONTAINER(List()));
    for (GList* item = items; item; item = item->next) {
        if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item->data))) GTKHelper::SetupFont(label, mFont);
    }
    g_list_free(items);
}

PopupMenuGTK::Shown PopupMenuGTK::Capture()
{
    return Shown{Selection(), GetEditText()};
}

void PopupMenuGTK::Refill(const Shown& before)
{
    const uint8_t quiet = mQuietSelection;
    mQuietSelection = 1;
    gtk_combo_set_popdown_strings(GTK_COMBO(mWidget), mTexts);
    ApplyFont();
    // GTK starts the new list at its first row, which the entry then shows:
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
    mQuietSelection = quiet;
}

void PopupMenuGTK::ShowRow(long row)
{
    mShownRow = (int32_t)row;
    const char* text = static_cast<const char*>(g_list_nth_data(mTexts, (guint)row));
    GtkEntry* entry = GTK_ENTRY(Entry());
    if (text && strcmp(gtk_entry_get_text(entry), text) != 0) gtk_entry_set_text(entry, text);
}

void PopupMenuGTK::AddItem(const string& text, void* data)
{
    // The pane holds one reference on every object it stores, however it
    // came, so that letting a row go is balanced.
    Retain(data);
    const Shown before = Capture();
    mTexts = g_list_append(mTexts, GtkText(text));
    mData = g_list_append(mData, data);
    BlockChanged();
    Refill(before);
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
    // GLib puts a position past the end (or below 0) at the end.
    mTexts = g_list_insert(mTexts, GtkText(text), (gint)row);
    mData = g_list_insert(mData, data, (gint)row);
    BlockChanged();
    Refill(before);
    UnblockChanged();
    SetSelection(before.row, true);
}

void PopupMenuGTK::ChangeItem(long row, const string& text)
{
    GList* link = row >= 0 ? g_list_nth(mTexts, (guint)row) : nullptr;
    if (!link) return;
    const Shown before = Capture();
    g_free(link->data);
    link->data = GtkText(text);
    Refill(before);
}

void PopupMenuGTK::RemoveItem(long row)
{
    GList* text = row >= 0 ? g_list_nth(mTexts, (guint)row) : nullptr;
    if (!text) return;
    const Shown before = Capture();
    DisposeItemData(row);
    g_free(text->data);
    mTexts = g_list_delete_link(mTexts, text);
    mData = g_list_delete_link(mData, g_list_nth(mData, (guint)row));
    BlockChanged();
    if (mTexts) {
        Refill(before);
    } else {
        GList* empty = g_list_append(nullptr, (gpointer) "");
        gtk_combo_set_popdown_strings(GTK_COMBO(mWidget), empty);
        g_list_free(empty);
        gtk_list_clear_items(GTK_LIST(List()), 0, -1);
    }
    UnblockChanged();
    if (mTexts && before.row < GetCount()) SetSelection(before.row, true);
}

void PopupMenuGTK::ResetContent()
{
    if (!mTexts) return;
    for (long row = 0; row < GetCount(); ++row) DisposeItemData(row);
    g_list_free_full(mTexts, g_free);
    mTexts = nullptr;
    g_list_free(mData);
    mData = nullptr;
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
    GList* link = row >= 0 ? g_list_nth(mData, (guint)row) : nullptr;
    if (!link) {
        // No such row: nothing is stored, and nothing kept.
        if (mItemDataMode == 1) RuntimeUnlockObject(static_cast<RuntimeObject*>(data));
        return;
    }
    DisposeItemData(row);
    link->data = data;
}

void* PopupMenuGTK::GetItemData(long row)
{
    return row >= 0 ? g_list_nth_data(mData, (guint)row) : nullptr;
}

string PopupMenuGTK::GetPopupItem(long row)
{
    if (row < 0) return string();
    return Utf8(static_cast<const char*>(g_list_nth_data(mTexts, (guint)row)));
}

long PopupMenuGTK::GetCount()
{
    return g_list_length(mTexts);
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
    long row = 0;
    for (GList* text = mTexts; text; text = text->next, ++row) {
        if (Utf8(static_cast<const char*>(text->data)) == entry) return row;
    }
    return -1;
}

void PopupMenuGTK::SetSelection(long row, unsigned char notify)
{
    const uint8_t quiet = mQuietSelection;
    mQuietSelection = 1;
    BlockChanged();
    if (row >= 0 && row < GetCount()) {
        gtk_list_select_item(GTK_LIST(List()), (gint)row);
        // Selecting the row already selected changes nothing in GTK: the
        // entry shows the row's text either way.
        ShowRow(row);
    }
    UnblockChanged();
    mQuietSelection = quiet;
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
    if (pane->mQuietSelection || again) return;
    pane->Protect();
    pane->Change();
    pane->UnprotectCausesDeath();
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

#include "Common/Linux/PopupMenuGTK.h"

#include <gdk/gdkkeysyms.h>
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

PopupMenuGTK* PaneOf(gpointer data)
{
    return static_cast<PopupMenuGTK*>(static_cast<SubPane*>(data));
}

}  // namespace

PopupMenuGTK::PopupMenuGTK(ComboBoxControl* control, PopupMenuDelegate* delegate, const FontStructure& font,
                           SubPane* parent, int id, QZ::Rect bounds, bool editable)
    : PopupMenu(control, delegate, font, parent, id, bounds, editable),
      mShownRow(-1),
      mShownText(g_strdup("")),
      mChoiceReport(0)
{
    GtkWidget* combo = gtk_combo_new();
    SetWidget(combo);
    GTKHelper::SetupWidget(this, true);
    // GtkCombo ties its list's selection and the entry's text to each
    // other by text: a row whose text another row shares could never be
    // chosen. The drop-down list takes GtkCombo's handlers away, and the
    // pane ties the two itself: a chosen row shows its text and is
    // reported, typing leaves the list.
    mList = new DropDownListGTK(this, GTK_COMBO(combo));
    GtkWidget* entry = Entry();
    gtk_editable_set_editable(GTK_EDITABLE(entry), editable ? TRUE : FALSE);
    ApplyFont();
    SubPane* self = this;
    mChangedHandler = g_signal_connect(entry, "changed", G_CALLBACK(ChangedCallBack), self);
    g_signal_connect(entry, "key-press-event", G_CALLBACK(EntryKey), self);
    g_signal_connect(entry, "activate", G_CALLBACK(EntryActivated), self);
    g_signal_connect(entry, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), self);
    g_signal_connect(entry, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack), self);
    g_signal_connect(entry, "button-release-event", G_CALLBACK(GTKHelper::GenericButtonReleasedCallBack), self);
}

PopupMenuGTK::~PopupMenuGTK()
{
    if (mChoiceReport) g_source_remove(mChoiceReport);
    delete mList;
    for (unsigned long row = 0; row < mTexts.count; ++row) g_free(mTexts.items[row]);
    g_free(mShownText);
}

GtkWidget* PopupMenuGTK::Entry()
{
    return GTK_COMBO(mWidget)->entry;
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
    mList->SetFont(mFont);
}

void PopupMenuGTK::ReportMove(long before)
{
    // The rows a closing pane lets go are no news.
    if (mClosing || mClosingRows) return;
    if (Selection() != before) Change();
}

void PopupMenuGTK::ShowRow(long row)
{
    if (row < 0 || row >= GetCount()) row = -1;
    mShownRow = (int32_t)row;
    GtkEntry* entry = GTK_ENTRY(Entry());
    if (row >= 0 || !mEditable) {
        const char* text = row >= 0 ? mTexts.items[row] : "";
        BlockChanged();
        if (strcmp(gtk_entry_get_text(entry), text) != 0) gtk_entry_set_text(entry, text);
        UnblockChanged();
    }
    g_free(mShownText);
    mShownText = g_strdup(gtk_entry_get_text(entry));
    mList->Select(row);
}

void PopupMenuGTK::AddItem(const string& text, void* data)
{
    // The pane holds one reference on every object it stores, however it
    // came, so that letting a row go is balanced.
    Retain(data);
    // Only the new row goes to the list, so that filling a list row by row
    // costs in proportion to its rows, and a list the user has open stays
    // open.
    const bool first = !mTexts.count;
    mTexts.push_back(GtkText(text));
    mData.push_back(data);
    mList->Append(mTexts.items[mTexts.count - 1]);
    if (!mEditable) {
        // A pop-up menu given its first row shows it, as a new one does:
        // its starting choice, whether it never had rows or lost them all,
        // and no Change.
        if (first) ShowRow(0);
        return;
    }
    // A combo box whose text is the new row's, and no row's before it, is
    // now on that row.
    const long added = GetCount() - 1;
    if (GetPopupItem(added) == GetEditText() && Selection() == added) ReportMove(-1);
}

void PopupMenuGTK::AddSeparator()
{
    AddItem(string("-"), nullptr);
}

void PopupMenuGTK::InsertItem(long row, const string& text, void* data)
{
    const long before = Selection();
    Retain(data);
    // A position past the end (or below 0) is the end.
    const unsigned long at = row >= 0 && (unsigned long)row < mTexts.count ? (unsigned long)row : mTexts.count;
    mTexts.insert(GtkText(text), at);
    mData.insert(data, at);
    mList->Insert((long)at, mTexts.items[at]);
    // The selected index is selected again, whichever row now has it.
    SetSelection(before, true);
}

void PopupMenuGTK::ChangeItem(long row, const string& text)
{
    if (row < 0 || row >= GetCount()) return;
    const long before = Selection();
    g_free(mTexts.items[row]);
    mTexts.items[row] = GtkText(text);
    mList->Change(row, mTexts.items[row]);
    // The row shown stays shown by its place, with its new text.
    if (before >= 0) ShowRow(before);
    ReportMove(before);
}

void PopupMenuGTK::RemoveItem(long row)
{
    if (row < 0 || row >= GetCount()) return;
    const long before = Selection();
    DisposeItemData(row);
    g_free(mTexts.items[row]);
    mTexts.deleteIdx((unsigned long)row);
    mData.deleteIdx((unsigned long)row);
    mList->Remove(row);
    if (mShownRow == row)
        mShownRow = -1;
    else if (mShownRow > row)
        --mShownRow;
    // While the selected index (or none) is still a place in the rows, it
    // is selected again, whichever row now has it.
    if (GetCount() && before < GetCount()) {
        SetSelection(before, true);
        return;
    }
    // Otherwise the row shown stays shown where it moved to, and a pop-up
    // menu whose row went shows nothing.
    ShowRow(mShownRow);
    ReportMove(before);
}

void PopupMenuGTK::ResetContent()
{
    if (!mTexts.count) return;
    const long before = Selection();
    for (long row = 0; row < GetCount(); ++row) DisposeItemData(row);
    for (unsigned long row = 0; row < mTexts.count; ++row) g_free(mTexts.items[row]);
    mTexts.count = 0;
    mData.count = 0;
    mList->Clear();
    // A pop-up menu shows nothing; a combo box keeps its text.
    ShowRow(-1);
    ReportMove(before);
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
    const char* entry = gtk_entry_get_text(GTK_ENTRY(Entry()));
    // The row shown last, while the entry still holds what it held for it.
    if (mShownRow >= 0 && mShownRow < GetCount() && strcmp(entry, mShownText) == 0) return mShownRow;
    if (!mEditable) return -1;
    const string typed = Utf8(entry);
    for (long row = 0; row < GetCount(); ++row) {
        if (Utf8(mTexts.items[row]) == typed) return row;
    }
    return -1;
}

void PopupMenuGTK::SetSelection(long row, unsigned char notify)
{
    // No row (below 0) shows none; a row past the end leaves the selection
    // as it is.
    if (row < GetCount()) ShowRow(row);
    if (notify) Change();
}

long PopupMenuGTK::ChosenRow()
{
    return Selection();
}

void PopupMenuGTK::RowChosen(long row)
{
    if (row < 0 || row >= GetCount()) return;
    // Choosing the row selected again is no choice.
    const bool again = row == Selection();
    ShowRow(row);
    if (again || mChoiceReport) return;
    // GTK is in the middle of the press or key that chose the row, and its
    // list goes on using itself once this returns: the choice is reported
    // as soon as GTK is done with it, before the next event, so that a
    // Change that closes the window (or quits) takes down widgets GTK no
    // longer uses.
    SubPane* self = this;
    mChoiceReport = g_idle_add_full(G_PRIORITY_HIGH, ReportChoice, self, nullptr);
}

gboolean PopupMenuGTK::ReportChoice(gpointer data)
{
    PopupMenuGTK* pane = PaneOf(data);
    pane->mChoiceReport = 0;
    if (pane->mClosing) return FALSE;
    pane->Protect();
    pane->Change();
    pane->UnprotectCausesDeath();
    return FALSE;
}

void PopupMenuGTK::ChangedCallBack(GtkEditable*, gpointer data)
{
    PopupMenuGTK* pane = PaneOf(data);
    if (pane->Selection() == -1) return;
    pane->Protect();
    pane->Change();
    pane->UnprotectCausesDeath();
}

gboolean PopupMenuGTK::EntryKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    // The keys GtkCombo's entry takes: Alt+Down opens the list, Alt+Tab
    // completes, Up and Down (or Alt+P and Alt+N) choose the row before or
    // after the selected one.
    PopupMenuGTK* pane = PaneOf(data);
    const guint state = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = event->keyval;
    const bool alt = state == GDK_MOD1_MASK;
    if ((key == GDK_Down || key == GDK_KP_Down) && alt) {
        pane->mList->Open(0, event->time);
        return TRUE;
    }
    const long count = pane->GetCount();
    if (!count) return FALSE;
    if ((key == GDK_Tab || key == GDK_KP_Tab) && alt) {
        if (pane->mEditable) pane->Complete();
        return TRUE;
    }
    const bool up = ((key == GDK_Up || key == GDK_KP_Up) && !state) || ((key == 'p' || key == 'P') && alt);
    const bool down = ((key == GDK_Down || key == GDK_KP_Down) && !state) || ((key == 'n' || key == 'N') && alt);
    if (!up && !down) return FALSE;
    const long now = pane->Selection();
    const long row = now < 0 ? (up ? count - 1 : 0) : now + (up ? -1 : 1);
    if (row >= 0 && row < count) pane->RowChosen(row);
    return TRUE;
}

void PopupMenuGTK::EntryActivated(GtkEntry*, gpointer data)
{
    // Return in the entry opens the list, as in GtkCombo.
    PaneOf(data)->mList->Open(0, gtk_get_current_event_time());
}

void PopupMenuGTK::Complete()
{
    GtkEditable* editable = GTK_EDITABLE(Entry());
    gint position = gtk_editable_get_position(editable);
    gchar* typed = gtk_editable_get_chars(editable, 0, position);
    const size_t length = strlen(typed);
    // The longest beginning the rows that begin with the typed text share.
    const gchar* first = nullptr;
    size_t shared = 0;
    for (unsigned long row = 0; row < mTexts.count; ++row) {
        const gchar* text = mTexts.items[row];
        if (strncmp(text, typed, length) != 0) continue;
        if (!first) {
            first = text;
            shared = strlen(text);
            continue;
        }
        size_t same = length;
        while (same < shared && text[same] == first[same]) ++same;
        shared = same;
    }
    // Whole characters only.
    while (first && shared > length && (first[shared] & 0xC0) == 0x80) --shared;
    if (first && shared > length) {
        gtk_editable_insert_text(editable, first + length, (gint)(shared - length), &position);
        gtk_editable_set_position(editable, position);
    }
    g_free(typed);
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

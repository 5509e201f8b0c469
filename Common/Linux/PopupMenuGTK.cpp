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
    : PopupMenu(control, delegate, font, parent, id, bounds, editable), mShownRow(-1), mChoiceReport(0)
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

PopupMenuGTK::Shown PopupMenuGTK::Capture()
{
    return Shown{Selection(), GetEditText()};
}

void PopupMenuGTK::ShowAgain(const Shown& before)
{
    if (before.row >= 0 && before.row < GetCount()) {
        ShowRow(before.row);
    } else if (!mEditable && before.text.IsEmpty() && GetCount()) {
        // A pop-up menu that showed nothing shows the first row, as GTK
        // starts a list; a combo box keeps the text typed, or none.
        ShowRow(0);
    }
}

void PopupMenuGTK::ShowRow(long row)
{
    mShownRow = (int32_t)row;
    if (row < 0 || row >= GetCount()) return;
    const char* text = mTexts.items[row];
    GtkEntry* entry = GTK_ENTRY(Entry());
    BlockChanged();
    if (strcmp(gtk_entry_get_text(entry), text) != 0) gtk_entry_set_text(entry, text);
    UnblockChanged();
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
    if (first) ShowAgain(Shown{-1, GetEditText()});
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
    mList->Insert((long)at, mTexts.items[at]);
    ShowAgain(before);
    SetSelection(before.row, true);
}

void PopupMenuGTK::ChangeItem(long row, const string& text)
{
    if (row < 0 || row >= GetCount()) return;
    const Shown before = Capture();
    g_free(mTexts.items[row]);
    mTexts.items[row] = GtkText(text);
    mList->Change(row, mTexts.items[row]);
    ShowAgain(before);
}

void PopupMenuGTK::RemoveItem(long row)
{
    if (row < 0 || row >= GetCount()) return;
    const Shown before = Capture();
    DisposeItemData(row);
    g_free(mTexts.items[row]);
    mTexts.deleteIdx((unsigned long)row);
    mData.deleteIdx((unsigned long)row);
    mList->Remove(row);
    if (!mTexts.count) {
        mShownRow = -1;
        return;
    }
    ShowAgain(before);
    if (before.row < GetCount()) SetSelection(before.row, true);
}

void PopupMenuGTK::ResetContent()
{
    if (!mTexts.count) return;
    for (long row = 0; row < GetCount(); ++row) DisposeItemData(row);
    for (unsigned long row = 0; row < mTexts.count; ++row) g_free(mTexts.items[row]);
    mTexts.count = 0;
    mData.count = 0;
    mShownRow = -1;
    // The entry keeps its text.
    mList->Clear();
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
    // The row shown last, while the entry still shows its text.
    if (mShownRow >= 0 && mShownRow < GetCount() && GetPopupItem(mShownRow) == entry) return mShownRow;
    for (long row = 0; row < GetCount(); ++row) {
        if (Utf8(mTexts.items[row]) == entry) return row;
    }
    return -1;
}

void PopupMenuGTK::SetSelection(long row, unsigned char notify)
{
    // Selecting the row already selected changes nothing: the entry shows
    // the row's text either way.
    if (row >= 0 && row < GetCount()) ShowRow(row);
    if (notify) Change();
}

long PopupMenuGTK::ChosenRow()
{
    return Selection();
}

void PopupMenuGTK::RowChosen(long row)
{
    if (row < 0 || row >= GetCount()) return;
    // Choosing the row shown again is no choice.
    const bool again = row == mShownRow && GetEditText() == GetPopupItem(row);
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

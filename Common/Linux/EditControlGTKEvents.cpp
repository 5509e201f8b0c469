// The edit control on GTK: what the user does reaches the delegate. The
// text's "changed" signal reports every change; key and button releases
// report a moved selection; keys come first from the window's key handler
// (HandleKeyPress), before GTK gives them to the widget. And the clipboard
// operations.
#include "Common/Linux/EditControlGTK.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/kernel/RuntimeMain.h"

namespace {

EditControlGTK* PaneOf(gpointer data)
{
    return static_cast<EditControlGTK*>(static_cast<SubPane*>(data));
}

}  // namespace

void EditControlGTK::TextChangedCallBack(gpointer, gpointer data)
{
    EditControlGTK* pane = PaneOf(data);
    if (!pane->mEditDelegate) return;
    pane->Protect();
    pane->mEditDelegate->EditControlTextChange(pane);
    pane->UnprotectCausesDeath();
}

gboolean EditControlGTK::ButtonReleasedCallBack(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    EditControlGTK* pane = PaneOf(data);
    pane->Protect();
    pane->SelectionChanged();
    const bool gone = pane->UnprotectCausesDeath();
    if (!gone) GTKHelper::GenericButtonReleasedCallBack(widget, event, data);
    return FALSE;
}

gboolean EditControlGTK::KeyReleasedCallBack(GtkWidget*, GdkEventKey*, gpointer data)
{
    EditControlGTK* pane = PaneOf(data);
    pane->Protect();
    pane->SelectionChanged();
    pane->UnprotectCausesDeath();
    return FALSE;
}

void EditControlGTK::SelectionChanged()
{
    if (!mEditDelegate) return;
    const int start = GetSelStart();
    const int length = GetSelLength();
    if (start == mLastSelStart && length == mLastSelLength) return;
    mLastSelStart = start;
    mLastSelLength = length;
    // Stored first: a handler that moves the selection again is reported
    // by the next look, not compared against a stale one.
    Protect();
    mEditDelegate->EditControlEnableMenuOptions(this);
    if (!mClosing && mEditDelegate) mEditDelegate->EditControlSelChange(this);
    UnprotectCausesDeath();
}

void EditControlGTK::GainedFocus()
{
    if (mTextView && !GTK_WIDGET_HAS_FOCUS(mTextView)) gtk_widget_grab_focus(mTextView);
    if (mEditDelegate && !mClosing) mEditDelegate->EditControlGainedFocus(this);
    if (mClosing) return;
    // The selection the field shows on entry is no change.
    mLastSelStart = GetSelStart();
    mLastSelLength = GetSelLength();
}

void EditControlGTK::LostFocus()
{
    if (mEditDelegate && !mClosing) mEditDelegate->EditControlLostFocus(this);
}

bool EditControlGTK::HandleClick(int x, int y, int)
{
    if (!mEditDelegate) return false;
    if (!mEditDelegate->EditControlHandleMouseDown(this, x - mBounds.left, y - mBounds.top)) return false;
    CaptureMouse(this);
    return true;
}

void EditControlGTK::HandleMouseUp(int x, int y)
{
    if (mEditDelegate) mEditDelegate->EditControlHandleMouseUp(this, x - mBounds.left, y - mBounds.top);
}

bool EditControlGTK::HandleKeyPress(unsigned char key, unsigned char, short)
{
    mRunsStale = 1;
    if (mEditDelegate) {
        if (mEditDelegate->EditControlHandleKeyPress(this, key, 0, 0)) return true;
        if (mClosing) return true;
        SelectionChanged();
        if (mClosing) return true;
    }
    // A read-only field takes neither: the window's keys apply instead.
    if (IsReadOnly()) return false;
    if (key == 9 && mAcceptTabs) {
        EditClear();
        if (mBuffer) {
            gtk_text_buffer_insert_at_cursor(mBuffer, "\t", 1);
        } else {
            gint position = gtk_editable_get_position(GTK_EDITABLE(mWidget));
            gtk_editable_insert_text(GTK_EDITABLE(mWidget), "\t", 1, &position);
            gtk_editable_set_position(GTK_EDITABLE(mWidget), position);
        }
        return true;
    }
    if (key == 13 && mBuffer) {
        EditClear();
        gtk_text_buffer_insert_at_cursor(mBuffer, "\n", 1);
        ScrollToCursor();
        return true;
    }
    return false;
}

void EditControlGTK::EnableMenuOptions()
{
    if (mEditDelegate) mEditDelegate->EditControlEnableMenuOptions(this);
    SubPane::EnableMenuOptions();
}

bool EditControlGTK::HandleRuntimeMenuCommand(RunMenuItem* item)
{
    if (mEditDelegate && mEditDelegate->EditControlHandleRuntimeMenuCommand(this, item)) return true;
    return SubPane::HandleRuntimeMenuCommand(item);
}

// ---------------------------------------------------------------------------
// Clipboard and deletion. Cutting and pasting leave a read-only field as
// it is, as its entry or view would when the user tried; clearing deletes
// even there (the field's own code replaces selections through it).

void EditControlGTK::EditCut()
{
    mRunsStale = 1;
    if (mBuffer)
        gtk_text_buffer_cut_clipboard(mBuffer, GTKHelper::GetClipboard(), !IsReadOnly());
    else
        gtk_editable_cut_clipboard(GTK_EDITABLE(mWidget));
}

void EditControlGTK::EditCopy()
{
    if (mBuffer)
        gtk_text_buffer_copy_clipboard(mBuffer, GTKHelper::GetClipboard());
    else
        gtk_editable_copy_clipboard(GTK_EDITABLE(mWidget));
}

void EditControlGTK::EditPaste()
{
    mRunsStale = 1;
    if (mBuffer)
        gtk_text_buffer_paste_clipboard(mBuffer, GTKHelper::GetClipboard(), nullptr, !IsReadOnly());
    else
        gtk_editable_paste_clipboard(GTK_EDITABLE(mWidget));
}

void EditControlGTK::EditClear()
{
    mRunsStale = 1;
    if (mBuffer)
        gtk_text_buffer_delete_selection(mBuffer, FALSE, TRUE);
    else
        gtk_editable_delete_selection(GTK_EDITABLE(mWidget));
}

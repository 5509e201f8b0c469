// The edit control on GTK: reading and replacing the text, the selection,
// lines, points and scrolling, and the text as a file. Text enters the
// widget as valid UTF-8 (GtkUTF8) whatever its encoding; offsets are
// GTK's character offsets, and offsets past the text are its end.
#include "Common/Linux/EditControlGTK.h"

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/GTKText.h"
#include "Common/controls/FileTextBounds.h"
#include "Universal/FileIO/FileReplacement.h"
#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/TextEncodingConversion.h"

#include <memory>
#include <new>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// A buffer's text between two positions (hidden characters excluded),
// tagged UTF-8.
string BufferText(GtkTextBuffer* buffer, const GtkTextIter* start, const GtkTextIter* end)
{
    gchar* text = gtk_text_buffer_get_text(buffer, start, end, FALSE);
    string result = FromGtkText(text, text ? (long)strlen(text) : 0);
    g_free(text);
    return result;
}

string InEncoding(const string& utf8, unsigned long encoding)
{
    if (utf8.IsEmpty()) return utf8;
    return encoding == kEncodingUTF8 ? utf8 : ConvertEncoding(utf8, encoding);
}

}  // namespace

string EditControlGTK::GetText(unsigned long encoding)
{
    if (mBuffer) {
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(mBuffer, &start, &end);
        return InEncoding(BufferText(mBuffer, &start, &end), encoding);
    }
    const gchar* text = gtk_entry_get_text(GTK_ENTRY(mWidget));
    return InEncoding(FromGtkText(text, (long)strlen(text)), encoding);
}

string EditControlGTK::GetSelText(unsigned long encoding)
{
    if (mBuffer) {
        GtkTextIter start, end;
        if (!gtk_text_buffer_get_selection_bounds(mBuffer, &start, &end)) return string();
        return InEncoding(BufferText(mBuffer, &start, &end), encoding);
    }
    gint start = 0, end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(mWidget), &start, &end)) return string();
    gchar* text = gtk_editable_get_chars(GTK_EDITABLE(mWidget), start, end);
    string result = FromGtkText(text, (long)strlen(text));
    g_free(text);
    return InEncoding(result, encoding);
}

void EditControlGTK::SetText(string text)
{
    mRunsStale = 1;
    const string utf8 = GtkUTF8(text);
    if (mBuffer) {
        // The buffer reports the deletion of the old text and the insertion
        // of the new one: the delegate hears of one change, as from an
        // entry.
        SubPane* self = this;
        g_signal_handlers_block_by_func(mBuffer, (gpointer)TextChangedCallBack, self);
        gtk_text_buffer_set_text(mBuffer, utf8.CString(), (gint)utf8.Length());
        g_signal_handlers_unblock_by_func(mBuffer, (gpointer)TextChangedCallBack, self);
        TextChangedCallBack(mBuffer, self);
    } else {
        gtk_entry_set_text(GTK_ENTRY(mWidget), utf8.CString());
    }
}

void EditControlGTK::SetSelText(string text)
{
    mRunsStale = 1;
    EditClear();
    const string utf8 = GtkUTF8(text);
    if (mBuffer) {
        gtk_text_buffer_insert_at_cursor(mBuffer, utf8.CString(), (gint)utf8.Length());
        ScrollToCursor();
        return;
    }
    gint position = gtk_editable_get_position(GTK_EDITABLE(mWidget));
    gtk_editable_insert_text(GTK_EDITABLE(mWidget), utf8.CString(), (gint)utf8.Length(), &position);
}

// ---------------------------------------------------------------------------
// Selection

int EditControlGTK::GetSelStart()
{
    if (mBuffer) {
        GtkTextIter start, end;
        gtk_text_buffer_get_selection_bounds(mBuffer, &start, &end);
        return gtk_text_iter_get_offset(&start);
    }
    gint start = 0, end = 0;
    if (gtk_editable_get_selection_bounds(GTK_EDITABLE(mWidget), &start, &end)) return start;
    return gtk_editable_get_position(GTK_EDITABLE(mWidget));
}

int EditControlGTK::GetSelEnd()
{
    if (mBuffer) {
        GtkTextIter start, end;
        gtk_text_buffer_get_selection_bounds(mBuffer, &start, &end);
        return gtk_text_iter_get_offset(&end);
    }
    gint start = 0, end = 0;
    if (gtk_editable_get_selection_bounds(GTK_EDITABLE(mWidget), &start, &end)) return end;
    return 0;
}

int EditControlGTK::GetSelLength()
{
    if (mBuffer) {
        GtkTextIter start, end;
        if (!gtk_text_buffer_get_selection_bounds(mBuffer, &start, &end)) return 0;
        return gtk_text_iter_get_offset(&end) - gtk_text_iter_get_offset(&start);
    }
    gint start = 0, end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(mWidget), &start, &end)) return 0;
    return end - start;
}

bool EditControlGTK::HasSelection()
{
    if (mBuffer) return gtk_text_buffer_get_selection_bounds(mBuffer, nullptr, nullptr);
    return gtk_editable_get_selection_bounds(GTK_EDITABLE(mWidget), nullptr, nullptr);
}

void EditControlGTK::SetSelection(int start, int end)
{
    if (mBuffer) {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &at, start);
        gtk_text_buffer_move_mark_by_name(mBuffer, "insert", &at);
        gtk_text_buffer_get_iter_at_offset(mBuffer, &at, end);
        gtk_text_buffer_move_mark_by_name(mBuffer, "selection_bound", &at);
        return;
    }
    gtk_editable_select_region(GTK_EDITABLE(mWidget), start, end);
}

void EditControlGTK::SetSelStart(int start)
{
    if (mBuffer) {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &at, start);
        gtk_text_buffer_place_cursor(mBuffer, &at);
        return;
    }
    gtk_editable_set_position(GTK_EDITABLE(mWidget), start);
}

void EditControlGTK::SetSelLength(int length)
{
    const int start = GetSelStart();
    SetSelection(start, start + length);
}

// ---------------------------------------------------------------------------
// Lines, points and scrolling

int EditControlGTK::LineNumAtCharPos(int position)
{
    if (!mBuffer) return 0;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(mBuffer, &at, position);
    return gtk_text_iter_get_line(&at);
}

int EditControlGTK::CharPosAtLineNum(int line)
{
    if (!mBuffer) return 1;
    if (line < 0) line = 0;
    if (line + 1 > gtk_text_buffer_get_line_count(mBuffer)) return gtk_text_buffer_get_char_count(mBuffer) + 1;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_line(mBuffer, &at, line);
    return gtk_text_iter_get_offset(&at) + 1;
}

int EditControlGTK::CharPosAtXY(int x, int y)
{
    if (!mTextView) return 1;
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(mTextView), &visible);
    GtkTextIter at;
    gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(mTextView), &at, x + visible.x, y + visible.y);
    return gtk_text_iter_get_offset(&at);
}

int EditControlGTK::InsertionPosAtXY(int x, int y)
{
    return CharPosAtXY(x, y);
}

int EditControlGTK::GetScrollRow()
{
    if (!mTextView) return 0;
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(mTextView), &visible);
    GtkTextIter at;
    gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(mTextView), &at, visible.y, nullptr);
    return gtk_text_iter_get_line(&at);
}

void EditControlGTK::SetScrollRow(int row)
{
    if (!mTextView) return;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_line(mBuffer, &at, row < 0 ? 0 : row);
    // A mark, not the position: the view scrolls to it once the lines
    // before it have been measured.
    GtkTextMark* mark = gtk_text_buffer_get_mark(mBuffer, "qz-scroll-row");
    if (mark)
        gtk_text_buffer_move_mark(mBuffer, mark, &at);
    else
        mark = gtk_text_buffer_create_mark(mBuffer, "qz-scroll-row", &at, TRUE);
    gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(mTextView), mark, 0, TRUE, 0, 0);
}

int EditControlGTK::GetScrollPosX()
{
    if (!mTextView) return 0;
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(mWidget));
    return h ? (int)gtk_adjustment_get_value(h) : 0;
}

void EditControlGTK::SetScrollPosX(int x)
{
    if (!mTextView) return;
    if (GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(mWidget)))
        gtk_adjustment_set_value(h, x);
}

void EditControlGTK::ScrollToCursor()
{
    if (mTextView) gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(mTextView), gtk_text_buffer_get_insert(mBuffer));
}

// ---------------------------------------------------------------------------
// Files: the bytes as they are (UTF-8 text, nothing else), no styles,
// within the bounds of FileTextBounds.h. A file refused or not saved
// leaves the field, or the file, as it was and says why in the item's
// LastErrorCode.

bool EditControlGTK::loadFromFile(FolderItemImpUnix* item)
{
    if (!item) return false;
    // Only a regular file is loaded: the open of a FIFO would wait for a
    // writer.
    struct stat status;
    if (stat(item->GetAbsolutePath().CString(), &status) == 0 && !S_ISREG(status.st_mode)) {
        item->MapError(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    // The open says why it failed.
    std::unique_ptr<RandomAccessMechanism> stream(item->OpenFile(true, false));
    if (!stream) return false;
    // The length of a file past 2 GiB less a byte reads -1.
    const int length = stream->GetLength();
    if (length < 0 || length > kMostFileTextBytes) {
        item->MapError(EFBIG);
        return false;
    }
    string utf8;
    {
        std::unique_ptr<char[]> bytes(new (std::nothrow) char[length + 1]);
        if (!bytes) {
            item->MapError(ENOMEM);
            return false;
        }
        int read = 0;
        if (!stream->ReadData(bytes.get(), length, &read) || read != length) {
            item->MapError(stream->lastError ? stream->lastError : EIO);
            return false;
        }
        stream.reset();
        // The widgets hold UTF-8 and nothing else (no NUL either): bytes
        // that are none (Latin-1, UTF-16, a program's bytes) would become
        // U+FFFD there, and a save, even unedited, would write that over
        // the file. So such a file is refused, not converted.
        if (!g_utf8_validate(bytes.get(), length, nullptr)) {
            item->MapError(EILSEQ);
            return false;
        }
        utf8 = StringFromBytes(bytes.get(), length, kEncodingUTF8);
    }
    // The text is held to the bounds before the widget takes it: a
    // single-line field's entry would keep only its first 65,534 bytes.
    if (const int error = FileTextBoundsError((size_t)utf8.Length(), MeasureFileText(utf8.CString(), (size_t)utf8.Length()),
                                              mBuffer == nullptr)) {
        item->MapError(error);
        return false;
    }
    SetText(utf8);
    return true;
}

bool EditControlGTK::saveToFile(FolderItemImpUnix* item)
{
    if (!item) return false;
    const string text = GetText(kEncodingUTF8);
    if (const int error = ReplaceFileBytes(item->GetAbsolutePath().CString(), text.CString(), (size_t)text.Length())) {
        item->MapError(error);
        return false;
    }
    return true;
}

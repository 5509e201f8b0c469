// The vertical scroll bar of a text view, shown before a long text is
// measured.
//
// A GtkScrolledWindow whose vertical bar comes when needed shows it once the
// view has measured more lines than it has room for. The view is then
// narrower, and GtkTextView marks every line to be measured again and, in
// the same turn of the main loop, measures the lines on screen again and
// draws them: twice the work of a screenful in one go, which in a field that
// does not wrap lays every line on screen out whole twice. A text of more
// lines than the view has rows needs the bar whatever its lines hold: the
// bar is then shown at once, before the view measures the text, so that its
// width stays as it is. When the text has no more lines than rows again,
// GTK decides once more (a short text is measured again at no great cost).
#pragma once

#include <gtk/gtk.h>

class LongTextScrollBar {
public:
    // Follows the text of `view`, the child of `scrolled`, from now until
    // this goes; the bar's policy must be GTK_POLICY_AUTOMATIC.
    LongTextScrollBar(GtkScrolledWindow* scrolled, GtkTextView* view);
    ~LongTextScrollBar();
    LongTextScrollBar(const LongTextScrollBar&) = delete;
    LongTextScrollBar& operator=(const LongTextScrollBar&) = delete;

private:
    // The rows of the view's font that the scrolled window's height holds.
    int Rows();
    // Shows the bar when the text has more lines than rows, lets GTK decide
    // when it has no more.
    void Fit();
    static void OnChanged(GtkTextBuffer* buffer, gpointer bar);
    static void OnStyleSet(GtkWidget* view, GtkStyle* previous, gpointer bar);

    GtkScrolledWindow* mScrolled;  // referenced
    GtkTextView* mView;            // referenced
    GtkTextBuffer* mBuffer;        // the view's, referenced
    gulong mChanged;
    gulong mStyleSet;
    // The height of a row of the view's font in pixels; 0 until known.
    int mRowHeight;
};

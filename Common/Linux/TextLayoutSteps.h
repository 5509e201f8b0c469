// A text view's lines measured in small steps between events.
//
// GtkTextView measures (lays out) the lines of its text in the background,
// in idle steps that each cover 2000 pixels of lines, and Pango lays out a
// whole line (a paragraph) at once. In a field that does not wrap, each
// line is one row high, so one of GTK's steps lays out about a hundred
// lines, however long, and holds the main loop for as long as that takes:
// seconds for a file of long lines. These steps run just before GTK's, one
// line at a time, and end once they have laid out kTextLayoutStepBytes of
// text, each line counting kTextLayoutLineBytes more for what laying out
// any line costs (a short line costs Pango about as much as a hundred
// bytes more of a long one, and a step of 16 KiB of short lines, over five
// hundred of them, held the loop a quarter of a second and more where
// programs run emulated), or once the lines they laid out are as high as
// GTK's own step (in a field that wraps, a long line is many rows high, and
// 16 KiB of lines of 2 KiB held the loop twice as long as GTK's step of
// the same lines), so that GTK's own step finds every line measured and
// the loop answers between two of them, never later than GTK's steps would
// let it. How long a single line may be is bounded where text comes in
// (FileTextBounds.h).
#pragma once

#include <gtk/gtk.h>
#include <stddef.h>

// The layout of a text view (gtk/gtktextlayout.h), used in the .cpp only.
typedef struct _GtkTextLayout GtkTextLayout;

// A step lays out lines until their cost reaches kTextLayoutStepBytes (so
// at most that and one line more), a line costing its bytes and
// kTextLayoutLineBytes, and more for a long run it cannot wrap in, or until
// they are kTextLayoutStepPixels high, as many as GTK's own step measures;
// it always lays out one line at least.
const size_t kTextLayoutStepBytes = 16 << 10;
const size_t kTextLayoutLineBytes = 256;
const int kTextLayoutStepPixels = 2000;
// A line with a long run of bytes it has no place to wrap in costs the
// square of the run over this more: Pango searches each row of such a run
// from the run's start again, so that a run of 2 KiB costs about what 6 KiB
// of words do.
const size_t kTextLayoutRunScale = 1024;

// The longest run of the UTF-8 text's bytes with no place to wrap. A run
// ends at a space or a tab, where the view wraps words, at a line end, and
// at a character of three or four bytes, not counted: the scripts written
// without spaces, such as Chinese and Japanese, which the view wraps
// between any two characters, are among those, and never make a run
// (U+2029, a line end, is one too).
size_t LongestUnbrokenRun(const char* utf8, size_t length);

// What laying out the line that starts at `start` costs, as above.
size_t TextLayoutLineCost(const GtkTextIter& start);

class TextLayoutSteps {
public:
    // Measures the view's lines in steps whenever its layout has lines to
    // measure, from now until this goes.
    explicit TextLayoutSteps(GtkTextView* view);
    ~TextLayoutSteps();
    TextLayoutSteps(const TextLayoutSteps&) = delete;
    TextLayoutSteps& operator=(const TextLayoutSteps&) = delete;

private:
    static void OnInvalidated(GtkTextLayout* layout, gpointer steps);
    static void OnChanged(GtkTextLayout* layout, gint y, gint oldHeight, gint newHeight, gpointer steps);
    static gboolean Step(gpointer steps);

    GtkTextView* mView;  // referenced
    GtkTextLayout* mLayout;  // the view's, referenced
    gulong mInvalidated;
    guint mIdle;
    // The cost and the height of the lines laid out in the step under way;
    // lines laid out.
    size_t mStepCost;
    int mStepHeight;
    unsigned long mLinesMeasured;
};

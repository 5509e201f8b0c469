#include "Common/Linux/TextLayoutSteps.h"

// The layout's own interface: GTK 2 installs it for uses like this one.
#define GTK_TEXT_USE_INTERNAL_UNSUPPORTED_API
#include <gtk/gtktextlayout.h>
#include <string.h>

namespace {

GtkTextLayout* LayoutOf(GtkTextView* view)
{
    return view->layout;
}

}  // namespace

TextLayoutSteps::TextLayoutSteps(GtkTextView* view)
    : mView(GTK_TEXT_VIEW(g_object_ref(view))), mLayout(nullptr), mInvalidated(0), mIdle(0), mStepCost(0), mStepHeight(0), mLinesMeasured(0)
{
    // Asking where the start of the text lies makes the view build its
    // layout, which lives as long as the view.
    GtkTextIter start;
    GdkRectangle place;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(view), &start);
    gtk_text_view_get_iter_location(view, &start, &place);
    // Held: the view lets go of its layout when it is destroyed, before
    // this goes.
    mLayout = LayoutOf(view);
    if (mLayout) {
        g_object_ref(mLayout);
        mInvalidated = g_signal_connect(mLayout, "invalidated", G_CALLBACK(OnInvalidated), this);
    }
}

TextLayoutSteps::~TextLayoutSteps()
{
    if (mIdle) g_source_remove(mIdle);
    if (mLayout) {
        g_signal_handler_disconnect(mLayout, mInvalidated);
        g_object_unref(mLayout);
    }
    g_object_unref(mView);
}

size_t LongestUnbrokenRun(const char* utf8, size_t length)
{
    size_t run = 0, longest = 0;
    bool inWide = false;  // within a character of three or four bytes
    for (size_t at = 0; at < length; ++at) {
        const unsigned char byte = (unsigned char)utf8[at];
        if (byte >= 0x80 && byte < 0xC0 && inWide) continue;
        inWide = byte >= 0xE0;
        if (inWide || byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r')
            run = 0;
        else if (++run > longest)
            longest = run;
    }
    return longest;
}

size_t TextLayoutLineCost(const GtkTextIter& start)
{
    GtkTextIter end = start;
    if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
    gchar* text = gtk_text_iter_get_slice(&start, &end);
    const size_t bytes = strlen(text), run = LongestUnbrokenRun(text, bytes);
    g_free(text);
    return bytes + kTextLayoutLineBytes + run * run / kTextLayoutRunScale;
}

void TextLayoutSteps::OnInvalidated(GtkTextLayout*, gpointer data)
{
    TextLayoutSteps* steps = static_cast<TextLayoutSteps*>(data);
    // Ahead of GTK's own step, which the view adds for the same change.
    if (!steps->mIdle)
        steps->mIdle = gdk_threads_add_idle_full(GTK_TEXT_VIEW_PRIORITY_VALIDATE - 1, Step, steps, nullptr);
}

void TextLayoutSteps::OnChanged(GtkTextLayout* layout, gint y, gint, gint newHeight, gpointer data)
{
    // One line was measured (the step asks for one pixel of lines): the
    // line at the top of the range that changed.
    GtkTextIter line;
    gint top = 0;
    gtk_text_layout_get_line_at_y(layout, &line, y, &top);
    TextLayoutSteps* steps = static_cast<TextLayoutSteps*>(data);
    steps->mStepCost += TextLayoutLineCost(line);
    steps->mStepHeight += newHeight;
    ++steps->mLinesMeasured;
}

gboolean TextLayoutSteps::Step(gpointer data)
{
    TextLayoutSteps* steps = static_cast<TextLayoutSteps*>(data);
    GtkTextLayout* layout = LayoutOf(steps->mView);
    if (!layout || layout != steps->mLayout || gtk_text_layout_is_valid(layout)) {
        steps->mIdle = 0;
        return FALSE;
    }
    steps->mStepCost = 0;
    steps->mStepHeight = 0;
    const gulong changed = g_signal_connect(layout, "changed", G_CALLBACK(OnChanged), steps);
    bool measuredOne;
    do {
        const unsigned long before = steps->mLinesMeasured;
        gtk_text_layout_validate(layout, 1);
        measuredOne = steps->mLinesMeasured != before;
    } while (measuredOne && steps->mStepCost < kTextLayoutStepBytes && steps->mStepHeight < kTextLayoutStepPixels &&
             !gtk_text_layout_is_valid(layout));
    g_signal_handler_disconnect(layout, changed);
    // Done, or nothing more to measure this way: GTK's own step has the
    // rest (this one, ahead of it, would otherwise keep it from running).
    if (!measuredOne || gtk_text_layout_is_valid(layout)) {
        steps->mIdle = 0;
        return FALSE;
    }
    return TRUE;
}

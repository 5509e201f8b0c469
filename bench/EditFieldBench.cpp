// Times a styled multi-line edit field against the same GtkTextBuffer
// calls made straight on a text view: appending lines at the end (cursor
// to the end, the selection cleared, the line inserted at the cursor, the
// cursor scrolled into view) and then one colour run per line (the tag of
// the colour found or made, the other colours taken off the range, the
// tag applied). Each round starts from a new, empty field in a shown
// window. After each timing, untimed, the text and colours each buffer
// holds are read back; both sides' must be the same before a ratio is
// printed. Prints the time of each side and the ratios; the best of six
// rounds each, taken in turns. Needs an X display.
//
//   editfield_bench [lines]     (default 10000)
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "BestOfRounds.h"
#include "GtkBench.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/EditControlGTK.h"
#include "Common/controls/EditControl.h"
#include "Common/framework/Window.h"

namespace {

const unsigned long kColours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808000,
                                   0x008080, 0x800080, 0x404040, 0xC06000};
const long kRunStart = 5, kRunLength = 5;

// The tag name the field gives a colour: four hex digits per 16-bit channel.
void ColourName(unsigned long colour, char (&name)[32])
{
    snprintf(name, sizeof name, "foregroundColor%04lX%04lX%04lX", ((colour >> 16) & 0xFF) * 257,
             ((colour >> 8) & 0xFF) * 257, (colour & 0xFF) * 257);
}

// What a buffer holds: its text, then every place where the colours
// change with the colours from there on.
std::string Contents(GtkTextBuffer* buffer)
{
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    std::string contents = text;
    g_free(text);
    GtkTextIter at = start;
    do {
        char place[32];
        snprintf(place, sizeof place, "\n@%d:", gtk_text_iter_get_offset(&at));
        contents += place;
        GSList* tags = gtk_text_iter_get_tags(&at);
        for (GSList* t = tags; t; t = t->next) {
            gboolean set = FALSE;
            GdkColor* colour = nullptr;
            g_object_get(t->data, "foreground-set", &set, "foreground-gdk", &colour, nullptr);
            if (set && colour) {
                char name[32];
                snprintf(name, sizeof name, " %04X%04X%04X", colour->red, colour->green, colour->blue);
                contents += name;
            }
            if (colour) gdk_color_free(colour);
        }
        g_slist_free(tags);
    } while (gtk_text_iter_forward_to_tag_toggle(&at, nullptr));
    return contents;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!StartGtk("editfield_bench", &argc, &argv)) return 1;
    const long lines = argc > 1 ? atol(argv[1]) : 10000;
    const QZ::Rect bounds = {10, 10, 410, 510};
    Window* window = new Window(string("edit field bench"), QZ::Rect{100, 100, 520, 620}, Window::kDocumentWindow, true);
    window->AboutToYield();
    Settle();
    const FontStructure font("System", 12);

    // Every line has the same length, so run k starts at k * length + 5.
    char text[64];
    snprintf(text, sizeof text, "Line %06ld of the edit field bench\n", 0L);
    const long lineLength = (long)strlen(text);
    string* texts = new string[lines];
    for (long i = 0; i < lines; ++i) {
        snprintf(text, sizeof text, "Line %06ld of the edit field bench\n", i);
        texts[i] = StringFromBytes(text, lineLength, kEncodingUTF8);
    }

    EditControl* ours = nullptr;
    GtkWidget* scrolled = nullptr;
    GtkTextView* view = nullptr;
    GtkTextBuffer* buffer = nullptr;
    auto makeOurs = [&] {
        ours = newMultiLineStyledEditControl(nullptr, window, 0, bounds, true, font, true, true);
    };
    auto makeStraight = [&] {
        scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        view = GTK_TEXT_VIEW(gtk_text_view_new());
        buffer = gtk_text_view_get_buffer(view);
        gtk_container_add(GTK_CONTAINER(scrolled), GTK_WIDGET(view));
        gtk_fixed_put(GTK_FIXED(window->mWidget), scrolled, bounds.left, bounds.top);
        gtk_widget_set_size_request(scrolled, bounds.right - bounds.left, bounds.bottom - bounds.top);
        gtk_widget_show_all(scrolled);
    };
    auto appendOurs = [&] {
        for (long i = 0; i < lines; ++i) {
            ours->SetSelStart(0x7FFFFFFF);
            ours->SetSelText(texts[i]);
        }
    };
    auto appendStraight = [&] {
        for (long i = 0; i < lines; ++i) {
            GtkTextIter end;
            gtk_text_buffer_get_end_iter(buffer, &end);
            gtk_text_buffer_place_cursor(buffer, &end);
            gtk_text_buffer_delete_selection(buffer, FALSE, TRUE);
            const string& line = texts[i];
            gtk_text_buffer_insert_at_cursor(buffer, line.CString(), (gint)line.Length());
            gtk_text_view_scroll_mark_onscreen(view, gtk_text_buffer_get_insert(buffer));
        }
    };
    auto styleOurs = [&] {
        for (long i = 0; i < lines; ++i) ours->SetColorRange(i * lineLength + kRunStart, kRunLength, kColours[i & 7]);
    };
    auto styleStraight = [&] {
        GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
        GtkTextTag* made[8] = {};
        for (long i = 0; i < lines; ++i) {
            char name[32];
            ColourName(kColours[i & 7], name);
            GtkTextTag* tag = gtk_text_tag_table_lookup(table, name);
            GtkTextIter start, end;
            gtk_text_buffer_get_iter_at_offset(buffer, &start, (gint)(i * lineLength + kRunStart));
            gtk_text_buffer_get_iter_at_offset(buffer, &end, (gint)(i * lineLength + kRunStart + kRunLength));
            for (GtkTextTag* other : made)
                if (other) gtk_text_buffer_remove_tag(buffer, other, &start, &end);
            if (!tag) {
                GdkColor colour = {0, (guint16)(((kColours[i & 7] >> 16) & 0xFF) * 257),
                                   (guint16)(((kColours[i & 7] >> 8) & 0xFF) * 257),
                                   (guint16)((kColours[i & 7] & 0xFF) * 257)};
                tag = made[i & 7] = gtk_text_buffer_create_tag(buffer, name, "foreground-gdk", &colour, nullptr);
            }
            gtk_text_buffer_apply_tag(buffer, tag, &start, &end);
        }
    };
    auto dropOurs = [&] {
        ours->Close();
        ours = nullptr;
    };
    auto dropStraight = [&] {
        gtk_widget_destroy(scrolled);
        scrolled = nullptr;
    };

    // Each timing starts from a new field; the old ones go first.
    auto fresh = [&](int side) {
        if (ours) dropOurs();
        if (scrolled) dropStraight();
        Settle();
        if (side == 0)
            makeOurs();
        else
            makeStraight();
    };
    // Each side's buffer as its last round left it; both must agree.
    std::string produced[2];
    auto keep = [&](int side) {
        produced[side] = Contents(side == 0 ? static_cast<EditControlGTK*>(ours)->mBuffer : buffer);
    };
    auto report = [&](const char* what, double mine, double straight) {
        const bool same = produced[0] == produced[1];
        if (same)
            printf("%ld %s %8.1f ms, GtkTextBuffer straight %8.1f ms, ratio %.2f\n", lines, what, mine * 1e3,
                   straight * 1e3, mine / straight);
        else
            printf("%ld %s %8.1f ms, GtkTextBuffer straight %8.1f ms, the buffers differ: no ratio\n", lines, what,
                   mine * 1e3, straight * 1e3);
        return same;
    };
    double ourAppend, straightAppend, ourStyle, straightStyle;
    BestOfRoundsThen(fresh, Settle, appendOurs, appendStraight, keep, &ourAppend, &straightAppend);
    const bool appended = report("lines appended:", ourAppend, straightAppend);
    // Styling: the field is filled before the clock starts.
    BestOfRoundsThen(
        [&](int side) {
            fresh(side);
            if (side == 0)
                appendOurs();
            else
                appendStraight();
        },
        Settle, styleOurs, styleStraight, keep, &ourStyle, &straightStyle);
    const bool styled = report("colour runs:   ", ourStyle, straightStyle);
    delete[] texts;
    return appended && styled ? 0 : 1;
}

// Another program that the user drags text from, as from any GTK program:
//
//     dragsource TEXT TARGETS [TARGETS...] [--text TEXT TARGETS...]...
//
// shows the window "Drag source" at (700, 100) of the screen, with one
// square of 100 x 100 pixels side by side for each TARGETS argument (a
// comma-separated list of selection targets, offered in that order). A
// drag from square N offers the TEXT before its TARGETS under those
// targets and hands it over as GTK hands text over
// (gtk_selection_data_set_text: UTF-8 for UTF8_STRING and
// "text/plain;charset=utf-8", Latin-1 for STRING, ASCII with \uXXXX
// escapes for "text/plain"); under a target that is not text, such as
// "text/uri-list", its bytes as they are. What happens is printed, a line
// each:
//   ready                   the window is on screen;
//   begun N                 the drag from square N started;
//   accepted N / refused N  the window under the pointer takes the drag
//                           or not (each change);
//   asked N TARGET          the drop asked for the text as TARGET;
//   ended N                 the drag is over.
// The program ends when its standard input closes.
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

#include "MainUntilInputCloses.h"

namespace {

struct Square {
    int number;
    const char* text;
    GdkDragContext* context;  // while a drag from it runs
    int accepted;             // -1 not yet said, else 0 or 1
};

void Say(const char* format, int number, const char* extra = nullptr)
{
    printf(format, number, extra);
    fflush(stdout);
}

// Whether the window under the pointer takes the drag, as its answers to
// the drag's moves say; printed when it changes.
gboolean WatchAnswer(gpointer data)
{
    Square* square = static_cast<Square*>(data);
    if (!square->context) return FALSE;
    if (square->context->dest_window) {
        const int accepted = square->context->action != 0;
        if (accepted != square->accepted) Say(accepted ? "accepted %d\n" : "refused %d\n", square->number);
        square->accepted = accepted;
    }
    return TRUE;
}

void Begun(GtkWidget*, GdkDragContext* context, gpointer data)
{
    Square* square = static_cast<Square*>(data);
    square->context = context;
    square->accepted = -1;
    g_timeout_add(20, WatchAnswer, square);
    Say("begun %d\n", square->number);
}

void Ended(GtkWidget*, GdkDragContext*, gpointer data)
{
    Square* square = static_cast<Square*>(data);
    WatchAnswer(square);
    square->context = nullptr;
    Say("ended %d\n", square->number);
}

void GiveText(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data)
{
    gchar* target = gdk_atom_name(selection->target);
    Say("asked %d %s\n", static_cast<Square*>(data)->number, target);
    g_free(target);
    const char* text = static_cast<Square*>(data)->text;
    if (!gtk_selection_data_set_text(selection, text, -1))
        gtk_selection_data_set(selection, selection->target, 8, reinterpret_cast<const guchar*>(text),
                               (gint)strlen(text));
}

GtkWidget* NewSquare(int number, const char* text, const char* targets)
{
    GtkWidget* box = gtk_event_box_new();
    gtk_widget_set_size_request(box, 100, 100);
    gchar label[16];
    g_snprintf(label, sizeof label, "%d", number);
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new(label));
    gchar** names = g_strsplit(targets, ",", -1);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    for (gchar** name = names; *name; ++name) gtk_target_list_add(list, gdk_atom_intern(*name, FALSE), 0, 0);
    g_strfreev(names);
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_set_target_list(box, list);
    gtk_target_list_unref(list);
    Square* square = new Square{number, text, nullptr, -1};
    g_signal_connect(box, "drag-begin", G_CALLBACK(Begun), square);
    g_signal_connect(box, "drag-end", G_CALLBACK(Ended), square);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(GiveText), square);
    return box;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv) || argc < 3) {
        fprintf(stderr, "usage: dragsource TEXT TARGETS [TARGETS...] [--text TEXT TARGETS...]... (with a display)\n");
        return 2;
    }
    const char* text = argv[1];
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drag source");
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), row);
    int squares = 0;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--text") == 0 && i + 1 < argc) {
            text = argv[++i];
            continue;
        }
        ++squares;
        gtk_box_pack_start(GTK_BOX(row), NewSquare(squares, text, argv[i]), FALSE, FALSE, 0);
    }
    gtk_window_move(GTK_WINDOW(window), 700, 100);
    gtk_widget_show_all(window);
    while (!GTK_WIDGET_MAPPED(window)) gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
    printf("ready\n");
    fflush(stdout);
    RunMainUntilInputCloses();
    return 0;
}

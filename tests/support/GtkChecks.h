// GUI checks in a child process of their own (see ChildChecks.h) that
// starts GTK first; without a display the child exits with status 3.
#pragma once

#include "support/ChildChecks.h"

#include "Common/framework/MessageDialog.h"

#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

template <class Checks>
[[noreturn]] void RunGtkChecksInChild(Checks checks)
{
    RunChecksInChild([&] {
        if (!gtk_init_check(nullptr, nullptr)) {
            fputs("no display\n", stderr);
            exit(3);
        }
        checks();
    });
}

// The runtime's message dialog on screen (the last visible toplevel window
// named "MessageDialog"), or null.
inline GtkWidget* FindVisibleMessageDialog()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* window = GTK_WIDGET(w->data);
        if (strcmp(gtk_widget_get_name(window), "MessageDialog") == 0 && gtk_widget_get_visible(window))
            found = window;
    }
    g_list_free(windows);
    return found;
}

// The dialog record a message dialog window shows (see above).
inline MessageDialog* ShownMessageDialog(GtkWidget* window)
{
    return static_cast<MessageDialog*>(g_object_get_data(G_OBJECT(window), "qz-message-dialog"));
}

// The GtkFixed of a runtime window, in which its control widgets sit (the
// last child of the window's box).
inline GtkWidget* WindowFixed(GtkWidget* window)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window))));
    GtkWidget* fixed = GTK_WIDGET(g_list_last(children)->data);
    g_list_free(children);
    return fixed;
}

// The widget named `name` among a runtime window's controls, or null.
inline GtkWidget* FindControlWidget(GtkWidget* window, const char* name)
{
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(WindowFixed(window)));
    for (GList* c = children; c; c = c->next)
        if (strcmp(gtk_widget_get_name(GTK_WIDGET(c->data)), name) == 0) found = GTK_WIDGET(c->data);
    g_list_free(children);
    return found;
}

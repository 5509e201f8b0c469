// GUI checks in a child process of their own (see ChildChecks.h) that
// starts GTK first; without a display the child exits with status 3.
#pragma once

#include "support/ChildChecks.h"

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

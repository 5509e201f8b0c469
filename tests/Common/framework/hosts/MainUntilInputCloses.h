// The other programs the tests start run until the test closes their
// standard input (or ends).
#pragma once

#include <gtk/gtk.h>
#include <stdio.h>

namespace {

gboolean QuitOnceInputCloses(GIOChannel*, GIOCondition, gpointer)
{
    char buffer[256];
    if (fgets(buffer, sizeof buffer, stdin)) return TRUE;
    gtk_main_quit();
    return FALSE;
}

// Runs GTK's main loop until standard input closes.
inline void RunMainUntilInputCloses()
{
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, (GIOCondition)(G_IO_IN | G_IO_HUP), QuitOnceInputCloses, nullptr);
    gtk_main();
}

}  // namespace

// What the benchmarks that run under X share: starting GTK as the runtime
// does, and waiting until the X server and GTK have done what was asked.
#pragma once

#include <gtk/gtk.h>
#include <stdio.h>

#include "Common/Linux/GTKHelper.h"

// Starts GTK and the runtime's use of it; false, said on standard error
// under the benchmark's `name`, when there is no X display.
inline bool StartGtk(const char* name, int* argc, char*** argv)
{
    if (!gtk_init_check(argc, argv)) {
        fprintf(stderr, "%s: no X display\n", name);
        return false;
    }
    GTKHelper::Init();
    return true;
}

// A round trip to the X server, then every event and idle task pending.
inline void Settle()
{
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

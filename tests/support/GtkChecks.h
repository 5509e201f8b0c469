// GUI checks in a child process of their own (see ChildChecks.h) that
// starts GTK first; without a display the child exits with status 3.
#pragma once

#include "support/ChildChecks.h"

#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>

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

// Another program that owns the clipboard, as any GTK program does once the
// user has copied something in it:
//
//     clipboardowner TEXT
//
// puts TEXT on the CLIPBOARD selection and gives it to every program that
// asks, until its standard input closes. It prints "owner PID" once the
// selection is its own, PID being its process, which a test stops (SIGSTOP)
// to make an owner that no longer answers, as a hung program is.
#include <gtk/gtk.h>
#include <stdio.h>
#include <unistd.h>

#include "MainUntilInputCloses.h"

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv) || argc != 2) {
        fprintf(stderr, "usage: clipboardowner TEXT (with a display)\n");
        return 2;
    }
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, argv[1], -1);
    // The server has made it the owner once a round trip is over.
    gdk_display_sync(gdk_display_get_default());
    if (!gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD)) {
        fprintf(stderr, "clipboardowner: the clipboard was not taken\n");
        return 1;
    }
    printf("owner %ld\n", (long)getpid());
    fflush(stdout);
    RunMainUntilInputCloses();
    return 0;
}

// The failed-assertion alert: a modal GTK message dialog run on the spot, so
// it works before the main loop runs and while other windows are modal. It
// belongs to the core library, so that code linked without the runtime (the
// database engine and its tests) reports broken conditions the same way.
#include "Universal/FailedAssertion.h"

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

FailedAssertionSeam gFailedAssertionSeam = nullptr;

static const char kAlertFormat[] =
    "Failed Assertion: %d\nPress OK to Continue\nPress Cancel to Quit.\n\n"
    "Please report what caused this error\nalong with the information below.\n\n"
    "%s: %ld\nFailure Condition: %s\n%s";

void DisplayRuntimeErrorAlert(short /*kind*/, short number, const char* file, long line,
                              const char* condition, const char* message)
{
    if (gFailedAssertionSeam) {
        gFailedAssertionSeam(number, file, line, condition, message);
        return;
    }
    const char* fileText = file ? file : "";
    const char* conditionText = condition ? condition : "";
    const char* messageText = message ? message : "";

    // Without a display (a check that fails before GTK is up) nobody can
    // answer the dialog: report on standard error and go on as OK would.
    if (!gdk_display_get_default()) {
        fprintf(stderr, kAlertFormat, (int)number, fileText, line, conditionText, messageText);
        fputc('\n', stderr);
        return;
    }

    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK_CANCEL, kAlertFormat, (int)number,
                                               fileText, line, conditionText, messageText);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response == GTK_RESPONSE_CANCEL) {
        // Quitting from the alert is a failure: no close events, no
        // shutdown tasks, and a status that says so.
        exit(1);
    }
}

void DisplayRuntimeError(short number, const char* file, long line, const char* condition,
                         const char* message)
{
    DisplayRuntimeErrorAlert(131, number, file, line, condition, message);
}

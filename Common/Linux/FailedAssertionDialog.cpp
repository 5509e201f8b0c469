#include "Common/Linux/FailedAssertionDialog.h"

#include <gtk/gtk.h>

AlertAnswer ShowFailedAssertionDialog(const char* text)
{
    // A check that fails before GTK is up: nobody could answer.
    if (!gdk_display_get_default()) return AlertAnswer::NotShown;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK_CANCEL, "%s", text);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_CANCEL ? AlertAnswer::Quit : AlertAnswer::Continue;
}

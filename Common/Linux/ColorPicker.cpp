// The language's SelectColor: a modal GTK colour selection dialog whose
// OK stores the chosen colour in the caller's variable.
#include <stdint.h>

#include <gtk/gtk.h>

#include "Common/Linux/GTKText.h"
#include "Common/kernel/NestedLoop.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/QZString.h"

namespace {

void OnResponse(GtkDialog*, gint response, gpointer answer)
{
    *static_cast<gint*>(answer) = response;
}

}  // namespace

extern "C" {

int32_t selectColor(uint32_t* value, stringStorage* prompt)
{
    QZ_ENTRY_FRAME();
    gchar* title = GtkText(string(prompt));
    GtkWidget* dialog = gtk_color_selection_dialog_new(title);
    g_free(title);
    // The runtime's modal loop, not gtk_dialog_run: timers, background tasks
    // and threads go on while the dialog waits, as in every modal loop.
    gint answer = GTK_RESPONSE_NONE;
    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &answer);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show(dialog);
    NestedLoop loop;
    loop.EndOnSignal(dialog, "response");
    loop.Run();
    const bool ok = answer == GTK_RESPONSE_OK;
    if (ok && value) {
        GdkColor colour;
        GtkWidget* selection = gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog));
        gtk_color_selection_get_current_color(GTK_COLOR_SELECTION(selection), &colour);
        *value = (uint32_t)(colour.red / 257) << 16 | (uint32_t)(colour.green / 257) << 8 |
                 (uint32_t)(colour.blue / 257);
    }
    gtk_widget_destroy(dialog);
    return ok ? 1 : 0;
}

}  // extern "C"

/*
 * Stateless wrappers over one GTK setting and GDK's bell.
 */
#include "Common/Linux/ToolboxGTK.h"

#include <gtk/gtk.h>

int GTKDoubleClickMilliseconds()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return -1;
    // Stays the answer if GTK has no such property.
    gint milliseconds = 400;
    g_object_get(settings, "gtk-double-click-time", &milliseconds, nullptr);
    return milliseconds;
}

void GTKBeep() { gdk_beep(); }

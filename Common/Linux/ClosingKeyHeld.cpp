#include "Common/Linux/ClosingKeyHeld.h"

#include <gtk/gtk.h>

namespace {

// The snooper taking the held key's repeats, 0 when no key is held.
guint sSnooper;
guint16 sKeycode;

void Forget()
{
    // GTK has moved past this snooper's entry before calling it: it may
    // remove itself.
    gtk_key_snooper_remove(sSnooper);
    sSnooper = 0;
}

gint TakeRepeats(GtkWidget*, GdkEventKey* event, gpointer)
{
    if (event->hardware_keycode != sKeycode) {
        if (event->type == GDK_KEY_PRESS) Forget();
        return FALSE;
    }
    if (event->type == GDK_KEY_PRESS) return TRUE;
    Forget();
    return FALSE;
}

}  // namespace

void HoldClosingKey(const GdkEventKey* press)
{
    if (!press || press->type != GDK_KEY_PRESS) return;
    sKeycode = press->hardware_keycode;
    // Installed last, it is asked first, before any window sees the key.
    if (!sSnooper) sSnooper = gtk_key_snooper_install(TakeRepeats, nullptr);
}

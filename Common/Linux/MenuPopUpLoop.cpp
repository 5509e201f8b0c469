#include "Common/Linux/MenuPopUpLoop.h"

#include "Common/kernel/NestedLoop.h"

namespace {

bool MenuHidden(void* menu)
{
    return !gtk_widget_get_visible(GTK_WIDGET(menu));
}

}  // namespace

void PopUpMenuAndWait(GtkMenu* menu, GtkMenuPositionFunc position, gpointer data)
{
    GdkEvent* event = gtk_get_current_event();
    const guint32 time = gtk_get_current_event_time();
    guint button = 0;
    if (event) {
        if (event->type == GDK_BUTTON_PRESS) button = event->button.button;
        gdk_event_free(event);
    }
    // GDK learns that the grab of a menu closed just before has ended only
    // from the events that follow it; a new menu's grab taken earlier counts
    // as breaking that one and closes the new menu at once.
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gtk_menu_popup(menu, nullptr, nullptr, position, data, button, time);
    NestedLoop loop;
    loop.EndWhen(MenuHidden, menu);
    // Hiding need not come with an event of ours (a timer may hide it).
    loop.PollEvery(100);
    loop.Run();
}

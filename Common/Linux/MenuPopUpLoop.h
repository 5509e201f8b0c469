// Shows a GTK menu as a pop-up and waits until GTK hides it again (a row
// activated, or the menu dismissed). Timers, background tasks and other
// windows go on meanwhile; the runtime's per-turn work waits.
#pragma once

#include <gtk/gtk.h>

// Pops `menu` up with the button and time of the event being handled (a
// button press gives its button, anything else 0), placed by `position`
// (none: at the pointer), and returns once the menu is hidden.
void PopUpMenuAndWait(GtkMenu* menu, GtkMenuPositionFunc position, gpointer data);

// What a window manager does to a top-level window, done from a connection
// to the X server of its own, as another program would: the application
// learns of it only through the events the server sends. Apart from the
// panes' code so that X11's own `Window` stays out of it.
#pragma once

#include <gdk/gdk.h>

// Unmaps the window (what minimising does) and waits until the server has
// done it.
void OutsideUnmap(GdkWindow* window);
// Maps it again (restoring) and gives it the keyboard focus, as a window
// manager does with a window it restores.
void OutsideMapAndFocus(GdkWindow* window);
// Gives the window the keyboard focus.
void OutsideFocus(GdkWindow* window);

// Saves what a window shows as a PNG, so that a person can look at a window
// a GUI test built (under Xvfb no window manager draws frames: the picture
// is the window's content).
#pragma once

#include <gtk/gtk.h>

#include <string>

// Draws everything pending, then writes the pixels of the widget's top-level
// window to `path` (folders made as needed). False, with a message on
// standard error, when the window is not on screen or the file cannot be
// written.
bool SaveWindowPNG(GtkWidget* widget, const std::string& path);

// The same for what the screen shows over the widget's top-level window,
// pop-up windows on top of it included (an open menu). The window's own
// pixels are in the picture only where nothing covers them.
bool SaveScreenOverWindowPNG(GtkWidget* widget, const std::string& path);

// Saves what a window shows as a PNG, so that a person can look at a window
// a GUI test built (under Xvfb no window manager draws frames: the picture
// is the window's content).
#pragma once

#include <gtk/gtk.h>

#include <stdint.h>

#include <string>
#include <vector>

// Draws everything pending, then writes the pixels of the widget's top-level
// window to `path` (folders made as needed). False, with a message on
// standard error, when the window is not on screen or the file cannot be
// written.
bool SaveWindowPNG(GtkWidget* widget, const std::string& path);

// The same for what the screen shows over the widget's top-level window,
// pop-up windows on top of it included (an open menu). The window's own
// pixels are in the picture only where nothing covers them.
bool SaveScreenOverWindowPNG(GtkWidget* widget, const std::string& path);

// What those pictures hold, for a test to check what a window shows: the
// pixels of the widget's top-level window (or of the screen over it), after
// everything pending is drawn; a new pixbuf, or null with a message when the
// window is not on screen.
GdkPixbuf* WindowPicture(GtkWidget* widget, bool fromScreen = false);

// The pixels of a rectangle of a picture, as 0xRRGGBB row by row (empty
// when the rectangle does not lie inside the picture).
std::vector<uint32_t> PixelsIn(GdkPixbuf* picture, int left, int top, int width, int height);

// The same for `widget`'s area in a picture of its top-level window (empty
// when the widget is not on screen).
std::vector<uint32_t> PixelsOver(GdkPixbuf* picture, GtkWidget* widget);

// How many of the pixels are dark (red, green and blue below 0x50): text
// and frames drawn with the theme's normal colours.
int DarkPixels(const std::vector<uint32_t>& pixels);

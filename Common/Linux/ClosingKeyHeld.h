// A key that closes a pop-up (the drop-down list of a PopupMenu or ComboBox)
// is the pop-up's until it is let go. A key held past the X server's repeat
// delay comes again and again, and once the pop-up is gone each repeat
// would reach its window: a Return that chose a row and was held a little
// long would press the window's default button, an Escape its cancel
// button. While the key is held, its repeats go to nobody; its release
// goes on as any release does (the runtime notes the key as up).
//
// The held key is forgotten at its release or at the press of another key
// (the server repeats only the key pressed last). A release the program
// never sees (the keyboard taken to another program while the key was
// held) leaves it to take the next press of that key alone.
#pragma once

#include <gdk/gdk.h>

// The key of the press is held by the pop-up it closes.
void HoldClosingKey(const GdkEventKey* press);

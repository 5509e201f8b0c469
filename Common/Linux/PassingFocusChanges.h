// The X server reports focus changes of a top-level window that leave it
// where it was, and GDK reports each as the window losing or regaining the
// focus:
// - a window that grabs the keyboard takes the focus, and gives it back
//   when the grab ends: a GTK button activated from the keyboard (Space)
//   grabs it for a moment;
// - a change that the very next event about the same window undoes: the
//   focus that followed the pointer into a window mapped again, then set on
//   that window by the window manager; the window under the pointer given
//   the focus as it is unmapped, and losing it as the pointer leaves it.
// None of them is a deactivation or an activation of the window. This
// tells them from real focus changes.
#pragma once

// Starts following the focus changes the X server reports (once).
void WatchPassingFocusChanges();
// True while GDK's focus change being handled is one of those that leave
// the window where it was.
bool FocusChangeIsPassing();

// The X server moves the keyboard focus to a window that grabs the
// keyboard and back when the grab ends, and GDK reports both moves as the
// top-level window losing and regaining the focus. A GTK button activated
// from the keyboard (Space) grabs it for a moment: those reports are no
// deactivation of the window. This tells them from real focus changes.
#pragma once

// Starts following the focus changes the X server reports (once).
void WatchGrabFocusChanges();
// True while GDK's focus change being handled comes from a keyboard grab
// taken or ended, not from the focus moving to another window.
bool FocusChangeFollowsGrab();

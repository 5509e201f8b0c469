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
// Lets the keyboard focus follow the pointer, as on an X server that no
// window manager runs on before a program sets it: the top-level window
// under the pointer has it, and one mapped under the pointer takes it.
void OutsideFocusFollowsPointer();
// Moves the window so that its top-left corner lies at (x, y) on the
// screen, as a window manager does when the user drags the frame, and
// waits until the server has done it.
void OutsideMove(GdkWindow* window, int x, int y);

// The part of a window manager that decides when a window moves or changes
// size. While one lives, the outside connection holds the root window's
// substructure redirection: the requests the application makes to move or
// size a top-level window come to it instead of taking effect at once, and
// wait until the test grants them, as they wait while a real window
// manager gets round to them. Maps are granted as they come. Only one can
// live at a time.
class WindowManagerDelays {
public:
    // Takes the redirection.
    WindowManagerDelays();
    // Grants what still waits, then lets the redirection go.
    ~WindowManagerDelays();
    WindowManagerDelays(const WindowManagerDelays&) = delete;
    WindowManagerDelays& operator=(const WindowManagerDelays&) = delete;

    // The redirection is taken (no other window manager holds it).
    bool Holding() const { return mHolding; }
    // The moves and sizes waiting, after reading what came in.
    int Waiting();
    // Grants the oldest waiting move or size as it was asked for; false
    // when none waits.
    bool GrantOne();

private:
    bool mHolding = false;
};

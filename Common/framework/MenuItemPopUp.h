// Pop-ups of an existing menu item's children at a point of the screen:
// the chosen child is dispatched like a menu-bar choice.
#pragma once

#include "Common/framework/Menu.h"

// The item chosen in the running (or last) pop-up, with a reference that
// goes to the pop-up's caller; none when nothing was chosen.
extern RunMenuItem* gContextualMenuHitItem;

extern "C" {
// Pops the item's children up as a menu whose top-left corner is at the
// screen point (x, y), waits until the menu closes, dispatches the chosen
// child (RuntimeMenuItemClick with the front window) and returns it with a
// reference for the caller; none when nothing was chosen.
RunMenuItem* RuntimeMenuItemPopUp(RunMenuItem* item, long x, long y);
// The same at the screen's top-left corner.
RunMenuItem* RuntimeMenuItemPopUpByCursor(RunMenuItem* item);
}

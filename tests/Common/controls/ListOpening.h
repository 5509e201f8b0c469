// Opening a combo's list of rows through the X server as a person does.
#pragma once

#include "Common/framework/FakeButton.h"
#include "Common/framework/XQueries.h"
#include "support/ProgramRun.h"
#include "support/Screenshot.h"

#include <gdk/gdk.h>

// Whether the list at that place shows its rows: dark pixels (the rows'
// text) inside its frame, which GTK draws once the list has opened and
// taken the pointer.
inline bool ListShowsRows(const PopUpPlace& list)
{
    const int inset = 4;
    if (list.width <= 2 * inset || list.height <= 2 * inset) return false;
    IgnoreXErrors ignore;
    GdkPixbuf* picture = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr,
                                                      list.x + inset, list.y + inset, 0, 0, list.width - 2 * inset,
                                                      list.height - 2 * inset);
    if (!picture) return false;
    const int dark = DarkPixels(PixelsIn(picture, 0, 0, list.width - 2 * inset, list.height - 2 * inset));
    g_object_unref(picture);
    return dark > 0;
}

// Presses the pointer's button on a combo's arrow at (x, y) of the screen
// and lets it go once the list is up, holds the pointer and shows its
// rows, as a hand lets go of the button once it sees the list: the release
// then comes to a list that has taken the pointer, as it does on any
// machine when a person clicks, and on a slow one when a test does. True,
// with the list's place, once the list is up; whether it stays open after
// the release is the caller's to check.
inline bool PressOpensList(int x, int y, PopUpPlace* list)
{
    FakePointerTo(x, y);
    FakeButton1(true);
    const bool opened =
        WaitUntil([&] { return FindShownPopUp(list) && PointerHeldByAnotherClient() && ListShowsRows(*list); });
    FakeButton1(false);
    return opened;
}

// The middle of row `row` of an open list of `rows` rows that all fit in
// it, on the screen.
inline void RowCentre(const PopUpPlace& list, int row, int rows, int* x, int* y)
{
    // The list's frame and the sunken frame of its rows.
    const int frame = 4;
    *x = list.x + list.width / 2;
    *y = list.y + frame + (2 * row + 1) * (list.height - 2 * frame) / (2 * rows);
}

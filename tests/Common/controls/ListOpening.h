// Opening a combo's list of rows through the X server as a person does.
#pragma once

#include "Common/framework/FakeButton.h"
#include "Common/framework/XQueries.h"
#include "support/ProgramRun.h"

// Presses the pointer's button on a combo's arrow at (x, y) of the screen
// and lets it go once the list is up, as a hand does: the list takes the
// pointer when it opens, and a release sent with the press would come
// before that, where the list does not expect it. True, with the list's
// place, once the list is up, holds the pointer and keeps its place.
inline bool PressOpensList(int x, int y, PopUpPlace* list)
{
    FakePointerTo(x, y);
    FakeButton1(true);
    const bool opened = WaitUntil([&] { return FindShownPopUp(list); });
    FakeButton1(false);
    return opened && WaitUntil([&] { return FindSettledPopUp(list); });
}

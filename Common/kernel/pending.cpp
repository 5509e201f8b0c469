// Entry points of the runtime kernel that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/kernel/Pending.h"

// Window enumeration answers with language Window objects: it needs the
// Window class.
QZ_PENDING(getWindowCount)
QZ_PENDING(getWindow)

// Marks for redrawing the windows and Canvas controls whose backdrop
// picture changed since it was drawn: it needs the Window, Picture and
// Canvas classes.
QZ_PENDING_SERVICE(InvalidateChangedBackdrops)

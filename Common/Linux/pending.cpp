// Entry points of the GTK port that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/kernel/Pending.h"

QZ_PENDING(selectColor)

// Services of the GTK port not built yet: the standard cursors.
QZ_PENDING_SERVICE(getArrowCursor)
QZ_PENDING_SERVICE(getIBeamCursor)
QZ_PENDING_SERVICE(getWatchCursor)

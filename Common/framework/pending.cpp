// Entry points of the window and pane framework that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(getterWinHWND)

// Entry points of communications that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/network/NetworkClasses.h"
#include "Common/kernel/Pending.h"


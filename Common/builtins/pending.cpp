// Entry points of the language built-ins that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here. Every one is built now.
#include "Common/builtins/BuiltinClasses.h"
#include "Common/kernel/Pending.h"

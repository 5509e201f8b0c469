// Entry points of graphics and printing that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/Pending.h"

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(PrinterSetupClass, "PrinterSetup")

// The printing global functions.
QZ_PENDING_SERVICE(RuntimeOpenPrinter)
QZ_PENDING_SERVICE(RuntimeOpenPrinterDialog)

// Entry points of the database framework that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/database/DatabaseClasses.h"
#include "Common/kernel/Pending.h"

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(DatabaseQueryClass, "DatabaseQuery")
QZ_PENDING_CLASS(DataControlActionClass, "DataControlAction")
QZ_PENDING_CLASS(DataControlClass, "DataControl")

// The DataControl's registry of bound controls.
QZ_PENDING_SERVICE(DataControlAddBindControl)
QZ_PENDING_SERVICE(DataControlDelBindControl)
QZ_PENDING_SERVICE(DataControlRepopulateData)

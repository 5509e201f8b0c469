// Entry points of the database framework that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/database/DatabaseClasses.h"
#include "Common/kernel/Pending.h"

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(ScrollableCursorClass, "ScrollableCursor")
QZ_PENDING_CLASS(ZEFADatabaseOldFormatClass, "ZEFADatabaseOldFormat")
QZ_PENDING_CLASS(DatabaseQueryClass, "DatabaseQuery")
QZ_PENDING_CLASS(DataControlActionClass, "DataControlAction")
QZ_PENDING_CLASS(DataControlClass, "DataControl")

// The global functions that make and open the older built-in databases.
QZ_PENDING_SERVICE(newZEFADatabase)
QZ_PENDING_SERVICE(openZEFADatabase)

// The DataControl's registry of bound controls.
QZ_PENDING_SERVICE(DataControlAddBindControl)
QZ_PENDING_SERVICE(DataControlDelBindControl)
QZ_PENDING_SERVICE(DataControlRepopulateData)

// The runtime's own SQL layer for engines that take no SQL text, and the
// older built-in engine's connection by data source.
QZ_PENDING_SERVICE(runtimeSQLSelect)
QZ_PENDING_SERVICE(runtimeSQLExecute)
QZ_PENDING_SERVICE(connectZEFADatabase)

// Entry points of the database framework that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/kernel/Pending.h"

QZ_PENDING(RuntimeGetDatabaseFromResource)
QZ_PENDING(getDatabaseProperty)
QZ_PENDING(ZEFADatabaseSetError)
QZ_PENDING(PluginRegisterDBEngine)
QZ_PENDING(PluginRegisterDBCursor)
QZ_PENDING(ZIRUzaCursorFromDBCursor)
QZ_PENDING(ZIRUzaDatabaseFromDBDatabase)

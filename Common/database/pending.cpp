// Entry points of the database framework that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/database/DatabaseClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(RuntimeGetDatabaseFromResource)
QZ_PENDING(getDatabaseProperty)
QZ_PENDING(ZEFADatabaseSetError)
QZ_PENDING(PluginRegisterDBEngine)
QZ_PENDING(PluginRegisterDBCursor)
QZ_PENDING(ZIRUzaCursorFromDBCursor)
QZ_PENDING(ZIRUzaDatabaseFromDBDatabase)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(DatabaseClass, "Database")
QZ_PENDING_CLASS(DatabaseQueryClass, "DatabaseQuery")
QZ_PENDING_CLASS(DataControlActionClass, "DataControlAction")
QZ_PENDING_CLASS(DataControlClass, "DataControl")
QZ_PENDING_CLASSES(CreateDatabaseClasses, "Database", "DatabaseCursor", "DatabaseCursorField", "RecordSet", "DatabaseField", "DatabaseRecord", "ScrollableCursor", "ZEFADatabaseOldFormat")
QZ_PENDING_CLASSES(CreateDataBindClasses, "StringProvider", "BooleanProvider", "StringInterface", "ListInterface", "DataAvailableProvider", "dataNotifier", "dataNotificationReceiver", "listSelectionNotifier", "listSelectionNotificationReceiver", "listDataProvider", "listDataNotifier", "listDataNotificationReceiver", "tupleInterface", "actionSource", "actionNotificationReceiver", "bindingInterface", "enablingBinder", "actionBinder", "stringBinder", "listBinder", "bindingPartInterface")

// The global functions that make and open the older built-in databases.
QZ_PENDING_SERVICE(newZEFADatabase)
QZ_PENDING_SERVICE(openZEFADatabase)

// The DataControl's registry of bound controls.
QZ_PENDING_SERVICE(DataControlAddBindControl)
QZ_PENDING_SERVICE(DataControlDelBindControl)
QZ_PENDING_SERVICE(DataControlRepopulateData)

// The registration of the database framework's classes at start-up, in
// their fixed order.
#include "Common/database/DatabaseClasses.h"
#include "Common/kernel/IntrinsicClasses.h"

void CreateDatabaseClasses()
{
    ObjectDefinition* (*const builders[])() = {
        DatabaseClass,          DatabaseCursorDeprecatedClass, DatabaseCursorFieldDeprecatedClass,
        DatabaseRecordSetClass, DatabaseCursorFieldClass,      DatabaseRecordClass,
        ScrollableCursorClass,  ZEFADatabaseOldFormatClass,
    };
    for (ObjectDefinition* (*builder)() : builders) addIntrinsicClass(builder());
}

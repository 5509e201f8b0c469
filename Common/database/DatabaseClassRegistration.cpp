// The registration of the database framework's classes at start-up, in
// their fixed order.
#include "Common/database/DatabaseClasses.h"
#include "Common/kernel/IntrinsicClasses.h"

// Passes one static table of class names and builder functions to addIntrinsicClasses in a single
// call. The table's order is the order of registration, and being static it stays valid after the
// function returns.
void CreateDatabaseClasses()
{
    static const IntrinsicClassBuilder kClasses[] = {
        {"Database", DatabaseClass},
        {"DatabaseCursor", DatabaseCursorDeprecatedClass},
        {"DatabaseCursorField", DatabaseCursorFieldDeprecatedClass},
        {"RecordSet", DatabaseRecordSetClass},
        {"DatabaseField", DatabaseCursorFieldClass},
        {"DatabaseRecord", DatabaseRecordClass},
        {"ScrollableCursor", ScrollableCursorClass},
        {"ZEFADatabaseOldFormat", ZEFADatabaseOldFormatClass},
    };
    addIntrinsicClasses(kClasses);
}

// Database.SQLSelect and Database.SQLExecute: connect on demand, then hand
// the text to an engine that takes SQL, or to the runtime's own SQL layer.
// A Database that is not connected and cannot connect runs nothing and says
// so: a statement after a refused Connect (the file open elsewhere) or after
// Close must not report success for a change, or a COMMIT, never made.
#include "Common/database/DatabaseMembers.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/RuntimeSQL.h"
#include "Common/kernel/RelocEntry.h"

extern "C" {

RuntimeObject* databaseSQLSelect(DatabaseObject* database, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    ZIRUzaEngineDefinition* engine = EngineForMember(database, true);
    if (!engine) return nullptr;
    if (!engine->sqlSelectOp) {
        if (!engine->tableCursorOp) return nullptr;
        return runtimeSQLSelect(database, text);
    }
    RuntimeObject* result = engine->sqlSelectOp(database->dbDatabase, text);
    if (!result) return nullptr;
    if (!IsCursorObject(result)) {
        // An engine answering with something else is refused, not written into.
        RuntimeUnlockObject(result);
        return nullptr;
    }
    DatabaseCursorObject* cursor = reinterpret_cast<DatabaseCursorObject*>(result);
    stringStorage::AddReference(text);
    stringStorage::RemoveReference(cursor->sqlText);
    cursor->sqlText = text;
    RuntimeLockObject(&database->header);
    DatabaseObject* previous = cursor->owningDatabase;
    cursor->owningDatabase = database;
    if (previous) RuntimeUnlockObject(&previous->header);
    return result;
}

void databaseSQLExecute(DatabaseObject* database, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    ZIRUzaEngineDefinition* engine = EngineForMember(database, true);
    if (!engine) return;
    if (engine->sqlExecuteOp)
        engine->sqlExecuteOp(database->dbDatabase, text);
    else
        runtimeSQLExecute(database, text);
}

}  // extern "C"

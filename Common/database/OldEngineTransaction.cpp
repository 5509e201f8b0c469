// The older built-in engine's commit and rollback (OldEngine.h).
#include "Common/database/OldEngine.h"
#include "Common/database/olddb/OldDatabase.h"

void OldDatabaseCommit(void* h)
{
    OldEngineHandle* handle = OldEngineOf(h);
    if (!handle || !handle->database) return;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return;
    if (!handle->database->commitTransaction())
        SetOldError(handle, kOldErrorInternal, string("Commit failed: the database file could not be written"));
}

void OldDatabaseRollback(void* h)
{
    OldEngineHandle* handle = OldEngineOf(h);
    if (!handle || !handle->database) return;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return;
    ReleaseOldCursorValues(handle);
    DropInsertCursor(handle);
    // Without changes to the file the list of tables and columns, read
    // from it, is as it was.
    const bool changed = handle->database->isTransactionOpen();
    if (!handle->database->rollbackTransaction()) {
        SetOldError(handle, kOldErrorInternal, string("Rollback failed: the database file could not be written"));
        return;
    }
    // Tables made and columns added in the transaction are gone with it.
    if (changed && !ReloadCatalogue(handle))
        SetOldError(handle, kOldErrorInternal, string("Rollback failed: the database file could not be read"));
}

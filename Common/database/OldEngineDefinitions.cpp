// The older built-in engine's operation tables, and the operations that
// hand their rows to the runtime as RecordSets.
#include "Common/database/EngineInterface.h"
#include "Common/database/OldEngine.h"

namespace {

// Takes over the cursor: a null one, from an open that failed, gives a null result, and any other
// ends up either inside the returned object or closed.
RuntimeObject* Wrap(OldCursorHandle* cursor, ZIRUzaCursorDefinition* definition)
{
    if (!cursor) return nullptr;
    RuntimeObject* result = ZIRUzaCursorFromDBCursor(cursor, definition);
    // With no object made, nothing would later call the definition's close function, so the cursor
    // is closed here.
    if (!result) OldCursorClose(cursor);
    return result;
}

// The cast is unchecked, so the handle must be one of this engine's own.
OldEngineHandle* Engine(void* handle)
{
    return static_cast<OldEngineHandle*>(handle);
}

}  // namespace

RuntimeObject* OldDatabaseSelect(void* handle, stringStorage* table, const void* wantedColumns,
                                 ZEFAcolumnConstraints* constraints)
{
    return Wrap(OpenOldTableCursor(Engine(handle), string(table), wantedColumns, constraints),
                &gOldTableCursorDefinition);
}

RuntimeObject* OldDatabaseTableSchema(void* handle)
{
    // The list of tables is read with the same functions as table rows; only the column list needs
    // a value function of its own.
    return Wrap(OpenOldTableList(Engine(handle)), &gOldTableCursorDefinition);
}

RuntimeObject* OldDatabaseFieldSchema(void* handle, stringStorage* table)
{
    return Wrap(OpenOldColumnList(Engine(handle), string(table)), &gOldSchemaCursorDefinition);
}

// Entries are matched by position, so each nullptr must stay to keep the later functions in their
// slots.
ZIRUzaEngineDefinition gOldEngineDefinition = {
    4,
    0,
    OldDatabaseClose,
    OldDatabaseTableSchema,
    OldDatabaseFieldSchema,
    nullptr,  // no SQL of its own: the runtime's SQL layer serves it
    nullptr,
    OldDatabaseCreateTable,
    OldDatabaseInsert,
    OldDatabaseSelect,
    nullptr,
    OldDatabaseAddColumn,
    nullptr,
    OldDatabaseErrorCode,
    OldDatabaseErrorText,
    OldDatabaseCommit,
    OldDatabaseRollback,
    nullptr,
    nullptr,
};

ZIRUzaCursorDefinition gOldTableCursorDefinition = {
    4,
    0,
    OldCursorClose,
    OldCursorColumnCount,
    OldCursorColumnName,
    nullptr,
    OldCursorValue,
    OldCursorReleaseValue,
    OldCursorNext,
    OldCursorDelete,
    nullptr,
    OldCursorRowKey,
    OldCursorUpdate,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    OldCursorColumnType,
};

// Differs from the table definition in its value function, and leaves delete, row key, update and
// column type empty.
ZIRUzaCursorDefinition gOldSchemaCursorDefinition = {
    4,       0,       OldCursorClose, OldCursorColumnCount, OldCursorColumnName, nullptr, OldSchemaCursorValue,
    OldCursorReleaseValue, OldCursorNext, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,
};

// The language classes DatabaseCursor and RecordSet (its subclass, the one
// the runtime makes): one engine cursor, its moves, its fields, and the
// edits of its current row (written back by Update, RecordSetUpdate.cpp).
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/ValueStrings.h"

namespace {

// The cursor's table when the RecordSet is open, else null.
ZIRUzaCursorDefinition* OpenTable(const DatabaseCursorObject* cursor)
{
    // One null result covers a null cursor and a closed one, so callers test a single pointer. A
    // table that is returned can still lack an operation: each slot has to be tested before it is
    // called.
    return cursor && cursor->dbCursor ? cursor->cursorTable : nullptr;
}

// "field" and the 1-based column number, for engines that name no columns.
string DefaultColumnName(int32_t column)
{
    // The column is 0-based here, so column 0 is named "field1" and column 2 "field3".
    return string("field") + ultoa(column + 1);
}

// The table must not be null: cursorGetFieldByName gets it from OpenTable and tests it first.
string ColumnName(DatabaseCursorObject* cursor, ZIRUzaCursorDefinition* table, int32_t column)
{
    if (table->columnNameOp) return OwningString(table->columnNameOp(cursor->dbCursor, column));
    return DefaultColumnName(column);
}

// Takes a 0-based column and does not check it; both callers have already kept it below the
// engine's column count. Null when the instance cannot be created, and then no lock is taken on
// the cursor.
RuntimeObject* NewField(DatabaseCursorObject* cursor, int32_t column)
{
    RuntimeObject* object = CreateInstance(DatabaseCursorFieldClass());
    if (!object) return nullptr;
    DatabaseFieldObject* field = reinterpret_cast<DatabaseFieldObject*>(object);
    // The field keeps a plain pointer to its cursor, so it takes a lock of its own: the cursor
    // object then outlives the caller's reference to it. Closing the cursor is still possible
    // meanwhile, since that empties the object without freeing it.
    RuntimeLockObject(&cursor->header);
    field->cursor = cursor;
    field->column = column;
    return object;
}

// Moves that leave EOF and BOF as they are.
void MoveBy(DatabaseCursorObject* cursor, uint8_t (*ZIRUzaCursorDefinition::*operation)(void*))
{
    if (!cursor) return;
    // Edits belong to the row being left. They go before the table is looked at, so they are
    // dropped even when the RecordSet is closed or its engine has no such move.
    DiscardEdits(cursor);
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    // The member pointer picks the slot, which lets one body serve MovePrevious, MoveFirst and
    // MoveLast. The engine's answer is not used.
    if (table && table->*operation) (table->*operation)(cursor->dbCursor);
}

// An object already closed by the program comes through here again; cursorClose then finds the
// handle and the database null and releases nothing twice.
void CursorDestructor(RuntimeObject* object)
{
    cursorClose(reinterpret_cast<DatabaseCursorObject*>(object));
}

}  // namespace

void DiscardEdits(DatabaseCursorObject* cursor)
{
    while (editedField* edit = cursor->edits) {
        // The head moves on before its node is freed, so the list holds no freed node at any step
        // and ends as null.
        cursor->edits = edit->next;
        stringStorage::RemoveReference(edit->value);
        delete edit;
    }
}

bool cursorGetFieldKey(DatabaseCursorObject* cursor, int32_t index, const char** name, int32_t* nameLength,
                       const char** condition, int32_t* conditionLength)
{
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    if (!table || !table->rowKeyOp) return false;
    // Takes the 1-based index and hands the engine a 0-based one: index 1 asks for column 0. The
    // range is not checked here.
    return table->rowKeyOp(cursor->dbCursor, index - 1, name, nameLength, condition, conditionLength) != 0;
}

extern "C" {

int32_t cursorBOFGetter(DatabaseCursorObject* cursor, int32_t)
{
    QZ_ENTRY_FRAME();
    return cursor ? cursor->bof : 0;
}

int32_t cursorEOFGetter(DatabaseCursorObject* cursor, int32_t)
{
    QZ_ENTRY_FRAME();
    return cursor ? cursor->eof : 0;
}

int32_t cursorFieldCount(DatabaseCursorObject* cursor, int32_t)
{
    QZ_ENTRY_FRAME();
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    if (!table || !table->columnCountOp) return 0;
    return table->columnCountOp(cursor->dbCursor);
}

void cursorMoveNext(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    if (!cursor) return;
    DiscardEdits(cursor);
    // A closed RecordSet loses its edits but keeps EOF and the row counter as they were.
    if (!cursor->dbCursor) return;
    ZIRUzaCursorDefinition* table = cursor->cursorTable;
    // A nonzero answer from nextOp means there is a row, giving EOF 0. A missing table or a
    // missing nextOp counts as the end, so a loop that runs until EOF still stops.
    cursor->eof = !(table && table->nextOp && table->nextOp(cursor->dbCursor));
    // Counts moves, not rows: the call that reaches EOF is counted too, while the moves made
    // through MoveBy leave the counter alone.
    ++cursor->rowCounter;
}

void CursorMovePrev(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    MoveBy(cursor, &ZIRUzaCursorDefinition::previousOp);
}

void CursorMoveFirst(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    MoveBy(cursor, &ZIRUzaCursorDefinition::firstOp);
}

void CursorMoveLast(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    MoveBy(cursor, &ZIRUzaCursorDefinition::lastOp);
}

RuntimeObject* cursorGetFieldByName(DatabaseCursorObject* cursor, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    if (!table || !table->columnCountOp) return nullptr;
    const string wanted(name);
    const int32_t count = table->columnCountOp(cursor->dbCursor);
    for (int32_t column = 0; column < count; ++column) {
        // The search runs from column 0 and stops at the first match, so of two columns with the
        // same name only the earlier can be reached this way; the later one needs its index.
        if (ColumnName(cursor, table, column).Compare(wanted) == 0) return NewField(cursor, column);
    }
    return nullptr;
}

RuntimeObject* cursorGetFieldByIndex(DatabaseCursorObject* cursor, int32_t index)
{
    QZ_ENTRY_FRAME();
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    if (!table || !table->columnCountOp) return nullptr;
    // With three columns, 1 to 3 pass and become 0 to 2 below; 0 and 4 give null. A result without
    // columns refuses every index.
    if (index < 1 || index > table->columnCountOp(cursor->dbCursor)) return nullptr;
    return NewField(cursor, index - 1);
}

void cursorDeleteRecord(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    if (!table) return;
    DatabaseObject* database = cursor->owningDatabase;
    // The Database's error is then this deletion's, as after Update: an
    // earlier refusal is not taken for this one's.
    if (database) ZEFADatabaseSetError(database, 0, nullptr);
    if (cursor->eof) {
        // No row to delete: refused here rather than let it look done
        // (engines are not asked, see kNoCurrentRow).
        RefuseChangeWithoutRow(database, "Delete");
        return;
    }
    if (table->deleteOp)
        table->deleteOp(cursor->dbCursor);
    else if (database)
        // A row of a grouped result has no place to be deleted from: say so
        // rather than let the deletion look done.
        ZEFADatabaseSetError(database, kRefusedStatement, "Cannot locate the row to delete");
}

void cursorEdit(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    if (!table) return;
    // Set whether or not the engine has an editOp, and before that is called. Closing clears it
    // again.
    cursor->editing = 1;
    if (table->editOp) table->editOp(cursor->dbCursor);
}

void cursorClose(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    if (!cursor) return;
    DiscardEdits(cursor);
    if (void* handle = cursor->dbCursor) {
        // Done while the handle is still in place, so the shutdown context no longer lists this
        // cursor by the time the engine closes it.
        removeDBShutdownContextCursor(cursor);
        // Cleared before closeOp runs, with the handle kept in a local: anything that looks at the
        // cursor during that call sees it closed, and a second close skips this block.
        cursor->dbCursor = nullptr;
        if (cursor->cursorTable && cursor->cursorTable->closeOp) cursor->cursorTable->closeOp(handle);
        stringStorage::RemoveReference(cursor->sqlText);
        cursor->sqlText = nullptr;
    }
    cursor->editing = 0;
    DatabaseObject* database = cursor->owningDatabase;
    // The pointer is cleared first and the lock given up last, because the unlock may be the one
    // that frees the database. Coming after closeOp, it also keeps the database alive while the
    // engine closes the cursor.
    cursor->owningDatabase = nullptr;
    if (database) RuntimeUnlockObject(&database->header);
}

int32_t RecordSetRecordCount(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    // -1 means the count is not known, which keeps it apart from a result of 0 rows.
    if (!table || !table->rowCountOp) return -1;
    return table->rowCountOp(cursor->dbCursor);
}

int32_t RecordSetColumnType(DatabaseCursorObject* cursor, int32_t index)
{
    QZ_ENTRY_FRAME();
    ZIRUzaCursorDefinition* table = OpenTable(cursor);
    // The index is 0-based and passed on unchanged, unlike IdxField's: ColumnType(0) and
    // IdxField(1) speak of the same column. Only negative values are stopped here; the upper bound
    // is left to the engine.
    if (index < 0 || !table || !table->columnTypeOp) return -1;
    return table->columnTypeOp(cursor->dbCursor, index);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* DatabaseCursorDeprecatedClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the mark that the description is built, so later calls return the
    // same object.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[3] = {
        {0, "BOF", &booleanType, (void*)cursorBOFGetter, "cursorBOFGetter", nullptr, nullptr, 0, 0},
        {0, "EOF", &booleanType, (void*)cursorEOFGetter, "cursorEOFGetter", nullptr, nullptr, 0, 0},
        {0, "FieldCount", &integerType, (void*)cursorFieldCount, "cursorFieldCount", nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate nameParameters[1] = {{"Name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // Shared by IdxField and ColumnType, although the first counts from 1 and the second from 0.
    static ObjectParameterTemplate indexParameters[1] = {{"Index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    ObjectDefinition* field = DatabaseCursorFieldClass();
    // The array size, the indexes below and the count given to FillMethods must agree; a new
    // method changes all three.
    static PropertyMethod methods[12];
    SetUpMethod(methods[0], "MoveNext", nullptr, 0, nullptr, (void*)cursorMoveNext, "cursorMoveNext");
    SetUpMethod(methods[1], "Field", nameParameters, 1, field, (void*)cursorGetFieldByName, "cursorGetFieldByName");
    SetUpMethod(methods[2], "IdxField", indexParameters, 1, field, (void*)cursorGetFieldByIndex,
                "cursorGetFieldByIndex");
    SetUpMethod(methods[3], "DeleteRecord", nullptr, 0, nullptr, (void*)cursorDeleteRecord, "cursorDeleteRecord");
    SetUpMethod(methods[4], "Edit", nullptr, 0, nullptr, (void*)cursorEdit, "cursorEdit");
    SetUpMethod(methods[5], "Update", nullptr, 0, nullptr, (void*)cursorUpdate, "cursorUpdate");
    SetUpMethod(methods[6], "Close", nullptr, 0, nullptr, (void*)cursorClose, "cursorClose");
    SetUpMethod(methods[7], "MovePrevious", nullptr, 0, nullptr, (void*)CursorMovePrev, "CursorMovePrev");
    SetUpMethod(methods[8], "MoveFirst", nullptr, 0, nullptr, (void*)CursorMoveFirst, "CursorMoveFirst");
    SetUpMethod(methods[9], "MoveLast", nullptr, 0, nullptr, (void*)CursorMoveLast, "CursorMoveLast");
    SetUpMethod(methods[10], "RecordCount", nullptr, 0, &integerType, (void*)RecordSetRecordCount,
                "RecordSetRecordCount");
    SetUpMethod(methods[11], "ColumnType", indexParameters, 1, &integerType, (void*)RecordSetColumnType,
                "RecordSetColumnType");

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(DatabaseCursorObject);
    definition.destructor = CursorDestructor;
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 12);
    // Set last, since a filled name makes the check at the top return the description as finished.
    definition.className = string("DatabaseCursor");
    return &definition;
}

ObjectDefinition* DatabaseRecordSetClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Properties, methods and the destructor are set only on the superclass; this description adds
    // none of its own.
    definition.super = DatabaseCursorDeprecatedClass();
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    // The same size as the superclass: a RecordSet has no extra fields, so the functions above can
    // take either as a DatabaseCursorObject.
    definition.objectSize = sizeof(DatabaseCursorObject);
    definition.className = string("RecordSet");
    return &definition;
}

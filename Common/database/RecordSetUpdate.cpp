// RecordSet.Update: the row's edits go to the cursor's updateOp, or, for an
// engine cursor without it, through the owning Database: to its engine's
// updateRowsOp keyed by where each column is stored, or as UPDATE
// statements, one per table and row condition.
#include "Common/database/DatabaseMembers.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/SQLQuoting.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/SimpleVector.h"

namespace {

string Copy(const char* bytes, int32_t length)
{
    string text;
    if (bytes && length > 0) text.ConstructFromBuffer(bytes, length);
    return text;
}

// The keyed list, in the order the columns were first edited (the edits
// run newest first), with copies of what rowKeyOp answered. Edits whose
// place the engine cannot name are left out, and `leftOut` says so.
keyedEdit* KeyEdits(DatabaseCursorObject* cursor, bool& leftOut)
{
    keyedEdit* list = nullptr;
    leftOut = false;
    for (editedField* edit = cursor->edits; edit; edit = edit->next) {
        const char* name = nullptr;
        const char* condition = nullptr;
        int32_t nameLength = 0, conditionLength = 0;
        if (!cursorGetFieldKey(cursor, edit->column + 1, &name, &nameLength, &condition, &conditionLength)) {
            leftOut = true;
            continue;
        }
        if (!name || nameLength < 0) nameLength = 0;
        if (!condition || conditionLength < 0) conditionLength = 0;
        char* nameCopy = new char[nameLength + 1];
        char* conditionCopy = new char[conditionLength + 1];
        for (int32_t i = 0; i < nameLength; ++i) nameCopy[i] = name[i];
        for (int32_t i = 0; i < conditionLength; ++i) conditionCopy[i] = condition[i];
        nameCopy[nameLength] = conditionCopy[conditionLength] = 0;
        list = new keyedEdit{list, nameCopy, nameLength, conditionCopy, conditionLength, edit->value};
    }
    return list;
}

void FreeKeyedEdits(keyedEdit* list)
{
    while (keyedEdit* edit = list) {
        list = edit->next;
        delete[] edit->name;
        delete[] edit->condition;
        delete edit;
    }
}

struct UpdateGroup {
    string table;
    string quotedTable;
    string assignments;
    string condition;
};

// Groups the edits by table (without regard to case) and condition (exactly)
// into UPDATE statements; false, with nothing grouped, when a name cannot
// be written or a condition would not select the one row.
bool GroupStatements(keyedEdit* list, SimpleVector<UpdateGroup*>& groups)
{
    for (keyedEdit* edit = list; edit; edit = edit->next) {
        const string name = Copy(edit->name, edit->nameLength);
        const string condition = Copy(edit->condition, edit->conditionLength);
        long bang = 0;
        while (bang < name.Length() && name.CString()[bang] != '!') ++bang;
        const string table = left(name, bang);
        const string column = mid(name, bang + 1);
        string quotedTable, quotedColumn;
        if (bang == name.Length() || !SQLBracketedIdentifier(table, quotedTable) ||
            !SQLBracketedIdentifier(column, quotedColumn) || !SQLUsableCondition(condition))
            return false;
        const string assignment =
            quotedColumn + string(" = ") + (edit->value ? SQLQuotedValue(string(edit->value)) : string("NULL"));
        UpdateGroup* group = nullptr;
        for (unsigned long i = 0; i < groups.count && !group; ++i) {
            UpdateGroup* g = groups.items[i];
            if (g->table.Compare(table) == 0 && g->condition.CompareWithCase(condition) == 0) group = g;
        }
        if (group)
            group->assignments = group->assignments + string(", ") + assignment;
        else
            groups.insert(new UpdateGroup{table, quotedTable, assignment, condition}, 0);
    }
    return true;
}

void WriteStatements(DatabaseCursorObject* cursor, DatabaseObject* database, keyedEdit* list)
{
    SimpleVector<UpdateGroup*> groups;
    if (!GroupStatements(list, groups)) {
        ZEFADatabaseSetError(database, kRefusedStatement, "Cannot locate the row or column to update");
    } else {
        for (unsigned long i = 0; i < groups.count; ++i) {
            const UpdateGroup* g = groups.items[i];
            const string statement = string("UPDATE ") + g->quotedTable + string(" SET ") + g->assignments +
                                     string(" WHERE ") + g->condition;
            databaseSQLExecute(database, statement.GetStringStorage());
            // The engine may have let other threads run: stop once either
            // object has been closed.
            if (!cursor->dbCursor || !database->connected) break;
        }
    }
    for (unsigned long i = 0; i < groups.count; ++i) delete groups.items[i];
}

void WriteThroughDatabase(DatabaseCursorObject* cursor)
{
    DatabaseObject* database = cursor->owningDatabase;
    bool leftOut = false;
    keyedEdit* list = KeyEdits(cursor, leftOut);
    if (list) {
        if (database->engine && database->engine->updateRowsOp)
            database->engine->updateRowsOp(database->dbDatabase, list);
        else if (database->dbDatabase)
            WriteStatements(cursor, database, list);
    }
    FreeKeyedEdits(list);
    // An edit that could not be written is lost: say so rather than let
    // the update look done (rows of a sorted or grouped result have no
    // place to write back to). Set last, after the statements that ran.
    if (leftOut)
        ZEFADatabaseSetError(database, kRefusedStatement, "Cannot locate the row or column to update");
}

}  // namespace

extern "C" void cursorUpdate(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    if (!cursor || !cursor->editing) return;
    // Both stay alive while the edits are written, whatever the engine runs.
    RuntimeLockObject(&cursor->header);
    DatabaseObject* database = cursor->owningDatabase;
    if (database) RuntimeLockObject(&database->header);
    // The Database's error is then this Update's, as after a statement:
    // an earlier refusal is not taken for this one's.
    if (database) ZEFADatabaseSetError(database, 0, nullptr);
    if (cursor->edits && cursor->dbCursor) {
        if (cursor->cursorTable && cursor->cursorTable->updateOp)
            cursor->cursorTable->updateOp(cursor->dbCursor, cursor->edits);
        else if (database)
            WriteThroughDatabase(cursor);
    }
    cursor->editing = 0;
    if (database) RuntimeUnlockObject(&database->header);
    RuntimeUnlockObject(&cursor->header);
}

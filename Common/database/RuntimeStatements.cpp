// Database.SQLExecute for an engine that takes no SQL text: COMMIT and
// ROLLBACK, CREATE TABLE, ALTER TABLE ... ADD, INSERT, UPDATE and DELETE
// become calls of the engine's operations; UPDATE and DELETE change or
// delete the rows of a table cursor one by one. Failures set the
// Database's own error; other statements do nothing.
//
// An engine is handed only comparisons of a column with a constant joined
// by AND and OR. A condition with LIKE, NOT LIKE, IS NULL, IS NOT NULL or a
// comparison of two columns reaches the engine without those parts, which
// selects more rows than it should; UPDATE and DELETE then decide each row
// the engine gives by the whole condition themselves, so that no row the
// condition excludes is changed.
#include <string.h>

#include "Common/database/ConditionValues.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/RuntimeSQL.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/kernel/RelocEntry.h"

namespace {

enum : int32_t { kMaxKeyColumns = 256 };

struct WantedColumn {
    WantedColumn* next;
    stringStorage* name;
};

struct Statement {
    DatabaseObject* database;
    SQLText text;
    ZIRUzaEngineDefinition* engine;

    bool Fail(int32_t code, const char* message)
    {
        sqlSetError(database, code, message);
        return false;
    }
    bool Fail(int32_t code, const string& message)
    {
        sqlSetError(database, code, message);
        return false;
    }
    string Next() { return sqlNextToken(text); }
    // Reads the next token; false, with a syntax error of the message,
    // unless it is the keyword.
    bool Expect(const char* keyword, const char* message)
    {
        return sqlIsKeyword(Next(), keyword) || Fail(kSQLSyntaxError, message);
    }
};

// Frees a list linked through `next`.
template <typename Node>
void FreeList(Node* list)
{
    while (Node* node = list) {
        list = node->next;
        delete node;
    }
}

string ValueToken(const string& token)
{
    const char c = token.Length() > 0 ? token.CString()[0] : 0;
    return c == '\'' || c == '"' ? mid(token, 1, token.Length() - 2) : token;
}

// The type words, the optional length of a text type and NOT NULL. The
// token after the definition becomes `t`.
bool ParseColumnType(Statement& s, int32_t* type, int32_t* nullable, string& t)
{
    const string word = s.Next();
    bool text = false;
    if (sqlIsKeyword(word, "char") || sqlIsKeyword(word, "character") || sqlIsKeyword(word, "varchar")) {
        *type = kColumnText;
        text = true;
    } else if (sqlIsKeyword(word, "smallint")) {
        *type = kColumnSmallInt;
    } else if (sqlIsKeyword(word, "integer")) {
        *type = kColumnInteger;
    } else if (sqlIsKeyword(word, "float")) {
        *type = kColumnFloat;
    } else if (sqlIsKeyword(word, "double")) {
        *type = kColumnDouble;
    } else if (sqlIsKeyword(word, "date")) {
        *type = kColumnDate;
    } else if (sqlIsKeyword(word, "time")) {
        *type = kColumnTime;
    } else if (sqlIsKeyword(word, "timestamp")) {
        *type = kColumnTimestamp;
    } else if (sqlIsKeyword(word, "boolean")) {
        *type = kColumnBoolean;
    } else if (sqlIsKeyword(word, "long")) {
        const string second = s.Next();
        if (sqlIsKeyword(second, "varchar"))
            *type = kColumnLongVarChar;
        else if (sqlIsKeyword(second, "varbinary"))
            *type = kColumnLongVarBinary;
        else
            return s.Fail(kSQLSyntaxError, "Expecting field type");
    } else {
        return s.Fail(kSQLSyntaxError, "Expecting field type");
    }
    if (text) {
        const string open = s.Next();
        if (open == "(") {
            if (!sqlValidInteger(s.Next())) return s.Fail(kSQLWrongToken, "Invalid field constraint");
            if (s.Next() != ")") return s.Fail(kSQLSyntaxError, "Expecting ')'");
        } else {
            sqlPushBackToken(s.text, open);
        }
    }
    *nullable = 1;
    t = s.Next();
    if (sqlIsKeyword(t, "not")) {
        if (!s.Expect("null", "Expecting 'NULL'")) return false;
        *nullable = 0;
        t = s.Next();
    }
    return true;
}

void CreateTable(Statement& s)
{
    if (!sqlIsKeyword(s.Next(), "table")) return;
    const string name = s.Next();
    if (s.Next() != "(") {
        s.Fail(kSQLSyntaxError, "Expecting '('");
        return;
    }
    columnDefinition* columns = nullptr;
    columnDefinition** tail = &columns;
    int32_t columnCount = 0;
    uint8_t keys[kMaxKeyColumns];
    int32_t keyCount = 0;
    bool ok = true;
    for (string t; ok && t != ")";) {
        t = s.Next();
        if (sqlIsKeyword(t, "primary")) {
            if (!s.Expect("key", "Expecting 'KEY'")) {
                ok = false;
                break;
            }
            if (s.Next() != "(") {
                ok = s.Fail(kSQLSyntaxError, "Expecting '('");
                break;
            }
            for (;;) {
                const string key = s.Next();
                if (!sqlValidIdentifier(key)) {
                    ok = s.Fail(kSQLWrongToken, "Invalid column name");
                    break;
                }
                int32_t position = 0;
                columnDefinition* d = columns;
                while (d && d->name.Compare(key) != 0) {
                    d = d->next;
                    ++position;
                }
                if (!d) {
                    ok = s.Fail(kSQLWrongToken, "Invalid column");
                    break;
                }
                if (position > 255 || keyCount == kMaxKeyColumns) {
                    ok = s.Fail(kSQLWrongToken, "Too many columns");
                    break;
                }
                keys[keyCount++] = (uint8_t)position;
                const string after = s.Next();
                if (after == ")") break;
                if (after != ",") {
                    ok = s.Fail(kSQLWrongToken, "Expecting ',' or ')'");
                    break;
                }
            }
            // The token after the key list closes the table, whatever it is.
            if (ok) s.Next();
            break;
        }
        columnDefinition* column = new columnDefinition{nullptr, t, 0, 1};
        if (!ParseColumnType(s, &column->type, &column->nullable, t)) {
            delete column;
            ok = false;
            break;
        }
        *tail = column;
        tail = &column->next;
        ++columnCount;
        if (t != "," && t != ")") ok = s.Fail(kSQLSyntaxError, "Expecting ',' or ')'");
    }
    if (ok && s.engine->createTableOp)
        s.engine->createTableOp(s.database->dbDatabase, name.GetStringStorage(), columns, keys, keyCount);
    FreeList(columns);
}

void AlterTable(Statement& s)
{
    if (!sqlIsKeyword(s.Next(), "table")) return;
    const string name = s.Next();
    const string action = s.Next();
    if (sqlIsKeyword(action, "drop")) {
        s.Fail(kSQLDropColumn, "Dropping columns is not supported for this database");
        return;
    }
    if (!sqlIsKeyword(action, "add")) {
        s.Fail(kSQLSyntaxError, "Expected 'ADD'");
        return;
    }
    string column = s.Next();
    if (sqlIsKeyword(column, "column")) column = s.Next();
    columnDefinition definition = {nullptr, column, 0, 1};
    string t;
    if (!ParseColumnType(s, &definition.type, &definition.nullable, t)) return;
    if (s.engine->addColumnOp)
        s.engine->addColumnOp(s.database->dbDatabase, name.GetStringStorage(), &definition, definition.nullable);
}

void Insert(Statement& s)
{
    if (!s.Expect("into", "Expecting 'INTO'")) return;
    const string name = s.Next();
    if (!sqlValidIdentifier(name)) {
        s.Fail(kSQLWrongToken, "Invalid table name");
        return;
    }
    if (s.Next() != "(") {
        s.Fail(kSQLSyntaxError, "Expecting '('");
        return;
    }
    DatabaseRecordColumn* columns = nullptr;
    DatabaseRecordColumn** tail = &columns;
    bool ok = true;
    for (;;) {
        const string column = s.Next();
        if (!sqlValidIdentifier(column)) {
            ok = s.Fail(kSQLWrongToken, "Invalid column name");
            break;
        }
        *tail = new DatabaseRecordColumn{nullptr, column, string(), kColumnText};
        tail = &(*tail)->next;
        const string t = s.Next();
        if (t == ")") break;
        if (t != ",") {
            ok = s.Fail(kSQLSyntaxError, "Expecting ')'");
            break;
        }
    }
    ok = ok && s.Expect("values", "Expecting 'VALUES'");
    if (ok && s.Next() != "(") ok = s.Fail(kSQLSyntaxError, "Expecting '('");
    DatabaseRecordColumn* next = columns;
    string t;
    while (ok) {
        const string value = s.Next();
        if (!next) {
            ok = s.Fail(kSQLMismatch, "Mismatched INSERT columns");
            break;
        }
        next->value = ValueToken(value);
        next = next->next;
        t = s.Next();
        if (t != ",") break;
    }
    if (ok && next) ok = s.Fail(kSQLMismatch, "Mismatched INSERT columns");
    if (ok && t != ")") ok = s.Fail(kSQLSyntaxError, "Expecting ')'");
    if (ok && s.engine->insertRowOp) s.engine->insertRowOp(s.database->dbDatabase, name.GetStringStorage(), columns);
    FreeList(columns);
}

// Whether the engine is handed the whole condition; otherwise the runtime
// decides each row as well.
bool EngineTakesWhole(const selectConstraint* node)
{
    if (!node) return true;
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return EngineTakesWhole(node->left) && EngineTakesWhole(node->right);
    return node->op >= kOperatorEqual && node->op <= kOperatorNotEqual && !node->rightIsColumn;
}

// The whole condition, with its columns found among the cursor's, for
// deciding each row the engine gives.
struct RowTest {
    RowTest* left = nullptr;
    RowTest* right = nullptr;
    int32_t op = 0;
    int32_t function = 0;
    int32_t column = -1;
    int32_t rightColumn = -1;  // -1: the value is a constant
    string value;
    ConditionOperand operand;  // a constant, read once
    ~RowTest()
    {
        delete left;
        delete right;
    }
};

// Null with error 206 when a column is not the cursor's.
RowTest* BuildRowTest(Statement& s, DatabaseCursorObject* cursor, const selectConstraint* node, bool* ok)
{
    if (!node || !*ok) return nullptr;
    RowTest* test = new RowTest;
    test->op = node->op;
    if (node->op == kOperatorAnd || node->op == kOperatorOr) {
        test->left = BuildRowTest(s, cursor, node->left, ok);
        test->right = BuildRowTest(s, cursor, node->right, ok);
        return test;
    }
    test->function = node->function;
    test->value = node->value;
    if (!node->rightIsColumn) test->operand.Set(node->value);
    test->column = CursorColumnIndex(cursor, node->column);
    if (test->column < 0) {
        *ok = s.Fail(kSQLUnknownColumn, string("Unknown column: ") + node->column);
        return test;
    }
    if (node->rightIsColumn) {
        test->rightColumn = CursorColumnIndex(cursor, node->value);
        if (test->rightColumn < 0) *ok = s.Fail(kSQLUnknownColumn, string("Unknown column: ") + node->value);
    }
    return test;
}

bool RowPasses(DatabaseCursorObject* cursor, const RowTest* test)
{
    if (!test) return true;
    if (test->op == kOperatorAnd) return RowPasses(cursor, test->left) && RowPasses(cursor, test->right);
    if (test->op == kOperatorOr) return RowPasses(cursor, test->left) || RowPasses(cursor, test->right);
    ZIRUzaCursorDefinition* table = cursor->cursorTable;
    if (!cursor->dbCursor || !table || !table->valueOp) return false;
    ConditionOperand columnOperand;
    const ConditionOperand* operand = &test->operand;
    if (test->rightColumn >= 0) {
        // A comparison with a column that is NULL in the row passes nothing.
        const void* rightData = nullptr;
        uint8_t rightType = 0;
        int32_t rightLength = 0;
        table->valueOp(cursor->dbCursor, test->rightColumn, &rightData, &rightType, &rightLength);
        if (table->releaseValueOp) table->releaseValueOp(cursor->dbCursor);
        if (rightType == 0) return false;
        columnOperand.Set(CursorValueText(cursor, test->rightColumn));
        operand = &columnOperand;
    }
    const void* data = nullptr;
    uint8_t type = 0;
    int32_t length = 0;
    table->valueOp(cursor->dbCursor, test->column, &data, &type, &length);
    string held;
    if (type == kColumnStringObject && data && length >= 4) {
        stringStorage* storage;
        memcpy(&storage, data, sizeof storage);
        held = string(storage);
        type = kColumnText;
        data = held.CString();
        length = (int32_t)held.Length();
    }
    bool passes;
    if (test->op == kOperatorIsNull)
        passes = type == 0;
    else if (test->op == kOperatorIsNotNull)
        passes = type != 0;
    else
        passes = ValuePassesComparison(type, data, length, test->op, test->function, *operand);
    if (table->releaseValueOp) table->releaseValueOp(cursor->dbCursor);
    return passes;
}

// The rows of the table the condition selects, as a RecordSet over the
// engine's table cursor, and the test the runtime applies on top (none
// when the engine took the whole condition). False when the statement
// must stop.
bool OpenRows(Statement& s, const string& table, const selectConstraint* condition, DatabaseCursorObject** rows,
              RowTest** test)
{
    *rows = nullptr;
    *test = nullptr;
    if (!s.engine->tableCursorOp) return false;
    ZEFAcolumnConstraints* tree = BuildTableConstraint(condition, false);
    string all("*");
    WantedColumn wanted = {nullptr, all.GetStringStorage()};
    RuntimeObject* result = s.engine->tableCursorOp(s.database->dbDatabase, table.GetStringStorage(), &wanted, tree);
    disposeZEFAcolumnConstraint(tree);
    if (!result) return false;
    if (!IsCursorObject(result)) {
        RuntimeUnlockObject(result);
        return false;
    }
    *rows = reinterpret_cast<DatabaseCursorObject*>(result);
    if (EngineTakesWhole(condition)) return true;
    bool ok = true;
    *test = BuildRowTest(s, *rows, condition, &ok);
    if (ok) return true;
    delete *test;
    *test = nullptr;
    RuntimeUnlockObject(result);
    *rows = nullptr;
    return false;
}

struct updateAssignment {
    updateAssignment* next;
    string column;
    int32_t index;
    string value;
};

void Update(Statement& s)
{
    const string table = s.Next();
    if (!s.Expect("set", "Expecting 'SET'")) return;
    updateAssignment* assignments = nullptr;
    selectConstraint* condition = nullptr;
    bool ok = true;
    for (;;) {
        const string column = s.Next();
        if (!sqlValidIdentifier(column)) {
            ok = s.Fail(kSQLWrongToken, "Invalid column name");
            break;
        }
        if (s.Next() != "=") {
            ok = s.Fail(kSQLSyntaxError, "Expecting '='");
            break;
        }
        // Each goes to the front: the last one written is applied first.
        assignments = new updateAssignment{assignments, column, -1, ValueToken(s.Next())};
        const string t = s.Next();
        if (t == ",") continue;
        if (sqlIsKeyword(t, "where")) ok = ParseSelectConstraint(s.database, s.text, &condition);
        break;
    }
    DatabaseCursorObject* rows = nullptr;
    RowTest* test = nullptr;
    if (ok && OpenRows(s, table, condition, &rows, &test)) {
        for (updateAssignment* a = assignments; a; a = a->next) a->index = CursorColumnIndex(rows, a->column);
        while (ok && !cursorEOFGetter(rows, 0)) {
            if (test && !RowPasses(rows, test)) {
                cursorMoveNext(rows);
                continue;
            }
            cursorEdit(rows);
            for (updateAssignment* a = assignments; ok && a; a = a->next) {
                if (a->index < 0) {
                    ok = s.Fail(kSQLMismatch, string("The column ") + a->column + string(" does not exist in table ") +
                                                  table);
                    break;
                }
                RuntimeObject* field = cursorGetFieldByIndex(rows, a->index + 1);
                databaseCursorFieldSetString(field, a->value.GetStringStorage());
                if (field) RuntimeUnlockObject(field);
            }
            if (!ok) break;
            cursorUpdate(rows);
            cursorMoveNext(rows);
        }
        RuntimeUnlockObject(&rows->header);
    }
    delete test;
    delete condition;
    FreeList(assignments);
}

void Delete(Statement& s)
{
    if (!s.Expect("from", "Expecting 'FROM'")) return;
    const string table = s.Next();
    selectConstraint* condition = nullptr;
    if (sqlIsKeyword(s.Next(), "where") && !ParseSelectConstraint(s.database, s.text, &condition)) return;
    DatabaseCursorObject* rows = nullptr;
    RowTest* test = nullptr;
    if (OpenRows(s, table, condition, &rows, &test)) {
        while (!cursorEOFGetter(rows, 0)) {
            if (!test || RowPasses(rows, test)) cursorDeleteRecord(rows);
            cursorMoveNext(rows);
        }
        RuntimeUnlockObject(&rows->header);
    }
    delete test;
    delete condition;
}

}  // namespace

extern "C" void runtimeSQLExecute(DatabaseObject* database, stringStorage* textStorage)
{
    QZ_ENTRY_FRAME();
    ZIRUzaEngineDefinition* engine = ConnectedEngine(database);
    if (!engine) return;
    string statement(textStorage);
    while (statement.Length() > 0 && statement.CString()[statement.Length() - 1] == ';')
        statement = left(statement, statement.Length() - 1);
    Statement s{database, SQLText(statement), engine};
    const string first = s.Next();
    if (sqlIsKeyword(first, "commit")) {
        if (engine->commitOp) engine->commitOp(database->dbDatabase);
    } else if (sqlIsKeyword(first, "rollback")) {
        if (engine->rollbackOp) engine->rollbackOp(database->dbDatabase);
    } else if (sqlIsKeyword(first, "create")) {
        CreateTable(s);
    } else if (sqlIsKeyword(first, "alter")) {
        AlterTable(s);
    } else if (sqlIsKeyword(first, "update")) {
        Update(s);
    } else if (sqlIsKeyword(first, "delete")) {
        Delete(s);
    } else if (sqlIsKeyword(first, "insert")) {
        Insert(s);
    } else if (sqlIsKeyword(first, "drop")) {
        s.Fail(kSQLDropTable, "Dropping tables from this database is not currently supported.");
    }
}

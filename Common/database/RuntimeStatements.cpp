// Database.SQLExecute for an engine that takes no SQL text: COMMIT and
// ROLLBACK, CREATE TABLE, ALTER TABLE ... ADD, INSERT, UPDATE and DELETE
// become calls of the engine's operations; UPDATE and DELETE change or
// delete the rows of a table cursor one by one. Failures set the
// Database's own error. A SELECT does nothing here (SQLSelect runs it).
//
// Every statement is read to its end before the engine is called: a token
// the grammar does not take where it stands, or anything but ";" and
// blanks after the statement's end, is a syntax error and changes nothing.
// A WHERE whose keyword is mistyped must never widen an UPDATE or DELETE to
// every row, nor a condition lose the part after its first comparison.
//
// An engine is handed only comparisons of a column with a constant joined
// by AND and OR. A condition with LIKE, NOT LIKE, IS NULL, IS NOT NULL or a
// comparison of two columns reaches the engine without those parts, which
// selects more rows than it should; UPDATE and DELETE then decide each row
// the engine gives by the whole condition themselves, so that no row the
// condition excludes is changed.
#include <string.h>

#include <vector>

#include "Common/database/ConditionValues.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/RuntimeSQL.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/database/SQLRowTest.h"
#include "Common/kernel/RelocEntry.h"

namespace {

enum : int32_t { kMaxKeyColumns = 256 };

struct WantedColumn {
    WantedColumn* next;
    stringStorage* name;
};

// The value a token of INSERT or SET stands for, as an engine is handed
// values: the bare word NULL is NULL, no text at all; a quoted text loses
// its quotes, and an empty one ('') is a text of no bytes, which an engine
// keeps apart from NULL; a number or any other word is its text.
string ValueToken(const string& token)
{
    const char c = token.Length() > 0 ? token.CString()[0] : 0;
    if (c != '\'' && c != '"') return sqlIsKeyword(token, "null") ? string() : token;
    if (token.Length() > 2) return mid(token, 1, token.Length() - 2);
    stringStorage* empty = stringStorage::Allocate(0);
    if (empty) empty->encoding = token.GetEncoding();
    return OwningString(empty);
}

// One column = value of SET.
struct updateAssignment {
    updateAssignment* next;
    string column;
    int32_t index;
    string value;
};

// Whether a column of INSERT or SET is the column, without regard to case
// as every lookup of a column goes.
bool SameColumn(const DatabaseRecordColumn* node, const string& column)
{
    return node->name.Compare(column) == 0;
}

bool SameColumn(const updateAssignment* node, const string& column)
{
    return node->column.Compare(column) == 0;
}

// Whether a node of the list names the column.
template <typename Node>
bool NamedBefore(const Node* list, const string& column)
{
    for (const Node* node = list; node; node = node->next)
        if (SameColumn(node, column)) return true;
    return false;
}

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
    // Whether the token just read may stand as a name (see sqlNameToken).
    bool Name(const string& token) { return sqlNameToken(database, text, token); }
    // Whether the token just read may name a column of INSERT or SET, the
    // columns before it in `before`: a name, and not one of them again
    // (which of two values would the row hold? A row built with the column
    // twice read as damaged). False with the error set.
    template <typename Node>
    bool NewColumn(const string& column, const Node* before)
    {
        if (!sqlValidIdentifier(column)) return Fail(kSQLWrongToken, "Invalid column name");
        if (!Name(column)) return false;
        return !NamedBefore(before, column) ||
               Fail(kSQLMismatch, string("The column ") + column + string(" is named twice"));
    }
    // Reads the next token; false, with a syntax error of the message,
    // unless it is the keyword.
    bool Expect(const char* keyword, const char* message)
    {
        return sqlIsKeyword(Next(), keyword) || Fail(kSQLSyntaxError, message);
    }
    // True when the statement ends here.
    bool End() { return sqlExpectEnd(database, text); }
    // A value of INSERT or SET (see ValueToken); false, with the error set,
    // for a token that cannot be a value.
    bool Value(string& value)
    {
        const string token = Next();
        if (!sqlValueToken(token)) return sqlUnexpectedToken(database, token);
        value = ValueToken(token);
        return true;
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
    if (!s.Expect("table", "Expecting 'TABLE'")) return;
    const string name = s.Next();
    if (!s.Name(name)) return;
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
        if (!s.text.bracketed && sqlIsKeyword(t, "primary")) {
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
                if (!s.Name(key)) {
                    ok = false;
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
            // PRIMARY KEY ends the definition: the table closes after it.
            if (ok && s.Next() != ")") ok = s.Fail(kSQLSyntaxError, "Expecting ')'");
            break;
        }
        if (!s.Name(t)) {
            ok = false;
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
    ok = ok && s.End();
    if (ok && s.engine->createTableOp)
        s.engine->createTableOp(s.database->dbDatabase, name.GetStringStorage(), columns, keys, keyCount);
    FreeList(columns);
}

void AlterTable(Statement& s)
{
    if (!s.Expect("table", "Expecting 'TABLE'")) return;
    const string name = s.Next();
    if (!s.Name(name)) return;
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
    if (!s.text.bracketed && sqlIsKeyword(column, "column")) column = s.Next();
    if (!s.Name(column)) return;
    columnDefinition definition = {nullptr, column, 0, 1};
    string t;
    if (!ParseColumnType(s, &definition.type, &definition.nullable, t)) return;
    // One column is added: the statement ends after its definition.
    if (!t.IsEmpty()) {
        sqlUnexpectedToken(s.database, t);
        return;
    }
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
    if (!s.Name(name)) return;
    if (s.Next() != "(") {
        s.Fail(kSQLSyntaxError, "Expecting '('");
        return;
    }
    DatabaseRecordColumn* columns = nullptr;
    DatabaseRecordColumn** tail = &columns;
    bool ok = true;
    for (;;) {
        const string column = s.Next();
        if (!s.NewColumn(column, columns)) {
            ok = false;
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
        string value;
        if (!s.Value(value)) {
            ok = false;
            break;
        }
        if (!next) {
            ok = s.Fail(kSQLMismatch, "Mismatched INSERT columns");
            break;
        }
        next->value = value;
        next = next->next;
        t = s.Next();
        if (t != ",") break;
    }
    if (ok && next) ok = s.Fail(kSQLMismatch, "Mismatched INSERT columns");
    if (ok && t != ")") ok = s.Fail(kSQLSyntaxError, "Expecting ')'");
    // One row: a second row of VALUES is refused rather than dropped.
    if (ok) {
        t = s.Next();
        if (t == ",")
            ok = s.Fail(kSQLSyntaxError, "Only one row of VALUES can be inserted by a statement");
        else if (!t.IsEmpty())
            ok = sqlUnexpectedToken(s.database, t);
    }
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

// Whether a comparison of the condition names a column not among `names`;
// the first such name in `missing`.
bool NamesMissingColumn(const selectConstraint* node, const std::vector<string>& names, string& missing)
{
    if (!node) return false;
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return NamesMissingColumn(node->left, names, missing) || NamesMissingColumn(node->right, names, missing);
    for (const string* name : {&node->column, node->rightIsColumn ? &node->value : nullptr}) {
        if (!name) continue;
        bool found = false;
        for (size_t i = 0; !found && i < names.size(); ++i) found = names[i].Compare(*name) == 0;
        if (found) continue;
        missing = *name;
        return true;
    }
    return false;
}

// Whether a comparison names a column by a table other than `table`; the
// first such column, as written, in `foreign`.
bool QualifiedByAnother(const selectConstraint* node, const string& table, string& foreign)
{
    if (!node) return false;
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return QualifiedByAnother(node->left, table, foreign) || QualifiedByAnother(node->right, table, foreign);
    if (!node->qualifier.IsEmpty() && node->qualifier.Compare(table) != 0) {
        foreign = node->qualifier + string(".") + node->column;
        return true;
    }
    if (node->rightIsColumn && !node->rightQualifier.IsEmpty() && node->rightQualifier.Compare(table) != 0) {
        foreign = node->rightQualifier + string(".") + node->value;
        return true;
    }
    return false;
}

// The engine gave no rows and said nothing: the statement says why, when
// the table or a column of the condition is not there, instead of reporting
// success for a statement that changed nothing.
void ExplainNoRows(Statement& s, const string& table, const selectConstraint* condition)
{
    if (s.database->errorCode != 0) return;
    if (s.engine->errorCodeOp && s.engine->errorCodeOp(s.database->dbDatabase) != 0) return;
    RuntimeObject* listing = databaseFieldSchema(s.database, table.GetStringStorage());
    if (!listing || !IsCursorObject(listing)) {
        if (listing) RuntimeUnlockObject(listing);
        s.Fail(kSQLUnknownTable, string("Invalid table ") + table);
        return;
    }
    DatabaseCursorObject* columns = reinterpret_cast<DatabaseCursorObject*>(listing);
    std::vector<string> names;
    for (; !cursorEOFGetter(columns, 0); cursorMoveNext(columns)) names.push_back(CursorValueText(columns, 0));
    RuntimeUnlockObject(listing);
    string missing;
    if (NamesMissingColumn(condition, names, missing)) s.Fail(kSQLUnknownColumn, string("Unknown column: ") + missing);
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
    // The one table is the only one a column may be named by: `zz.a` is
    // no column of the statement, never taken for the table's own.
    string foreign;
    if (QualifiedByAnother(condition, table, foreign))
        return s.Fail(kSQLUnknownColumn, string("Unknown column: ") + foreign);
    ZEFAcolumnConstraints* tree = BuildTableConstraint(condition, false);
    string all("*");
    WantedColumn wanted = {nullptr, all.GetStringStorage()};
    RuntimeObject* result = s.engine->tableCursorOp(s.database->dbDatabase, table.GetStringStorage(), &wanted, tree);
    disposeZEFAcolumnConstraint(tree);
    if (!result) {
        ExplainNoRows(s, table, condition);
        return false;
    }
    if (!IsCursorObject(result)) {
        RuntimeUnlockObject(result);
        return false;
    }
    *rows = reinterpret_cast<DatabaseCursorObject*>(result);
    if (EngineTakesWhole(condition)) return true;
    // The whole condition, with its columns found among the cursor's, for
    // deciding each row the engine gives. Every column is the table's (a
    // column named by another table was refused above).
    const auto locate = [rows](const string& column, const string&, const string&, RowTestColumn& found) {
        found.cursor = rows;
        found.index = CursorColumnIndex(*rows, column);
        return found.index >= 0;
    };
    string missing;
    *test = BuildRowTest(condition, locate, &missing);
    if (*test) return true;
    s.Fail(kSQLUnknownColumn, string("Unknown column: ") + missing);
    RuntimeUnlockObject(result);
    *rows = nullptr;
    return false;
}

void Update(Statement& s)
{
    const string table = s.Next();
    if (!s.Name(table) || !s.Expect("set", "Expecting 'SET'")) return;
    updateAssignment* assignments = nullptr;
    selectConstraint* condition = nullptr;
    bool ok = true;
    for (;;) {
        const string column = s.Next();
        if (!s.NewColumn(column, assignments)) {
            ok = false;
            break;
        }
        if (s.Next() != "=") {
            ok = s.Fail(kSQLSyntaxError, "Expecting '='");
            break;
        }
        string value;
        if (!s.Value(value)) {
            ok = false;
            break;
        }
        // Each goes to the front: the last one written is applied first.
        assignments = new updateAssignment{assignments, column, -1, value};
        const string t = s.Next();
        if (t == ",") continue;
        if (sqlIsKeyword(t, "where"))
            ok = ParseSelectConstraint(s.database, s.text, &condition) && s.End();
        else if (!t.IsEmpty())
            ok = sqlUnexpectedToken(s.database, t);
        break;
    }
    DatabaseCursorObject* rows = nullptr;
    RowTest* test = nullptr;
    if (ok && OpenRows(s, table, condition, &rows, &test)) {
        for (updateAssignment* a = assignments; a; a = a->next) a->index = CursorColumnIndex(rows, a->column);
        // A column the table lacks is refused before any row is changed,
        // whether or not a row passes the condition.
        for (updateAssignment* a = assignments; ok && a; a = a->next)
            if (a->index < 0)
                ok = s.Fail(kSQLMismatch,
                            string("The column ") + a->column + string(" does not exist in table ") + table);
        while (ok && !cursorEOFGetter(rows, 0)) {
            if (test && !RowPasses(test)) {
                // A value the engine could not read (a damaged file) fails
                // the statement, never passes for NULL.
                if (TakeEngineError(s.database)) break;
                cursorMoveNext(rows);
                continue;
            }
            cursorEdit(rows);
            for (updateAssignment* a = assignments; a; a = a->next) {
                RuntimeObject* field = cursorGetFieldByIndex(rows, a->index + 1);
                databaseCursorFieldSetString(field, a->value.GetStringStorage());
                if (field) RuntimeUnlockObject(field);
            }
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
    if (!s.Name(table)) return;
    selectConstraint* condition = nullptr;
    const string t = s.Next();
    if (sqlIsKeyword(t, "where")) {
        if (!ParseSelectConstraint(s.database, s.text, &condition)) return;
        if (!s.End()) {
            delete condition;
            return;
        }
    } else if (!t.IsEmpty()) {
        // Without WHERE a DELETE empties the table: only when nothing follows.
        sqlUnexpectedToken(s.database, t);
        return;
    }
    DatabaseCursorObject* rows = nullptr;
    RowTest* test = nullptr;
    if (OpenRows(s, table, condition, &rows, &test)) {
        while (!cursorEOFGetter(rows, 0)) {
            if (!test || RowPasses(test))
                cursorDeleteRecord(rows);
            else if (TakeEngineError(s.database))
                break;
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
    Statement s{database, SQLText(sqlStatementText(textStorage)), engine};
    if (!sqlEveryQuoteClosed(database, s.text.text)) return;
    const string first = s.Next();
    if (first.IsEmpty() || sqlIsKeyword(first, "select")) {
        // Nothing to run: an empty statement, or a SELECT, whose rows only
        // SQLSelect gives.
    } else if (sqlIsKeyword(first, "commit")) {
        if (s.End() && engine->commitOp) engine->commitOp(database->dbDatabase);
    } else if (sqlIsKeyword(first, "rollback")) {
        if (s.End() && engine->rollbackOp) engine->rollbackOp(database->dbDatabase);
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
    } else {
        s.Fail(kSQLSyntaxError, string("Unknown statement ") + first);
    }
}

// Database.SQLSelect for an engine that only offers table cursors: the
// runtime parses the SELECT, checks every table and column against the
// engine's schema, and answers with a cursor of its own: the join cursor,
// the ordered cursor over it for ORDER BY, or the aggregate cursor for
// COUNT(*), MIN, MAX, SUM, AVG and GROUP BY.
//
// The statement is read to its end: after its clauses (WHERE, ORDER BY,
// GROUP BY, in that order) only ";" and blanks may follow. A column that no
// FROM table has, in the select list or as an ORDER BY or GROUP BY key, is
// an error (206), and so is an ORDER BY number naming no selected column:
// an ORDER BY that cannot be honoured never gives unsorted or no rows as a
// success.
#include "Common/database/ColumnTypeCodes.h"
#include "Common/database/ConditionValues.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/RuntimeSQL.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/NumberText.h"

namespace {

enum : int32_t {
    kMaxSortKeys = 32,
    // An ORDER BY number that names no column.
    kNoSuchColumn = -2,
    // Tables of one join: its nested loop recurses once per table.
    kMaxJoinTables = 64,
};

struct ParsedSelect {
    selectColumn* columns = nullptr;
    selectTable* tables = nullptr;
    selectConstraint* condition = nullptr;
    sortSpec keys[kMaxSortKeys];
    int32_t keyCount = 0;
    int32_t hiddenCount = 0;
    bool hasAggregate = false;
    bool grouped = false;

    ~ParsedSelect()
    {
        disposeSelectColumns(columns);
        disposeSelectTables(tables);
        delete condition;
    }
};

// Whatever a failure leaves set stays; these only make the steps short.
struct Parser {
    DatabaseObject* database;
    SQLText text;
    ParsedSelect& parsed;
    selectColumn** columnTail;
    selectTable** tableTail;

    bool Fail(int32_t code, const char* message)
    {
        sqlSetError(database, code, message);
        return false;
    }

    // Whether the token just read may name a column or table here (`*` as
    // well where `star`): false with 201 and `message` for a token that
    // cannot be a name, with 200 for a word of the grammar.
    bool Name(const string& token, const char* message, bool star = false)
    {
        if (!(star && token == "*") && !sqlValidIdentifier(token)) return Fail(kSQLWrongToken, message);
        return sqlNameToken(database, text, token);
    }

    void AppendColumn(const string& name, const string& qualifier, int32_t aggregate)
    {
        selectColumn* column = new selectColumn;
        column->name = name;
        column->qualifier = qualifier;
        column->aggregate = aggregate;
        *columnTail = column;
        columnTail = &column->next;
    }

    // A name of ORDER BY or GROUP BY: a hidden select column, numbered
    // after validation. False, with `message` (201), when a qualifier is
    // not followed by a name.
    bool AppendHiddenKey(const string& first, bool descending, const char* message)
    {
        string qualifier, name = first;
        const string after = sqlNextToken(text);
        if (after == ".") {
            qualifier = first;
            name = sqlNextToken(text);
            if (!Name(name, message)) return false;
        } else {
            sqlPushBackToken(text, after);
        }
        AppendColumn(name, qualifier, kAggregateNone);
        ++parsed.hiddenCount;
        parsed.keys[parsed.keyCount++] = sortSpec{-1, (uint8_t)(descending ? 1 : 0)};
        return true;
    }

    bool SelectList()
    {
        for (;;) {
            string qualifier, name = sqlNextToken(text);
            int32_t aggregate = kAggregateNone;
            if (!Name(name, "Invalid column/table name", true)) return false;
            string t = sqlNextToken(text);
            if (t == ".") {
                qualifier = name;
                name = sqlNextToken(text);
                if (!Name(name, "Invalid column name", true)) return false;
            } else if (t == "(") {
                if (sqlIsKeyword(name, "count")) {
                    if (sqlNextToken(text) != "*") return Fail(kSQLWrongToken, "Only COUNT(*) supported");
                    name = string("*");
                    aggregate = kAggregateCount;
                } else if (sqlIsKeyword(name, "min") || sqlIsKeyword(name, "max") || sqlIsKeyword(name, "sum") ||
                           sqlIsKeyword(name, "avg")) {
                    aggregate = sqlIsKeyword(name, "min")   ? kAggregateMinimum
                                : sqlIsKeyword(name, "max") ? kAggregateMaximum
                                : sqlIsKeyword(name, "sum") ? kAggregateSum
                                                            : kAggregateAverage;
                    name = sqlNextToken(text);
                    if (!Name(name, "Invalid column/table name")) return false;
                    const string after = sqlNextToken(text);
                    if (after == ".") {
                        qualifier = name;
                        name = sqlNextToken(text);
                        if (!Name(name, "Invalid column name")) return false;
                    } else {
                        sqlPushBackToken(text, after);
                    }
                } else {
                    return Fail(kSQLWrongToken, "Unsupported SELECT function");
                }
                if (sqlNextToken(text) != ")") return Fail(kSQLSyntaxError, "Expected ')'");
                parsed.hasAggregate = true;
            } else {
                sqlPushBackToken(text, t);
            }
            AppendColumn(name, qualifier, aggregate);
            t = sqlNextToken(text);
            if (sqlIsKeyword(t, "from")) return true;
            if (t != ",") return Fail(kSQLSyntaxError, "Expecting ','");
        }
    }

    bool EndsFromList(const string& t) const
    {
        return t.IsEmpty() || (!text.bracketed && (sqlIsKeyword(t, "where") || sqlIsKeyword(t, "order") ||
                                                   sqlIsKeyword(t, "group")));
    }

    // The FROM list; `t` becomes the token that ended it. A word of the
    // grammar is never taken for a table or its alias: `FROM t AND` or
    // `FROM t SET WHERE ...` is refused, not read as a table named t called
    // AND or SET.
    bool FromList(string& t)
    {
        for (int32_t count = 1;; ++count) {
            if (count > kMaxJoinTables) return Fail(kSQLWrongToken, "Too many tables");
            selectTable* table = new selectTable;
            *tableTail = table;
            tableTail = &table->next;
            table->alias = table->name = sqlNextToken(text);
            if (!sqlNameToken(database, text, table->name)) return false;
            t = sqlNextToken(text);
            if (EndsFromList(t)) return true;
            if (t == ",") continue;
            if (!sqlValidIdentifier(t)) return Fail(kSQLWrongToken, "Invalid table name");
            if (!sqlNameToken(database, text, t)) return false;
            table->alias = t;
            t = sqlNextToken(text);
            if (EndsFromList(t)) return true;
            if (t != ",") return Fail(kSQLSyntaxError, "Expecting ','");
        }
    }

    bool OrderBy(string& t)
    {
        if (!sqlIsKeyword(sqlNextToken(text), "by")) return Fail(kSQLSyntaxError, "Expecting 'BY'");
        for (;;) {
            if (parsed.keyCount == kMaxSortKeys) return Fail(kSQLWrongToken, "Too many ORDER BY columns");
            const string k = sqlNextToken(text);
            const char* invalid = parsed.keyCount == 0 ? "Invalid ORDER BY column" : "Invalid column index";
            if (sqlValidInteger(k)) {
                // A 1-based number of a selected column; checked once the
                // columns are known. Past 32 bits it names none.
                const int64_t number = uatoll(k.CString());
                const int32_t column = number >= 1 && number <= INT32_MAX ? (int32_t)(number - 1) : kNoSuchColumn;
                parsed.keys[parsed.keyCount] = sortSpec{column, 0};
                numbered[parsed.keyCount++] = true;
            } else if (!Name(k, invalid) || !AppendHiddenKey(k, false, invalid)) {
                return false;
            }
            t = sqlNextToken(text);
            if (sqlIsKeyword(t, "asc")) {
                t = sqlNextToken(text);
            } else if (sqlIsKeyword(t, "desc")) {
                parsed.keys[parsed.keyCount - 1].descending = 1;
                t = sqlNextToken(text);
            }
            if (t != ",") return true;
        }
    }

    bool GroupBy()
    {
        if (parsed.keyCount > 0)
            return Fail(kSQLWrongToken, "ORDER BY can't be used in conjunction with GROUP BY");
        if (!sqlIsKeyword(sqlNextToken(text), "by")) return Fail(kSQLSyntaxError, "Expecting 'BY'");
        const string g = sqlNextToken(text);
        if (!Name(g, "Invalid GROUP BY column") || !AppendHiddenKey(g, false, "Invalid GROUP BY column"))
            return false;
        parsed.grouped = true;
        const string t = sqlNextToken(text);
        if (t == ",") return Fail(kSQLWrongToken, "Only single GROUP BY columns currently supported");
        if (sqlIsKeyword(t, "order")) return Fail(kSQLWrongToken, "ORDER BY can't be used in conjunction with GROUP BY");
        sqlPushBackToken(text, t);
        return true;
    }

    bool Parse()
    {
        if (!sqlIsKeyword(sqlNextToken(text), "select")) return Fail(kSQLSyntaxError, "Expected 'SELECT'");
        if (!SelectList()) return false;
        string t;
        if (!FromList(t)) return false;
        if (sqlIsKeyword(t, "where")) {
            if (!ParseSelectConstraint(database, text, &parsed.condition)) return false;
            t = sqlNextToken(text);
        }
        if (sqlIsKeyword(t, "order") && !OrderBy(t)) return false;
        if (sqlIsKeyword(t, "group")) {
            if (!GroupBy()) return false;
            t = sqlNextToken(text);
        }
        // Nothing may follow the clauses: no clause is dropped unread.
        return t.IsEmpty() || sqlUnexpectedToken(database, t);
    }

    // Whether each key is a number written in ORDER BY (not a name).
    bool numbered[kMaxSortKeys] = {};
};

// One schema column of a FROM table: its name, the alias the statement
// names the table by, and its type code as the listing gives it (-1 where
// the listing says nothing of types).
struct SchemaColumn {
    const string& alias;
    const string& name;
    int32_t type;
};

// Finds the table of one side of a comparison: written before the column,
// or else the one FROM table that has a column of that name (two is an
// error, 205). The side's type is the column's where it is found.
bool ResolveSide(DatabaseObject* database, const string& qualifier, string& resolvedTable, uint8_t& resolved,
                 int32_t& type, const SchemaColumn& column)
{
    if (qualifier.IsEmpty()) {
        if (!resolvedTable.IsEmpty()) {
            sqlSetError(database, kSQLAmbiguousColumn, string("Ambiguous column reference: ") + column.name);
            return false;
        }
        resolvedTable = column.alias;
    } else if (qualifier.Compare(column.alias) != 0) {
        return true;
    }
    resolved = 1;
    type = column.type;
    return true;
}

// Resolves the WHERE tree's comparisons for one schema column of a table:
// the column on the left, and a column on the right (a bare word there,
// NULL too, names a column: one that no table has makes the statement an
// error, never a comparison that passes every row).
bool ResolveCondition(DatabaseObject* database, selectConstraint* node, const SchemaColumn& column)
{
    if (!node) return true;
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return ResolveCondition(database, node->left, column) && ResolveCondition(database, node->right, column);
    if (node->rightIsColumn && node->value.Compare(column.name) == 0 &&
        !ResolveSide(database, node->rightQualifier, node->rightResolvedTable, node->rightResolved,
                     node->rightColumnType, column))
        return false;
    if (node->column.Compare(column.name) != 0) return true;
    return ResolveSide(database, node->qualifier, node->resolvedTable, node->resolved, node->columnType, column);
}

// The first comparison with a column not resolved, or none.
const selectConstraint* Unresolved(const selectConstraint* node)
{
    if (!node) return nullptr;
    if (node->op == kOperatorAnd || node->op == kOperatorOr) {
        const selectConstraint* found = Unresolved(node->left);
        return found ? found : Unresolved(node->right);
    }
    return node->resolved && (!node->rightIsColumn || node->rightResolved) ? nullptr : node;
}

// Matches one schema column of a table with the select list.
bool ResolveColumns(DatabaseObject* database, ParsedSelect& parsed, selectTable* table, const string& s,
                    int32_t type)
{
    for (selectColumn** link = &parsed.columns; *link; link = &(*link)->next) {
        selectColumn* c = *link;
        // COUNT(*) counts the joined rows: the column it was given at the
        // first table only carries them, and is no name to match again in
        // a later table (that would make it ambiguous there).
        if (c->aggregate == kAggregateCount && c->resolved) continue;
        const bool unqualified = c->qualifier.IsEmpty();
        if (!unqualified && c->qualifier.Compare(table->alias) != 0) continue;
        if (c->name == "*") {
            if (unqualified && c->aggregate == kAggregateCount) {
                c->name = s;
                c->resolvedAlias = table->alias;
                c->resolved = 1;
                continue;
            }
            // All columns: a new resolved column goes before the "*".
            selectColumn* column = new selectColumn;
            column->name = s;
            column->columnType = type;
            if (unqualified)
                column->resolvedAlias = table->alias;
            else
                column->qualifier = c->qualifier;
            column->resolved = 1;
            column->next = c;
            *link = column;
            link = &column->next;
            continue;
        }
        if (c->name.Compare(s) != 0) continue;
        if (unqualified) {
            if (!c->resolvedAlias.IsEmpty()) {
                sqlSetError(database, kSQLAmbiguousColumn, string("Ambiguous column reference: ") + s);
                return false;
            }
            c->resolvedAlias = table->alias;
        }
        c->resolved = 1;
        c->columnType = type;
    }
    return true;
}

// SUM and AVG add numbers: over a column of texts, dates or booleans the
// statement is refused rather than answered with a sum of nothing.
bool SumsNumbers(DatabaseObject* database, const selectColumn* columns)
{
    for (const selectColumn* c = columns; c; c = c->next) {
        if ((c->aggregate != kAggregateSum && c->aggregate != kAggregateAverage) || c->columnType < 0 ||
            ComparisonRank(c->columnType) == ComparisonRank(kColumnInteger))
            continue;
        sqlSetError(database, kSQLWrongToken,
                    string(c->aggregate == kAggregateSum ? "SUM" : "AVG") + string(" takes a number column, not ") +
                        c->name);
        return false;
    }
    return true;
}

// Long binary values have no order: a key over such a column is refused
// rather than answered with rows left as they came.
bool KeysOrderable(DatabaseObject* database, const ParsedSelect& parsed)
{
    for (int32_t k = 0; k < parsed.keyCount; ++k) {
        const selectColumn* c = parsed.columns;
        for (int32_t i = 0; c && i < parsed.keys[k].column; ++i) c = c->next;
        if (!c || c->columnType != kColumnLongVarBinary) continue;
        sqlSetError(database, kSQLWrongToken,
                    string(parsed.grouped ? "GROUP BY" : "ORDER BY") +
                        string(" cannot order the long varbinary column ") + c->name);
        return false;
    }
    return true;
}

bool ValidateSelect(DatabaseObject* database, ParsedSelect& parsed)
{
    // Two tables of one name (or alias) would leave `t.c` to a guess.
    for (selectTable* table = parsed.tables; table; table = table->next) {
        for (selectTable* other = table->next; other; other = other->next) {
            if (other->alias.Compare(table->alias) != 0) continue;
            sqlSetError(database, kSQLAmbiguousColumn, string("Ambiguous table reference: ") + other->alias);
            return false;
        }
    }
    for (selectTable* table = parsed.tables; table; table = table->next) {
        RuntimeObject* schemaObject = databaseFieldSchema(database, table->name.GetStringStorage());
        if (!schemaObject) {
            sqlSetError(database, kSQLUnknownTable, string("Invalid table ") + table->name);
            return false;
        }
        DatabaseCursorObject* schema = reinterpret_cast<DatabaseCursorObject*>(schemaObject);
        bool ok = true;
        for (; ok && !cursorEOFGetter(schema, 0); cursorMoveNext(schema)) {
            if (cursorFieldCount(schema, 0) < 1) {
                sqlSetError(database, kSQLValidationError, "Internal validation error");
                ok = false;
                break;
            }
            const string s = CursorValueText(schema, 0);
            // The listing's second column is the type code, where it has one.
            const int32_t type =
                cursorFieldCount(schema, 0) >= 2 ? (int32_t)uatol(CursorValueText(schema, 1).CString()) : -1;
            ok = ResolveColumns(database, parsed, table, s, type) &&
                 ResolveCondition(database, parsed.condition, SchemaColumn{table->alias, s, type});
        }
        RuntimeUnlockObject(schemaObject);
        if (!ok) return false;
    }
    for (selectColumn** link = &parsed.columns; *link;) {
        selectColumn* c = *link;
        if (c->name == "*") {
            *link = c->next;
            delete c;
        } else {
            link = &c->next;
        }
    }
    for (selectColumn* c = parsed.columns; c; c = c->next) {
        if (c->resolved) continue;
        sqlSetError(database, kSQLUnknownColumn,
                    string("Unknown column: ") + (c->qualifier.IsEmpty() ? c->name : c->qualifier + string(".") + c->name));
        return false;
    }
    if (const selectConstraint* node = Unresolved(parsed.condition)) {
        sqlSetError(database, kSQLUnknownColumn, string("Unknown column: ") + (node->resolved ? node->value : node->column));
        return false;
    }
    return SumsNumbers(database, parsed.columns);
}

void Record(RuntimeObject* object, DatabaseObject* database, stringStorage* text, bool withDatabase)
{
    if (!object) return;
    DatabaseCursorObject* cursor = reinterpret_cast<DatabaseCursorObject*>(object);
    stringStorage::AddReference(text);
    stringStorage::RemoveReference(cursor->sqlText);
    cursor->sqlText = text;
    if (!withDatabase) return;
    RuntimeLockObject(&database->header);
    DatabaseObject* previous = cursor->owningDatabase;
    cursor->owningDatabase = database;
    if (previous) RuntimeUnlockObject(&previous->header);
}

// The first table's cursor of a join result, when it is open.
RuntimeObject* FirstTableCursor(selectTable* tables)
{
    return tables && tables->cursor ? &tables->cursor->header : nullptr;
}

// `sorted`: a grouped statement sorts its rows even where the groups could
// be worked out without.
RuntimeObject* Select(DatabaseObject* database, stringStorage* textStorage, bool sorted)
{
    ParsedSelect parsed;
    Parser parser{database, SQLText(sqlStatementText(textStorage)), parsed, &parsed.columns, &parsed.tables};
    if (!sqlEveryQuoteClosed(database, parser.text.text) || !parser.Parse() || !ValidateSelect(database, parsed))
        return nullptr;

    int32_t count = 0;
    for (selectColumn* c = parsed.columns; c; c = c->next) ++count;
    int32_t next = count - parsed.hiddenCount;
    for (int32_t k = 0; k < parsed.keyCount; ++k) {
        if (!parser.numbered[k] || (parsed.keys[k].column >= 0 && parsed.keys[k].column < next)) continue;
        sqlSetError(database, kSQLWrongToken, k == 0 ? "Invalid ORDER BY column" : "Invalid column index");
        return nullptr;
    }
    for (int32_t k = 0; k < parsed.keyCount; ++k)
        if (parsed.keys[k].column == -1) parsed.keys[k].column = next++;
    if (!KeysOrderable(database, parsed)) return nullptr;
    for (selectTable* table = parsed.tables; table; table = table->next) {
        RuntimeLockObject(&database->header);
        table->database = database;
    }

    // From here the join cursor owns the parse records.
    selectColumn* columns = parsed.columns;
    selectTable* tables = parsed.tables;
    selectConstraint* condition = parsed.condition;
    parsed.columns = nullptr;
    parsed.tables = nullptr;
    parsed.condition = nullptr;
    RuntimeObject* result = nullptr;
    if (parsed.grouped || parsed.hasAggregate) {
        RuntimeObject* join = newSelectCursor(columns, tables, condition, 0);
        if (!join) return nullptr;
        Record(FirstTableCursor(tables), database, textStorage, false);
        if (parsed.keyCount > 0 && !sorted && gGroupWithoutSorting) {
            // The join carries the statement for the aggregate to start over.
            Record(join, database, textStorage, true);
            result = buildUnsortedAggregateCursor(join, columns, parsed.keyCount, parsed.keys, parsed.hiddenCount);
            if (!result) {
                // Where the rows' values need the sort, the statement runs
                // again from the start (the join has been read in part).
                RuntimeUnlockObject(join);
                return Select(database, textStorage, true);
            }
        } else if (parsed.keyCount > 0) {
            RuntimeObject* ordered = buildOrderedCursor(join, parsed.keyCount, parsed.keys, 0, false);
            Record(ordered, database, textStorage, true);
            result = buildAggregateCursor(ordered, columns, parsed.keyCount, parsed.keys, parsed.hiddenCount);
            if (ordered) RuntimeUnlockObject(ordered);
        } else {
            // The join carries the statement too, so that the aggregate can
            // start over.
            Record(join, database, textStorage, true);
            result = buildAggregateCursor(join, columns, 0, parsed.keys, parsed.hiddenCount);
        }
        RuntimeUnlockObject(join);
    } else if (parsed.keyCount > 0) {
        RuntimeObject* join = newSelectCursor(columns, tables, condition, 0);
        if (!join) return nullptr;
        Record(FirstTableCursor(tables), database, textStorage, false);
        result = buildOrderedCursor(join, parsed.keyCount, parsed.keys, parsed.hiddenCount, true);
        RuntimeUnlockObject(join);
    } else {
        result = newSelectCursor(columns, tables, condition, parsed.hiddenCount);
        if (!result) return nullptr;
        Record(FirstTableCursor(tables), database, textStorage, true);
    }
    // Rows cut short by an engine's failure (a damaged file, met by the
    // join or while the rows were sorted or summed) are no result.
    if (result && (database->errorCode != 0 || TakeEngineError(database))) {
        RuntimeUnlockObject(result);
        return nullptr;
    }
    Record(result, database, textStorage, true);
    return result;
}

}  // namespace

extern "C" RuntimeObject* runtimeSQLSelect(DatabaseObject* database, stringStorage* textStorage)
{
    QZ_ENTRY_FRAME();
    return Select(database, textStorage, false);
}

// The join cursor of the runtime's SQL layer: the combinations of rows of
// the FROM tables as a nested loop, the first table outermost. Each table's
// rows come from its engine's tableCursorOp, handed every comparison of its
// columns with a constant or with the current value of a column of a table
// before it. What no engine is handed whole (a comparison of two columns
// of one table, an OR over two tables, a function of an outer table's
// column) the join cursor decides itself at each row of the last table it
// names (SQLRowTest.h), before the tables after it are opened for the row.
//
// An inner table of the older built-in engine joined by one equality with
// a column of the tables before it is, from its second opening on, read
// once and looked up by that equality for each further outer row (see
// OpenOldJoinCursor): the same rows in the same order, without opening it
// again. Any other inner table opens afresh for every outer row.
//
// A table whose rows end, or cannot be opened, with an error of its engine
// (a damaged file) ends the whole join with that error as the Database's
// own: the rows after it are not known, and the outer tables must not go on
// to give the combinations they still have as if they were all.
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/EngineValues.h"
#include "Common/database/OldEngine.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/database/SQLRowTest.h"
#include "Universal/ValueStrings.h"

#include <algorithm>
#include <vector>

namespace {

// The column names of a table's cursor, read when it first opens: an inner
// table opens again for every outer row, with the same columns.
struct TableColumnNames {
    selectTable* table;
    std::vector<string> names;
};

// An inner table served by a lookup of its rows.
struct InnerLookup {
    selectTable* table;
    int opens;                       // openings so far
    bool refused;                    // opened afresh for every outer row
    DatabaseCursorObject* cursor;    // counted; the RecordSet over the rows read once, or none
    const selectConstraint* equality;  // the join equality
    bool innerOnLeft;                // the table's column is the equality's left side
};

// The comparisons of WHERE the runtime decides at each row of a table (see
// PlanRowTests), and their tests, made at its first row, once every table
// they name has opened.
struct TableRowTests {
    selectTable* table;
    std::vector<const selectConstraint*> conjuncts;
    std::vector<RowTest*> tests;
    bool built;
};

struct SelectCursorState {
    int32_t hiddenCount;
    selectColumn* columns;
    selectTable* tables;
    selectConstraint* condition;
    selectTable* valueTable;  // whose cursor answered the last valueOp
    bool exhausted;           // a re-run gave nothing: no further rows
    std::vector<TableColumnNames> names;
    std::vector<InnerLookup> lookups;
    std::vector<TableRowTests> rowTests;
};

SelectCursorState* State(void* handle)
{
    return static_cast<SelectCursorState*>(handle);
}

// The wanted-column list of every table cursor: all columns.
struct WantedColumn {
    WantedColumn* next;
    stringStorage* name;
};

selectColumn* ColumnAt(SelectCursorState* state, int32_t index)
{
    if (index < 0) return nullptr;
    selectColumn* column = state->columns;
    for (int32_t i = 0; column && i < index; ++i) column = column->next;
    return column;
}

bool Names(const string& alias, const string& a, const string& b)
{
    return (!a.IsEmpty() && a.Compare(alias) == 0) || (!b.IsEmpty() && b.Compare(alias) == 0);
}

// The names of the columns of the table's open cursor; none before it opens.
const std::vector<string>* ColumnNames(SelectCursorState* state, selectTable* table)
{
    for (const TableColumnNames& known : state->names)
        if (known.table == table) return &known.names;
    return nullptr;
}

// The 0-based index of the column in the table's open cursor, or -1.
int32_t ColumnIndex(SelectCursorState* state, selectTable* table, const string& column)
{
    const std::vector<string>* names = ColumnNames(state, table);
    for (size_t i = 0; names && i < names->size(); ++i)
        if ((*names)[i].Compare(column) == 0) return (int32_t)i;
    return -1;
}

enum OuterRead { kNoValue, kNullValue, kValue };

// The current value of the column of the first table before `before` whose
// alias is one of the two names, as a comparison reads it (in `text`,
// ComparedValueText); kNoValue when there is no such table or column.
OuterRead OuterValue(SelectCursorState* state, selectTable* before, const string& alias, const string& otherAlias,
                     const string& column, string& text)
{
    for (selectTable* u = state->tables; u && u != before; u = u->next) {
        if (!Names(u->alias, alias, otherAlias)) continue;
        const int32_t index = u->cursor ? ColumnIndex(state, u, column) : -1;
        if (index < 0) return kNoValue;
        return CursorComparedText(u->cursor, index, text) ? kValue : kNullValue;
    }
    return kNoValue;
}

bool LeftIs(const selectTable* table, const selectConstraint* node)
{
    return Names(table->alias, node->qualifier, node->resolvedTable);
}

bool RightIs(const selectTable* table, const selectConstraint* node)
{
    return node->rightIsColumn && Names(table->alias, node->rightQualifier, node->rightResolvedTable);
}

// How a comparison reaches the engine of `table` when it opens: as its
// column and a constant (kConstant), as its column and the current value of
// a column of a table before it (kOuter: the value's text, and which side
// is the table's; kOuterNull when that value is NULL, which no row passes),
// or not at all. A function goes with its own column: on a column of an
// outer table it is not the engine's to apply.
enum Handed { kNotHanded, kConstant, kOuter, kOuterNull };

Handed FromOuter(OuterRead read)
{
    return read == kValue ? kOuter : read == kNullValue ? kOuterNull : kNotHanded;
}

// Whether the outer column's value must decide how a comparison with the
// inner column reads (ComparisonRank): then the inner engine, which reads
// a constant in its column's type, is not handed it, and the runtime
// decides it at each row, so that the answer is the one the two columns
// give written the other way round. Columns whose types the listings do
// not give are handed.
bool OuterDecides(int32_t innerType, int32_t outerType)
{
    return innerType >= 0 && outerType >= 0 && ComparisonRank(outerType) > ComparisonRank(innerType);
}

Handed HandedTo(SelectCursorState* state, selectTable* table, const selectConstraint* node, string& text,
                bool& innerOnLeft)
{
    if (LeftIs(table, node)) {
        innerOnLeft = true;
        if (!node->rightIsColumn) return kConstant;
        if (OuterDecides(node->columnType, node->rightColumnType)) return kNotHanded;
        return FromOuter(OuterValue(state, table, node->rightQualifier, node->rightResolvedTable, node->value, text));
    }
    if (RightIs(table, node) && node->function == kFunctionNone &&
        !OuterDecides(node->rightColumnType, node->columnType)) {
        innerOnLeft = false;
        return FromOuter(OuterValue(state, table, node->qualifier, node->resolvedTable, node->column, text));
    }
    return kNotHanded;
}

ZEFAcolumnConstraints* TableConstraintForJoin(SelectCursorState* state, selectTable* table,
                                              const selectConstraint* node)
{
    if (!node) return nullptr;
    if (node->op == kOperatorAnd || node->op == kOperatorOr) {
        ZEFAcolumnConstraints* join = NewColumnConstraint((uint32_t)node->op, 0, string(), string());
        join->left = TableConstraintForJoin(state, table, node->left);
        join->right = TableConstraintForJoin(state, table, node->right);
        return join;
    }
    string text;
    bool innerOnLeft = false;
    switch (HandedTo(state, table, node, text, innerOnLeft)) {
    case kConstant:
        return NewColumnConstraint((uint32_t)node->op, (uint32_t)node->function, node->column, node->value);
    case kOuter:
        if (innerOnLeft) return NewColumnConstraint((uint32_t)node->op, (uint32_t)node->function, node->column, text);
        return NewColumnConstraint((uint32_t)sqlMirroredOperator(node->op), (uint32_t)node->function, node->value,
                                   text);
    case kOuterNull: {
        // No row passes: the column both is and is not NULL.
        const string& column = innerOnLeft ? node->column : node->value;
        ZEFAcolumnConstraints* none = NewColumnConstraint(kOperatorAnd, 0, string(), string());
        none->left = NewColumnConstraint(kOperatorIsNull, 0, column, string());
        none->right = NewColumnConstraint(kOperatorIsNotNull, 0, column, string());
        return none;
    }
    default:
        return nullptr;
    }
}

// Whether a comparison every row must pass (reached from the top through
// AND nodes only) compares a column of `table` with a NULL of a table before
// it: then no row of the table passes.
bool OuterNullConjunct(SelectCursorState* state, selectTable* table, const selectConstraint* node)
{
    if (!node) return false;
    if (node->op == kOperatorAnd)
        return OuterNullConjunct(state, table, node->left) || OuterNullConjunct(state, table, node->right);
    if (node->op == kOperatorOr) return false;
    string text;
    bool innerOnLeft = false;
    return HandedTo(state, table, node, text, innerOnLeft) == kOuterNull;
}

// A kept lookup's RecordSet stays with its lookup.
void ReleaseCursor(SelectCursorState* state, selectTable* table)
{
    DatabaseCursorObject* cursor = table->cursor;
    table->cursor = nullptr;
    for (const InnerLookup& lookup : state->lookups)
        if (lookup.cursor && lookup.cursor == cursor) return;
    if (cursor) RuntimeUnlockObject(&cursor->header);
}

void DropLookup(InnerLookup& lookup)
{
    DatabaseCursorObject* cursor = lookup.cursor;
    if (cursor && lookup.table->cursor == cursor) lookup.table->cursor = nullptr;
    lookup.cursor = nullptr;
    lookup.refused = true;
    if (cursor) RuntimeUnlockObject(&cursor->header);
}

// The comparisons of the tree whose constraint for `table` takes a value of
// the current row of a table before it: how many, and the one among them
// that is an equality every passing row must pass (reached through AND
// nodes only), if any.
void OuterComparisons(SelectCursorState* state, selectTable* table, const selectConstraint* node, bool conjunct,
                      int* count, InnerLookup& lookup)
{
    if (!node) return;
    if (node->op == kOperatorAnd || node->op == kOperatorOr) {
        const bool and_ = conjunct && node->op == kOperatorAnd;
        OuterComparisons(state, table, node->left, and_, count, lookup);
        OuterComparisons(state, table, node->right, and_, count, lookup);
        return;
    }
    string text;
    bool left = false;
    const Handed handed = HandedTo(state, table, node, text, left);
    if (handed != kOuter && handed != kOuterNull) return;
    ++*count;
    if (conjunct && node->op == kOperatorEqual && node->function == kFunctionNone) {
        lookup.equality = node;
        lookup.innerOnLeft = left;
    }
}

// The node TableConstraintForJoin made of `target`.
ZEFAcolumnConstraints* Counterpart(const selectConstraint* node, ZEFAcolumnConstraints* tree,
                                   const selectConstraint* target)
{
    if (!node || !tree) return nullptr;
    if (node == target) return tree;
    if (node->op != kOperatorAnd && node->op != kOperatorOr) return nullptr;
    ZEFAcolumnConstraints* found = Counterpart(node->left, tree->left, target);
    return found ? found : Counterpart(node->right, tree->right, target);
}

// The outer value the join equality compares with, as TableConstraintForJoin reads it.
bool EqualityText(SelectCursorState* state, const InnerLookup& lookup, string& text)
{
    bool innerOnLeft = false;
    return HandedTo(state, lookup.table, lookup.equality, text, innerOnLeft) == kOuter &&
           innerOnLeft == lookup.innerOnLeft;
}

// The lookup of an inner table; none for the first table.
InnerLookup* LookupOf(SelectCursorState* state, selectTable* table)
{
    if (table == state->tables) return nullptr;
    for (InnerLookup& lookup : state->lookups)
        if (lookup.table == table) return &lookup;
    state->lookups.push_back(InnerLookup{table, 0, false, nullptr, nullptr, false});
    return &state->lookups.back();
}

// The RecordSet stands on its first row, as a new one does.
void StartAgain(DatabaseCursorObject* cursor)
{
    cursor->rowCounter = 0;
    cursor->eof = 0;
    cursorMoveNext(cursor);
    cursor->bof = cursor->eof;
}

void NoteColumns(SelectCursorState* state, selectTable* table);

// Serves the table's rows for the current outer rows from its lookup,
// reading the rows once at its second opening; false when they are to be
// opened afresh instead.
bool OpenFromLookup(SelectCursorState* state, selectTable* table, ZIRUzaEngineDefinition* engine,
                    InnerLookup& lookup)
{
    if (lookup.refused) return false;
    if (lookup.cursor) {
        string text;
        OldCursorHandle* handle = static_cast<OldCursorHandle*>(lookup.cursor->dbCursor);
        if (!handle || !EqualityText(state, lookup, text) || !SetOldJoinText(handle, text)) {
            DropLookup(lookup);
            return false;
        }
        StartAgain(lookup.cursor);
        table->cursor = lookup.cursor;
        return true;
    }
    if (++lookup.opens < 2) return false;
    lookup.refused = true;
    if (gJoinLookupBudget <= 0 || engine != &gOldEngineDefinition || !table->database->dbDatabase) return false;
    int count = 0;
    OuterComparisons(state, table, state->condition, true, &count, lookup);
    if (count != 1 || !lookup.equality) return false;
    ZEFAcolumnConstraints* tree = TableConstraintForJoin(state, table, state->condition);
    const ZEFAcolumnConstraints* equality = Counterpart(state->condition, tree, lookup.equality);
    string all("*");
    WantedColumn wanted = {nullptr, all.GetStringStorage()};
    OldCursorHandle* handle =
        equality ? OpenOldJoinCursor(static_cast<OldEngineHandle*>(table->database->dbDatabase), table->name, &wanted,
                                     tree, equality, gJoinLookupBudget)
                 : nullptr;
    const string text = equality ? string(equality->value) : string();
    disposeZEFAcolumnConstraint(tree);
    if (!handle) return false;
    if (!SetOldJoinText(handle, text)) {
        OldCursorClose(handle);
        return false;
    }
    RuntimeObject* result = ZIRUzaCursorFromDBCursor(handle, &gOldTableCursorDefinition);
    if (!result) {
        OldCursorClose(handle);
        return false;
    }
    lookup.refused = false;
    lookup.cursor = reinterpret_cast<DatabaseCursorObject*>(result);
    table->cursor = lookup.cursor;
    NoteColumns(state, table);
    return true;
}

// Opens the table's cursor for the current rows of the tables before it;
// false when it has no rows for them.
bool OpenTable(SelectCursorState* state, selectTable* table)
{
    DatabaseObject* database = table->database;
    ZIRUzaEngineDefinition* engine = ConnectedEngine(database);
    if (!engine || !engine->tableCursorOp) return false;
    if (OuterNullConjunct(state, table, state->condition)) return false;
    InnerLookup* lookup = LookupOf(state, table);
    if (lookup && OpenFromLookup(state, table, engine, *lookup)) return true;
    ZEFAcolumnConstraints* tree = TableConstraintForJoin(state, table, state->condition);
    string all("*");
    WantedColumn wanted = {nullptr, all.GetStringStorage()};
    RuntimeObject* result =
        engine->tableCursorOp(database->dbDatabase, table->name.GetStringStorage(), &wanted, tree);
    disposeZEFAcolumnConstraint(tree);
    if (!result) return false;
    if (!IsCursorObject(result)) {
        RuntimeUnlockObject(result);
        return false;
    }
    table->cursor = reinterpret_cast<DatabaseCursorObject*>(result);
    NoteColumns(state, table);
    return true;
}

void DropRowTests(SelectCursorState* state)
{
    for (TableRowTests& t : state->rowTests) {
        for (RowTest* test : t.tests) delete test;
        t.tests.clear();
        t.built = false;
    }
}

void NoteColumns(SelectCursorState* state, selectTable* table)
{
    // The select columns this table serves, found when its columns are
    // first seen (or have changed since).
    const int32_t count = cursorFieldCount(table->cursor, 0);
    const std::vector<string>* known = ColumnNames(state, table);
    if (known && (int32_t)known->size() == count) return;
    // The row tests find their columns again.
    DropRowTests(state);
    TableColumnNames* entry = nullptr;
    for (TableColumnNames& t : state->names)
        if (t.table == table) entry = &t;
    if (!entry) {
        state->names.push_back(TableColumnNames{table, {}});
        entry = &state->names.back();
    }
    entry->names.clear();
    for (int32_t i = 0; i < count; ++i) entry->names.push_back(CursorColumnName(table->cursor, i));
    for (int32_t i = 0; i < count; ++i) {
        const string& name = entry->names[i];
        for (selectColumn* column = state->columns; column; column = column->next) {
            if (column->name.Compare(name) == 0 && Names(table->alias, column->qualifier, column->resolvedAlias)) {
                column->table = table;
                column->index = i;
            }
        }
    }
}

// The index of the table in the FROM list whose alias is one of the two
// names, or -1.
int TableIndex(SelectCursorState* state, const string& alias, const string& otherAlias)
{
    int index = 0;
    for (selectTable* u = state->tables; u; u = u->next, ++index)
        if (Names(u->alias, alias, otherAlias)) return index;
    return -1;
}

// The last table of the FROM list that a comparison of the subtree names.
int LastTable(SelectCursorState* state, const selectConstraint* node)
{
    if (!node) return -1;
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return std::max(LastTable(state, node->left), LastTable(state, node->right));
    const int left = TableIndex(state, node->qualifier, node->resolvedTable);
    if (!node->rightIsColumn) return left;
    return std::max(left, TableIndex(state, node->rightQualifier, node->rightResolvedTable));
}

// Whether the engine of the table at `index` is handed each comparison of
// the subtree whole at every opening (HandedTo): a column of that table on
// one side, without a function when it is the right side, and a constant
// or a column of a table before it on the other, one whose type does not
// decide the comparison (OuterDecides).
bool HandedWhole(SelectCursorState* state, const selectConstraint* node, int index)
{
    if (!node) return true;
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return HandedWhole(state, node->left, index) && HandedWhole(state, node->right, index);
    const int left = TableIndex(state, node->qualifier, node->resolvedTable);
    if (!node->rightIsColumn) return left == index;
    const int right = TableIndex(state, node->rightQualifier, node->rightResolvedTable);
    if (left == index) return right >= 0 && right < index && !OuterDecides(node->columnType, node->rightColumnType);
    return right == index && left >= 0 && left < index && node->function == kFunctionNone &&
           !OuterDecides(node->rightColumnType, node->columnType);
}

// Each conjunct of WHERE (a subtree reached from the top through AND nodes
// only) is decided at the last table it names, once that table's row and
// the rows before it are current: by that table's engine when it is handed
// the conjunct whole, otherwise by the runtime at each row the engine gives
// (a comparison of two columns of one table, an OR over two tables, a
// function of an outer table's column). What an engine is not handed whole
// only widens its rows: a missing side of AND or OR restricts nothing.
void PlanRowTests(SelectCursorState* state, const selectConstraint* node)
{
    if (!node) return;
    if (node->op == kOperatorAnd) {
        PlanRowTests(state, node->left);
        PlanRowTests(state, node->right);
        return;
    }
    const int last = std::max(LastTable(state, node), 0);
    if (HandedWhole(state, node, last)) return;
    selectTable* table = state->tables;
    for (int i = 0; table && i < last; ++i) table = table->next;
    if (!table) return;
    for (TableRowTests& t : state->rowTests) {
        if (t.table != table) continue;
        t.conjuncts.push_back(node);
        return;
    }
    state->rowTests.push_back(TableRowTests{table, {node}, {}, false});
}

// 1 when the table's current row passes the conjuncts the runtime decides
// at it, 0 when it does not, -1 when the join must end (a value could not
// be read, a column is not found), with the error set.
int RowDecided(SelectCursorState* state, selectTable* table)
{
    TableRowTests* tests = nullptr;
    for (TableRowTests& t : state->rowTests)
        if (t.table == table) tests = &t;
    if (!tests) return 1;
    if (!tests->built) {
        const auto locate = [state](const string& column, const string& alias, const string& otherAlias,
                                    RowTestColumn& found) {
            for (selectTable* u = state->tables; u; u = u->next) {
                if (!Names(u->alias, alias, otherAlias)) continue;
                found.cursor = &u->cursor;
                found.index = ColumnIndex(state, u, column);
                return found.index >= 0;
            }
            return false;
        };
        for (const selectConstraint* conjunct : tests->conjuncts) {
            string missing;
            RowTest* test = BuildRowTest(conjunct, locate, &missing);
            if (!test) {
                sqlSetError(table->database, kSQLUnknownColumn, string("Unknown column: ") + missing);
                return -1;
            }
            tests->tests.push_back(test);
        }
        tests->built = true;
    }
    for (const RowTest* test : tests->tests)
        if (!RowPasses(test)) return TakeEngineError(table->database) ? -1 : 0;
    return 1;
}

// Whether the table's rows have ended, or its cursor was closed under the
// join (its Database closed): then it is let go, and an error of its
// engine ends the join.
bool RowsEnded(SelectCursorState* state, selectTable* table)
{
    if (!cursorEOFGetter(table->cursor, 0) && table->cursor->dbCursor) return false;
    if (TakeEngineError(table->database)) state->exhausted = true;
    ReleaseCursor(state, table);
    return true;
}

// Advances the nested loop from `table` inwards; true when a whole
// combination is current. A table whose rows run out is closed, and opened
// again on the next pass.
bool PieceNextRow(SelectCursorState* state, selectTable* table)
{
    if (!table) return false;
    for (;;) {
        if (table->cursor) {
            if (table->next && PieceNextRow(state, table->next)) return true;
            if (state->exhausted) return false;
            cursorMoveNext(table->cursor);
        } else if (!OpenTable(state, table)) {
            if (TakeEngineError(table->database)) state->exhausted = true;
            return false;
        }
        if (RowsEnded(state, table)) return false;
        // A row the runtime's own comparisons refuse: on to the next, the
        // tables after it not opened for it.
        for (int decided; (decided = RowDecided(state, table)) <= 0;) {
            if (decided < 0) {
                state->exhausted = true;
                return false;
            }
            cursorMoveNext(table->cursor);
            if (RowsEnded(state, table)) return false;
        }
        if (!table->next) return true;
        if (PieceNextRow(state, table->next)) return true;
        if (state->exhausted) return false;
    }
}

void FreeState(SelectCursorState* state)
{
    for (InnerLookup& lookup : state->lookups) DropLookup(lookup);
    state->lookups.clear();
    DropRowTests(state);
    state->rowTests.clear();
    disposeSelectTables(state->tables);
    delete state->condition;
    disposeSelectColumns(state->columns);
    state->tables = nullptr;
    state->condition = nullptr;
    state->columns = nullptr;
    state->valueTable = nullptr;
    state->names.clear();
}

DatabaseCursorObject* FirstCursor(SelectCursorState* state)
{
    return state->tables ? state->tables->cursor : nullptr;
}

bool SingleTable(SelectCursorState* state)
{
    return state->tables && !state->tables->next && state->tables->cursor;
}

void SelectClose(void* handle)
{
    SelectCursorState* state = State(handle);
    FreeState(state);
    delete state;
}

int32_t SelectColumnCount(void* handle)
{
    SelectCursorState* state = State(handle);
    int32_t count = 0;
    for (selectColumn* column = state->columns; column; column = column->next) ++count;
    return count - state->hiddenCount;
}

stringStorage* SelectColumnName(void* handle, int32_t index)
{
    selectColumn* column = ColumnAt(State(handle), index);
    if (!column) return nullptr;
    if (column->qualifier.IsEmpty()) return column->name.ExtractStringStorage();
    return (column->qualifier + string(".") + column->name).ExtractStringStorage();
}

int32_t SelectRowCount(void* handle)
{
    DatabaseCursorObject* first = FirstCursor(State(handle));
    if (!first || !first->dbCursor) return 0;
    if (!first->cursorTable || !first->cursorTable->rowCountOp) return -1;
    return first->cursorTable->rowCountOp(first->dbCursor);
}

void SelectValue(void* handle, int32_t index, const void** data, uint8_t* type, int32_t* length)
{
    SelectCursorState* state = State(handle);
    state->valueTable = nullptr;
    selectColumn* column = ColumnAt(state, index);
    if (!column || !column->table || !column->table->cursor) return;
    DatabaseCursorObject* cursor = column->table->cursor;
    if (!cursor->dbCursor || !cursor->cursorTable || !cursor->cursorTable->valueOp) return;
    state->valueTable = column->table;
    cursor->cursorTable->valueOp(cursor->dbCursor, column->index, data, type, length);
}

void SelectReleaseValue(void* handle)
{
    SelectCursorState* state = State(handle);
    DatabaseCursorObject* cursor = state->valueTable ? state->valueTable->cursor : nullptr;
    if (cursor && cursor->dbCursor && cursor->cursorTable && cursor->cursorTable->releaseValueOp)
        cursor->cursorTable->releaseValueOp(cursor->dbCursor);
}

uint8_t SelectNext(void* handle)
{
    SelectCursorState* state = State(handle);
    if (state->exhausted) return 0;
    if (PieceNextRow(state, state->tables)) return 1;
    // Past the last row the rows stay ended: the nested loop, its tables
    // let go, would otherwise start again from the first row.
    state->exhausted = true;
    return 0;
}

// A row of a join is made of a row of each table: there is no one row for
// its edits or its deletion to go to, and that is said rather than the
// change dropped.
void RefuseJoinRow(SelectCursorState* state, const char* message)
{
    if (state->tables && state->tables->next && state->tables->database)
        ZEFADatabaseSetError(state->tables->database, kRefusedStatement, message);
}

// Past the last row (or before a first one) the one table's cursor is let
// go: there is no row to change. True when the change was refused so.
bool RefuseNoRow(SelectCursorState* state, const char* change)
{
    if (!state->tables || state->tables->next || state->tables->cursor) return false;
    RefuseChangeWithoutRow(state->tables->database, change);
    return true;
}

void SelectDelete(void* handle)
{
    SelectCursorState* state = State(handle);
    if (RefuseNoRow(state, "Delete")) return;
    if (SingleTable(state))
        cursorDeleteRecord(state->tables->cursor);
    else
        RefuseJoinRow(state, "Cannot locate the row to delete");
}

uint8_t SelectRowKey(void* handle, int32_t index, const char** name, int32_t* nameLength, const char** condition,
                     int32_t* conditionLength)
{
    selectColumn* column = ColumnAt(State(handle), index);
    if (!column || !column->table || !column->table->cursor) return 0;
    return cursorGetFieldKey(column->table->cursor, column->index + 1, name, nameLength, condition,
                             conditionLength)
               ? 1
               : 0;
}

void SelectUpdate(void* handle, editedField* first)
{
    SelectCursorState* state = State(handle);
    if (RefuseNoRow(state, "Update")) return;
    if (!SingleTable(state)) {
        RefuseJoinRow(state, "Cannot locate the row or column to update");
        return;
    }
    DatabaseCursorObject* cursor = state->tables->cursor;
    if (!cursor->dbCursor || !cursor->cursorTable || !cursor->cursorTable->updateOp) return;
    editedField* list = nullptr;
    editedField** tail = &list;
    for (editedField* edit = first; edit; edit = edit->next) {
        selectColumn* column = ColumnAt(state, edit->column);
        if (!column || column->table != state->tables) continue;
        *tail = new editedField{nullptr, column->index, edit->value};
        tail = &(*tail)->next;
    }
    cursor->cursorTable->updateOp(cursor->dbCursor, list);
    while (editedField* edit = list) {
        list = edit->next;
        delete edit;
    }
}

void SelectEdit(void* handle)
{
    DatabaseCursorObject* first = FirstCursor(State(handle));
    if (first && first->dbCursor && first->cursorTable && first->cursorTable->editOp)
        first->cursorTable->editOp(first->dbCursor);
}

// Starts the result over: the statement runs again on the first table's
// Database and this cursor takes over the new run's state.
uint8_t SelectFirst(void* handle)
{
    SelectCursorState* state = State(handle);
    DatabaseCursorObject* first = FirstCursor(state);
    if (!first) return 0;
    DatabaseObject* database = state->tables->database;
    stringStorage* text = first->sqlText;
    stringStorage::AddReference(text);
    if (database) RuntimeLockObject(&database->header);
    cursorClose(first);
    ReleaseCursor(state, state->tables);
    RuntimeObject* rerun = text && database ? databaseSQLSelect(database, text) : nullptr;
    stringStorage::RemoveReference(text);
    DatabaseCursorObject* result = rerun ? reinterpret_cast<DatabaseCursorObject*>(rerun) : nullptr;
    FreeState(state);
    state->exhausted = true;
    if (result && result->cursorTable == &structureSelectCursor && result->dbCursor) {
        SelectCursorState* fresh = State(result->dbCursor);
        removeDBShutdownContextCursor(result);
        *state = *fresh;
        fresh->tables = nullptr;
        fresh->columns = nullptr;
        fresh->condition = nullptr;
        fresh->valueTable = nullptr;
        fresh->lookups.clear();
        fresh->rowTests.clear();
    }
    if (rerun) RuntimeUnlockObject(rerun);
    if (database) RuntimeUnlockObject(&database->header);
    return 1;
}

uint8_t SelectPrevious(void* handle)
{
    SelectCursorState* state = State(handle);
    DatabaseCursorObject* first = FirstCursor(state);
    if (!first) return 0;
    const int32_t n = first->rowCounter;
    SelectFirst(handle);
    first = FirstCursor(state);
    for (int32_t i = 0; first && i < n - 2; ++i) cursorMoveNext(first);
    return 1;
}

uint8_t SelectLast(void* handle)
{
    SelectCursorState* state = State(handle);
    if (!FirstCursor(state)) return 0;
    SelectFirst(handle);
    int32_t moves = 0;
    for (DatabaseCursorObject* first = FirstCursor(state); first && !cursorEOFGetter(first, 0); ++moves)
        cursorMoveNext(first);
    SelectFirst(handle);
    DatabaseCursorObject* first = FirstCursor(state);
    for (int32_t i = 0; first && i < moves - 1; ++i) cursorMoveNext(first);
    return 1;
}

int32_t SelectColumnType(void* handle, int32_t index)
{
    selectColumn* column = ColumnAt(State(handle), index);
    DatabaseCursorObject* cursor = column && column->table ? column->table->cursor : nullptr;
    if (!cursor || !cursor->dbCursor || !cursor->cursorTable || !cursor->cursorTable->columnTypeOp) return -1;
    return cursor->cursorTable->columnTypeOp(cursor->dbCursor, column->index);
}

}  // namespace

long gJoinLookupBudget = kJoinLookupBudget;

bool selectRowPlace(DatabaseCursorObject* select, std::string& place)
{
    place.clear();
    if (!select || select->cursorTable != &structureSelectCursor || !select->dbCursor) return false;
    SelectCursorState* state = State(select->dbCursor);
    if (!SingleTable(state)) return false;
    DatabaseCursorObject* rows = state->tables->cursor;
    if (rows->cursorTable != &gOldTableCursorDefinition || !rows->dbCursor) return false;
    return OldCursorRowPlace(static_cast<OldCursorHandle*>(rows->dbCursor), place);
}

namespace {

// The one table of the older engine in which a row of the join cursor was
// at `place`; null, with the refusal on the Database, where there is none:
// without a row (`place` null) 2003 "CHANGE failed: there is no current
// row"; without a place (`place` empty: a join of several tables, another
// engine) 201 and `noPlace`, as a join refuses its row.
selectTable* TableAtPlace(DatabaseCursorObject* select, const std::string* place, const char* change,
                          const char* noPlace)
{
    if (!select || select->cursorTable != &structureSelectCursor || !select->dbCursor) return nullptr;
    selectTable* table = State(select->dbCursor)->tables;
    DatabaseObject* database = table ? table->database : nullptr;
    if (!database) return nullptr;
    if (!place) {
        RefuseChangeWithoutRow(database, change);
        return nullptr;
    }
    if (place->empty() || table->next || ConnectedEngine(database) != &gOldEngineDefinition ||
        !database->dbDatabase) {
        ZEFADatabaseSetError(database, kRefusedStatement, noPlace);
        return nullptr;
    }
    return table;
}

OldEngineHandle* EngineOf(selectTable* table)
{
    return static_cast<OldEngineHandle*>(table->database->dbDatabase);
}

}  // namespace

bool selectUpdateAtPlace(DatabaseCursorObject* select, const std::string* place, editedField* edits,
                         std::string& written)
{
    const char* const noPlace = "Cannot locate the row or column to update";
    selectTable* table = TableAtPlace(select, place, "Update", noPlace);
    if (!table) return false;
    SelectCursorState* state = State(select->dbCursor);
    const std::vector<string>* names = ColumnNames(state, table);
    if (!names) {
        ZEFADatabaseSetError(table->database, kRefusedStatement, noPlace);
        return false;
    }
    // The edits by the names of the table's own columns.
    std::vector<std::pair<string, stringStorage*>> named;
    for (editedField* edit = edits; edit; edit = edit->next) {
        selectColumn* column = ColumnAt(state, edit->column);
        if (!column || column->table != table || column->index < 0 || (size_t)column->index >= names->size()) continue;
        named.push_back({(*names)[(size_t)column->index], edit->value});
    }
    written = *place;
    return OldUpdateRowAt(EngineOf(table), table->name, written, named);
}

bool selectDeleteAtPlace(DatabaseCursorObject* select, const std::string* place)
{
    selectTable* table = TableAtPlace(select, place, "Delete", "Cannot locate the row to delete");
    return table && OldDeleteRowAt(EngineOf(table), table->name, *place);
}

ZIRUzaCursorDefinition structureSelectCursor = {
    4,       0, SelectClose, SelectColumnCount, SelectColumnName, SelectRowCount, SelectValue, SelectReleaseValue,
    SelectNext, SelectDelete, nullptr, SelectRowKey, SelectUpdate, SelectEdit, SelectPrevious, SelectFirst,
    SelectLast, SelectColumnType,
};

RuntimeObject* newSelectCursor(selectColumn* columns, selectTable* tables, selectConstraint* condition,
                               int32_t hiddenCount)
{
    SelectCursorState* state =
        new SelectCursorState{hiddenCount, columns, tables, condition, nullptr, false, {}, {}, {}};
    PlanRowTests(state, condition);
    RuntimeObject* result = ZIRUzaCursorFromDBCursor(state, &structureSelectCursor);
    if (!result) SelectClose(state);
    return result;
}

string CursorColumnName(DatabaseCursorObject* cursor, int32_t column)
{
    if (!cursor || !cursor->dbCursor || !cursor->cursorTable) return string();
    if (cursor->cursorTable->columnNameOp)
        return OwningString(cursor->cursorTable->columnNameOp(cursor->dbCursor, column));
    return string("field") + ultoa(column + 1);
}

int32_t CursorColumnIndex(DatabaseCursorObject* cursor, const string& name)
{
    const int32_t count = cursorFieldCount(cursor, 0);
    for (int32_t i = 0; i < count; ++i)
        if (CursorColumnName(cursor, i).Compare(name) == 0) return i;
    return -1;
}

string CursorValueText(DatabaseCursorObject* cursor, int32_t column)
{
    if (!cursor || cursor->eof || cursor->bof || !cursor->dbCursor || !cursor->cursorTable ||
        !cursor->cursorTable->valueOp)
        return string();
    for (editedField* edit = cursor->edits; edit; edit = edit->next)
        if (edit->column == column) return string(edit->value);
    const void* data = nullptr;
    EngineValue value = {nullptr, 0, 0};
    cursor->cursorTable->valueOp(cursor->dbCursor, column, &data, &value.type, &value.length);
    value.data = static_cast<const uint8_t*>(data);
    string text = EngineValueText(value);
    if (cursor->cursorTable->releaseValueOp) cursor->cursorTable->releaseValueOp(cursor->dbCursor);
    return text;
}

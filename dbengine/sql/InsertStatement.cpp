// INSERT in its three forms: DEFAULT VALUES, lists of values computed on
// their own (one row each), and the rows of a SELECT. The values and SELECT
// forms fill the named columns (or every column but the row ID, in order);
// naming "_rowid" chooses the new row's ID. A statement adds all its rows or
// none: every row's values and row ID are checked before the first is
// added.
#include <stdint.h>

#include <memory>
#include <unordered_set>
#include <vector>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTempTable.h"
#include "dbengine/storage/TovikTrans.h"

namespace {

// The columns the statement fills, as column numbers; false, with the
// status set, when a named column does not exist.
bool ResolveTargetColumns(const SQLInsertNode& insert, const TovikTable& table,
                          SimpleVector<long>& numbers, TovikStatus* status)
{
    if (insert.columnNames.count == 0) {
        for (long n = 1; n < table.QtyColumns(); ++n)
            numbers.push_back(n);
        return true;
    }
    for (unsigned long i = 0; i < insert.columnNames.count; ++i) {
        long number = -1;
        if (FindColumnIDByName(table, insert.columnNames.items[i], &number) < 0) {
            ReportColumnNotFound(status, insert.columnNames.items[i]);
            return false;
        }
        if (!NamedOnce(numbers, number, insert.columnNames.items[i], status))
            return false;
        numbers.push_back(number);
    }
    return true;
}

// Whether a value (of any type) for the column can be stored as given. A
// row ID the statement chooses must also read back as given: row IDs are
// kept as unsigned words and read as Integers, so a negative one would read
// back as itself yet be kept beyond every other, and the row IDs the table
// hands out next would run from it to the end of the words.
bool StoresAsGiven(const TovikValue& value, const TovikColumnInfo& column)
{
    const TovikDataType type = column.defaultValue.GetType();
    if (!value.FitsType(type))
        return false;
    if (column.columnID != 0)
        return true;
    TovikValue rowID = value;
    rowID.CoerceToType(type);
    return rowID.GetInteger() >= 0;
}

// A row owned by the statement: its values go when it goes.
struct PendingRow {
    ~PendingRow() { DeleteRowValues(values); }
    TovikRow values;
};
typedef std::vector<std::unique_ptr<PendingRow>> PendingRows;

// The row ID a row names (as AddRow reads it), or -1 for a row that takes
// the next one.
long ChosenRowID(const TovikRow& row)
{
    for (unsigned long i = 0; i < row.count; ++i) {
        if (row.items[i]->ColumnID() == 0) {
            TovikValue id = *row.items[i];
            id.CoerceToType(kTypeInteger);
            return (long)(uint32_t)id.GetInteger();
        }
    }
    return -1;
}

// Whether every row gets the row ID AddRow will give it, checked before any
// is added, so that a statement adds all its rows or none: a chosen ID that
// the table or an earlier row of the statement has is refused (23000), and
// so is a row that would need an ID past the largest (22003).
bool RowIDsAreFree(const TovikTable& table, const PendingRows& rows, TovikStatus* status)
{
    const TovikTrans* stored = dynamic_cast<const TovikTrans*>(&table);
    if (!stored)
        return true;  // its AddRow decides alone
    uint32_t last = (uint32_t)stored->LastRowIDUsed();
    std::unordered_set<uint32_t> chosen;
    for (const std::unique_ptr<PendingRow>& row : rows) {
        const long id = ChosenRowID(row->values);
        if (id < 0) {
            if (last >= kLargestRowID) {
                SetStatus(status, kTENumericValueOutOfRange);
                return false;
            }
            ++last;
            continue;
        }
        if (!chosen.insert((uint32_t)id).second || stored->ContainsRow((unsigned long)id)) {
            SetStatus(status, kTEIntegrityConstraintViolation, string("Constraint violation."));
            return false;
        }
        if ((uint32_t)id > last)
            last = (uint32_t)id;
    }
    return true;
}

// Adds the rows, whose IDs RowIDsAreFree has checked. A table whose files
// fail takes none, and says why through its read problem.
void AddRows(TovikTable& table, PendingRows& rows, TovikStatus* status)
{
    for (std::unique_ptr<PendingRow>& row : rows)
        if (table.AddRow(row->values, true) == -1)
            SetFailure(status, kTEIntegrityConstraintViolation, string("Constraint violation."));
}

}  // namespace

void ExecuteInsert(const SQLInsertNode& insert, TovikDatabase& database, TovikStatus* status)
{
    if (!FindChangeableTable(database, insert.tableName, "insert into", status))
        return;
    if (insert.defaultValues)
        InsertDefaultValues(insert, database, status);
    else if (insert.source)
        ExecuteInsertSelect(insert, database, status);
    else
        ExecuteInsertValues(insert, database, status);
}

void InsertDefaultValues(const SQLInsertNode& insert, TovikDatabase& database, TovikStatus* status)
{
    TovikTable* table = FindTable(database, insert.tableName);
    if (!table)
        return;
    PendingRows rows;
    rows.emplace_back(new PendingRow);
    for (long n = 1; n < table->QtyColumns(); ++n) {
        const TovikColumnInfo* column = table->Column(n);
        rows.back()->values.push_back(new TovikValueWithID(column->defaultValue, column->columnID));
    }
    if (RowIDsAreFree(*table, rows, status))
        AddRows(*table, rows, status);
}

namespace {

// The values of one row of VALUES for the target columns, computed and
// checked; false, with the status set, when the row cannot be stored as
// given.
bool ComputeValuesRow(const SQLValueRow& values, const TovikTable& table, const SimpleVector<long>& targets,
                      TovikDatabase& database, PendingRow& row, TovikStatus* status)
{
    if (values.count != targets.count) {
        SetStatus(status, kTEInsertValuesMismatch);
        return false;
    }
    // Values are computed on their own: no table is in scope, so a column
    // name cannot bind.
    const SimpleVector<string> noRangeNames;
    const TovikTableList noTables;
    for (unsigned long i = 0; i < targets.count; ++i) {
        const TovikColumnInfo* column = table.Column(targets.items[i]);
        const SQLScalarExpNode* node = values.items[i];
        TovikValue value = column->defaultValue;
        if (!node->IsKeywordDefault()) {
            const string failure = UncomputedValueText(column->name);
            std::unique_ptr<TovikExpr> bound(node->ConvertToTovikExpr(noRangeNames, noTables, status));
            if (!bound) {
                // The binding's own report stands; a value lost without one
                // must still not pass for inserted.
                SetFailure(status, kTEDataException, failure);
                return false;
            }
            // An Integer result beyond 32 bits anywhere in the value, and a
            // number the column cannot hold, are refused, not altered.
            bool outOfRange = false;
            const bool computed = bound->Valid() && bound->EvaluateInIsolation(value, &database, &outOfRange);
            if (outOfRange || (computed && !StoresAsGiven(value, *column))) {
                SetStatus(status, kTENumericValueOutOfRange);
                return false;
            }
            if (!computed) {
                SetStatus(status, kTEDataException, failure);
                return false;
            }
            // A NULL written as such is stored as the column's type reads
            // it (0, the text NULL, ...); only the NULL of a value that
            // could not be computed is refused, above.
            value.CoerceToType(column->defaultValue.GetType());
        }
        row.values.push_back(new TovikValueWithID(value, column->columnID));
    }
    return true;
}

}  // namespace

void ExecuteInsertValues(const SQLInsertNode& insert, TovikDatabase& database,
                         TovikStatus* status)
{
    TovikTable* table = FindTable(database, insert.tableName);
    SimpleVector<long> targets;
    if (!table || !ResolveTargetColumns(insert, *table, targets, status))
        return;
    // Every row is computed and checked before the first is added.
    PendingRows rows;
    for (unsigned long r = 0; r < insert.rows.count; ++r) {
        rows.emplace_back(new PendingRow);
        if (!ComputeValuesRow(*insert.rows.items[r], *table, targets, database, *rows.back(), status))
            return;
    }
    if (RowIDsAreFree(*table, rows, status))
        AddRows(*table, rows, status);
}

void ExecuteInsertSelect(const SQLInsertNode& insert, TovikDatabase& database,
                         TovikStatus* status)
{
    TovikTable* table = FindTable(database, insert.tableName);
    SimpleVector<long> targets;
    if (!table || !insert.source || !insert.source->IsSelect() ||
        !ResolveTargetColumns(insert, *table, targets, status))
        return;
    const SQLSelectNode& select = *static_cast<const SQLSelectNode*>(insert.source);
    if (select.items.count != targets.count) {
        SetStatus(status, kTEInsertValuesMismatch);
        return;
    }
    TovikStatus selected;
    long uncomputed = -1;
    std::unique_ptr<TovikTempTable> result(
        RunSelectStatement(select, database, &selected, nullptr, nullptr, nullptr, &uncomputed));
    if (selected.State() != kTEStateSuccess)
        SetStatus(status, selected.State(), selected.Description());
    // A SELECT that lost a select item still gives rows, but they lack the
    // values of that item: adding them would store values nobody chose.
    if (!result || (selected.State() != kTEStateSuccess && selected.State() != kTEStateNoData))
        return;
    // A value the SELECT could not compute is refused, as in VALUES: its
    // NULL is no value anybody wrote.
    if (uncomputed >= 0 && (unsigned long)uncomputed < targets.count) {
        SetStatus(status, kTEDataException, UncomputedValueText(table->Column(targets.items[uncomputed])->name));
        return;
    }
    SimpleVector<unsigned long> rowIDs;
    result->GetRowIDs(rowIDs);
    // No row is added unless every value fits its column and every row gets
    // its row ID.
    PendingRows rows;
    for (unsigned long r = 0; r < rowIDs.count; ++r) {
        rows.emplace_back(new PendingRow);
        for (unsigned long i = 0; i < targets.count; ++i) {
            const TovikColumnInfo* column = table->Column(targets.items[i]);
            TovikValue value;
            result->GetValue(rowIDs.items[r], (long)i, value);
            if (!StoresAsGiven(value, *column)) {
                SetStatus(status, kTENumericValueOutOfRange);
                return;
            }
            // The table converts each value to its column's type.
            rows.back()->values.push_back(new TovikValueWithID(value, column->columnID));
        }
    }
    if (RowIDsAreFree(*table, rows, status))
        AddRows(*table, rows, status);
}

// INSERT in its three forms: DEFAULT VALUES, a list of values computed on
// their own, and the rows of a SELECT. The values and SELECT forms fill the
// named columns (or every column but the row ID, in order); naming "_rowid"
// chooses the new row's ID.
#include <memory>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTempTable.h"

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

void InsertDefaultValues(const SQLInsertNode& insert, TovikDatabase& database, TovikStatus*)
{
    TovikTable* table = FindTable(database, insert.tableName);
    if (!table)
        return;
    PendingRow row;
    for (long n = 1; n < table->QtyColumns(); ++n) {
        const TovikColumnInfo* column = table->Column(n);
        row.values.push_back(new TovikValueWithID(column->defaultValue, column->columnID));
    }
    table->AddRow(row.values, true);
}

void ExecuteInsertValues(const SQLInsertNode& insert, TovikDatabase& database,
                         TovikStatus* status)
{
    TovikTable* table = FindTable(database, insert.tableName);
    SimpleVector<long> targets;
    if (!table || !ResolveTargetColumns(insert, *table, targets, status))
        return;
    if (insert.values.count != targets.count) {
        SetStatus(status, kTEInsertValuesMismatch);
        return;
    }
    // Values are computed on their own: no table is in scope, so a column
    // name cannot bind.
    const SimpleVector<string> noRangeNames;
    const TovikTableList noTables;
    PendingRow row;
    for (unsigned long i = 0; i < targets.count; ++i) {
        const TovikColumnInfo* column = table->Column(targets.items[i]);
        const SQLScalarExpNode* node = insert.values.items[i];
        TovikValue value = column->defaultValue;
        if (!node->IsKeywordDefault()) {
            const string failure = string("Couldn't evaluate value for ") + column->name;
            std::unique_ptr<TovikExpr> bound(node->ConvertToTovikExpr(noRangeNames, noTables, status));
            if (!bound) {
                // The binding's own report stands; a value lost without one
                // must still not pass for inserted.
                SetFailure(status, kTEDataException, failure);
                return;
            }
            // An Integer result beyond 32 bits anywhere in the value, and a
            // number the column cannot hold, are refused, not altered.
            bool outOfRange = false;
            const bool computed = bound->Valid() && bound->EvaluateInIsolation(value, &database, &outOfRange);
            if (outOfRange || (computed && !StoresAsGiven(value, *column))) {
                SetStatus(status, kTENumericValueOutOfRange);
                return;
            }
            if (!computed) {
                SetStatus(status, kTEDataException, failure);
                return;
            }
            value.CoerceToType(column->defaultValue.GetType());
        }
        row.values.push_back(new TovikValueWithID(value, column->columnID));
    }
    if (table->AddRow(row.values, true) == -1)
        SetStatus(status, kTEIntegrityConstraintViolation, string("Constraint violation."));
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
    std::unique_ptr<TovikTempTable> result(RunSelectStatement(select, database, &selected));
    if (selected.State() != kTEStateSuccess)
        SetStatus(status, selected.State(), selected.Description());
    // A SELECT that lost a select item still gives rows, but they lack the
    // values of that item: adding them would store values nobody chose.
    if (!result || (selected.State() != kTEStateSuccess && selected.State() != kTEStateNoData))
        return;
    SimpleVector<unsigned long> rowIDs;
    result->GetRowIDs(rowIDs);
    // No row is added unless every value fits its column.
    for (unsigned long r = 0; r < rowIDs.count; ++r) {
        for (unsigned long i = 0; i < targets.count; ++i) {
            const TovikValue* value = result->ValueAt(rowIDs.items[r], (long)i);
            if (value && !StoresAsGiven(*value, *table->Column(targets.items[i]))) {
                SetStatus(status, kTENumericValueOutOfRange);
                return;
            }
        }
    }
    for (unsigned long r = 0; r < rowIDs.count; ++r) {
        PendingRow row;
        for (unsigned long i = 0; i < targets.count; ++i) {
            TovikValue value;
            result->GetValue(rowIDs.items[r], (long)i, value);
            row.values.push_back(
                new TovikValueWithID(value, table->Column(targets.items[i])->columnID));
        }
        // The table converts each value to its column's type.
        table->AddRow(row.values, false);
    }
}

#include "dbengine/sql/UpdateStatement.h"

#include <memory>
#include <vector>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikQuery.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"

namespace {

string CouldNotEvaluate(const SQLSyntaxNode* value)
{
    return string("Error: Couldn't evaluate ") + DescriptionOf(value) + string(".");
}

// Binds one SET value; nil, with the status set, when the statement must not
// run on it. A value that binds to nothing cannot be evaluated; one that
// lost an operand would fail on every row, so it stops here with the reason
// the binding gave.
TovikExpr* BindSetValue(const SQLScalarExpNode* value, const SimpleVector<string>& rangeNames,
                        const TovikTableList& tables, TovikStatus* status)
{
    TovikStatus bound;
    std::unique_ptr<TovikExpr> expr(value ? value->ConvertToTovikExpr(rangeNames, tables, &bound)
                                          : nullptr);
    if (!expr) {
        SetStatus(status, kTEDataException, CouldNotEvaluate(value));
        return nullptr;
    }
    if (expr->Valid() && bound.State() == kTEStateSuccess)
        return expr.release();
    if (bound.State() == kTEStateSuccess)
        SetStatus(status, kTEDataException, CouldNotEvaluate(value));
    else if (status)
        *status = bound;
    return nullptr;
}

// The column the SET assignment names: searched from the last column down to
// the row ID column, the first name that matches without regard to case.
const TovikColumnInfo* FindSetColumn(const TovikTable* table, const string& name)
{
    for (long number = table->QtyColumns() - 1; number >= 0; --number) {
        const TovikColumnInfo* column = table->Column(number);
        if (column && column->name.Compare(name) == 0)
            return column;
    }
    return nullptr;
}

// Builds the update from the statement; false, with the status set, when
// it cannot run.
bool BindUpdate(const SQLUpdateNode& node, TovikUpdate& update, TovikStatus* status)
{
    SimpleVector<string> rangeNames;
    rangeNames.push_back(node.tableName);
    TovikTableList tables;
    tables.push_back(update.table);

    for (unsigned long i = 0; i < node.columnNames.count && i < node.values.count; ++i) {
        const string& name = node.columnNames.items[i];
        const TovikColumnInfo* column = FindSetColumn(update.table, name);
        if (!column) {
            ReportColumnNotFound(status, name);
            return false;
        }
        // A row keeps its ID when it is rewritten: a new one asked for here
        // would be reported done and never made.
        if (column == update.table->Column(0)) {
            SetStatus(status, kTEFeatureNotSupported, string("Error: Column ") + name + string(" cannot be changed."));
            return false;
        }
        SimpleVector<long> earlier;
        for (unsigned long s = 0; s < update.setColumns.count; ++s)
            earlier.push_back((long)update.setColumns.items[s]->columnID);
        if (!NamedOnce(earlier, (long)column->columnID, name, status))
            return false;
        update.setColumns.push_back(column);
        const SQLScalarExpNode* value = node.values.items[i];
        if (value && value->IsKeywordDefault()) {
            update.setExpressions.push_back(nullptr);
            continue;
        }
        TovikExpr* expr = BindSetValue(value, rangeNames, tables, status);
        if (!expr)
            return false;
        update.setExpressions.push_back(expr);
    }

    if (node.where) {
        update.where = BindCondition(*node.where, rangeNames, tables, status, "WHERE");
        if (!update.where)
            return false;
    }
    return true;
}

}  // namespace

TovikUpdate::~TovikUpdate()
{
    DeleteExprs(setExpressions);
    delete where;
}

void TovikUpdate::FindRowIDs(SimpleVector<unsigned long>& rowIDs)
{
    if (where)
        FindRowIDsWhere(database, table, where, rowIDs, &outOfRange);
    else
        table->GetRowIDs(rowIDs);
}

bool TovikUpdate::Fits(const TovikRow& row)
{
    for (unsigned long i = 0; i < setColumns.count; ++i)
        if (!row.items[i]->FitsType(setColumns.items[i]->defaultValue.GetType()))
            outOfRange = true;
    return !outOfRange;
}

bool TovikUpdate::RunUpdate()
{
    outOfRange = false;
    refusal = TovikStatus();
    if (!table)
        return false;
    if (setColumns.count == 0 || setColumns.count != setExpressions.count)
        return true;

    // Values that need no row are computed once and serve every row (a
    // constant, the clock); the others are computed for each row.
    TovikRow row;
    SimpleVector<unsigned long> perRow;
    for (unsigned long i = 0; i < setColumns.count; ++i) {
        const TovikColumnInfo* column = setColumns.items[i];
        const TovikExpr* expr = setExpressions.items[i];
        TovikValueWithID* value = new TovikValueWithID(column->defaultValue, column->columnID);
        row.push_back(value);
        if (expr && !expr->EvaluateInIsolation(*value, database))
            perRow.push_back(i);
    }

    SimpleVector<unsigned long> rowIDs;
    FindRowIDs(rowIDs);
    if (outOfRange || rowIDs.count == 0) {
        DeleteRowValues(row);
        return !outOfRange;
    }
    if (perRow.count == 0) {
        const bool fits = Fits(row);
        for (unsigned long r = 0; r < rowIDs.count && fits; ++r)
            table->UpdateRow(rowIDs.items[r], row, false);
        DeleteRowValues(row);
        return fits;
    }

    // Every row's values are computed, and each checked against its column,
    // before a row is rewritten, so each sees the rows as they were; a
    // number out of range, or a value that cannot be computed, changes no
    // row.
    TovikTableList tables;
    tables.push_back(table);
    // The rows computed: their IDs, and row.count values for each in turn.
    std::vector<unsigned long> computedIDs;
    std::vector<TovikValueWithID*> computedValues;
    for (unsigned long r = 0; r < rowIDs.count && !outOfRange && !Refused(); ++r) {
        unsigned long* ids = new unsigned long[1];
        ids[0] = rowIDs.items[r];
        TovikRecSet recordSet(ids);
        TovikEvalContext context(&recordSet, nullptr, &tables, database, &outOfRange);
        for (unsigned long i = 0; i < perRow.count && !Refused(); ++i) {
            unsigned long at = perRow.items[i];
            if (!setExpressions.items[at]->Evaluate(context, *row.items[at]))
                refusal = TovikStatus(kTEDataException, UncomputedValueText(setColumns.items[at]->name));
        }
        if (!Refused() && Fits(row)) {
            computedIDs.push_back(rowIDs.items[r]);
            for (unsigned long i = 0; i < row.count; ++i)
                computedValues.push_back(new TovikValueWithID(*row.items[i]));
        }
    }
    DeleteRowValues(row);
    for (size_t r = 0; r < computedIDs.size(); ++r) {
        TovikRow values;
        for (unsigned long i = 0; i < setColumns.count; ++i)
            values.push_back(computedValues[r * setColumns.count + i]);
        if (outOfRange || Refused())
            DeleteRowValues(values);
        else
            table->UpdateRow(computedIDs[r], values, true);
    }
    return !outOfRange && !Refused();
}

void ExecuteUpdate(const SQLUpdateNode& node, TovikDatabase& database, TovikStatus* status)
{
    TovikTable* table = FindChangeableTable(database, node.tableName, "update", status);
    if (!table)
        return;
    TovikUpdate update;
    update.database = &database;
    update.table = table;
    if (BindUpdate(node, update, status) && !update.RunUpdate()) {
        if (update.outOfRange)
            SetStatus(status, kTENumericValueOutOfRange);
        else if (update.Refused())
            SetStatus(status, update.refusal.State(), update.refusal.Description());
        else
            SetStatus(status, kTEDynamicSQLError, string("Error: UPDATE failed."));
    }
}

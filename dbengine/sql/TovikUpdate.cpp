#include "dbengine/sql/TovikUpdate.h"

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikQuery.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"

namespace {

void Report(TovikStatus* status, const TovikStatus& failure)
{
    if (status)
        *status = failure;
}

TovikStatus CouldNotEvaluate(const SQLSyntaxNode* node)
{
    return TovikStatus(kTEDataException,
                       string("Error: Couldn't evaluate ") + DescriptionOf(node) + string("."));
}

// Binds one expression of the statement. A tree that lost an operand, or a
// binding that reported a failure, is no tree: the statement must not run on
// it. `failure` then holds what the binding reported, or when it reported
// nothing that the expression cannot be evaluated; `boundNothing` tells
// (when asked) whether the binding made no tree at all.
TovikExpr* BindExpression(const SQLScalarExpNode* node, const SimpleVector<string>& rangeNames,
                          const TovikTableList& tables, TovikStatus* failure, bool* boundNothing)
{
    TovikStatus bound;
    TovikExpr* expr = node->ConvertToTovikExpr(rangeNames, tables, &bound);
    if (boundNothing)
        *boundNothing = !expr;
    if (expr && expr->Valid() && bound.State() == kTEStateSuccess)
        return expr;
    delete expr;
    *failure = bound.State() == kTEStateSuccess ? CouldNotEvaluate(node) : bound;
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

TovikTable* FindTable(const TovikDatabase& database, const string& name)
{
    for (unsigned long i = 0; i < database.tables.count; ++i)
        if (database.tables.items[i]->Name().Compare(name) == 0)
            return database.tables.items[i];
    return nullptr;
}

// Builds the update from the statement, or reports why it cannot be run.
bool BindUpdate(const SQLUpdateNode& node, TovikUpdate& update, TovikStatus* failure)
{
    SimpleVector<string> rangeNames;
    rangeNames.push_back(node.tableName);
    TovikTableList tables;
    tables.push_back(update.table);

    for (unsigned long i = 0; i < node.columnNames.count && i < node.values.count; ++i) {
        const string& name = node.columnNames.items[i];
        const TovikColumnInfo* column = FindSetColumn(update.table, name);
        if (!column) {
            *failure = TovikStatus(kTEColumnNotFound,
                                   string("Error: Column ") + name + string(" not found."));
            return false;
        }
        update.setColumns.push_back(column);
        const SQLScalarExpNode* value = node.values.items[i];
        if (value && value->IsKeywordDefault()) {
            update.setExpressions.push_back(nullptr);
            continue;
        }
        bool boundNothing = true;
        TovikExpr* expr =
            value ? BindExpression(value, rangeNames, tables, failure, &boundNothing) : nullptr;
        // A value that binds to nothing at all is reported as one that
        // cannot be evaluated, whatever the binding said.
        if (boundNothing)
            *failure = CouldNotEvaluate(value);
        if (!expr)
            return false;
        update.setExpressions.push_back(expr);
    }

    if (node.where) {
        update.where = BindExpression(node.where, rangeNames, tables, failure, nullptr);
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
    if (!where) {
        table->GetRowIDs(rowIDs);
        return;
    }
    TovikQuery query;
    query.database = database;
    query.tables.push_back(table);
    TExprField* rowIDField = new TExprField(0, 0);
    rowIDField->SetName(string("_rowid"));
    query.outputs.push_back(rowIDField);
    query.where = where;
    TovikTempTable* result = query.RunQuery();
    query.where = nullptr;

    SimpleVector<unsigned long> resultRows;
    result->GetRowIDs(resultRows);
    for (unsigned long i = 0; i < resultRows.count; ++i) {
        TovikValue value;
        if (result->GetValue(resultRows.items[i], 0, value))
            rowIDs.push_back((unsigned long)value.GetInteger());
    }
    delete result;
}

bool TovikUpdate::RunUpdate()
{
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

    TovikTableList tables;
    tables.push_back(table);
    bool rewritten = true;
    for (unsigned long r = 0; r < rowIDs.count && rewritten; ++r) {
        unsigned long* ids = new unsigned long[1];
        ids[0] = rowIDs.items[r];
        TovikRecSet recordSet(ids);
        TovikEvalContext context(&recordSet, nullptr, &tables, database);
        // Every value is computed before the row is rewritten, so each sees
        // the row as it was.
        for (unsigned long i = 0; i < perRow.count && rewritten; ++i) {
            unsigned long at = perRow.items[i];
            rewritten = setExpressions.items[at]->Evaluate(context, *row.items[at]);
        }
        if (rewritten)
            table->UpdateRow(rowIDs.items[r], row, false);
    }
    DeleteRowValues(row);
    return rewritten;
}

void ExecuteUpdate(const SQLUpdateNode* node, TovikDatabase& database, TovikStatus* status)
{
    if (!node)
        return;
    TovikTable* table = FindTable(database, node->tableName);
    if (!table) {
        Report(status, TovikStatus(kTETableNotFound,
                                   string("Error: Table ") + node->tableName + string(" not found.")));
        return;
    }
    TovikUpdate update;
    update.database = &database;
    update.table = table;
    TovikStatus failure;
    if (!BindUpdate(*node, update, &failure)) {
        Report(status, failure);
        return;
    }
    if (!update.RunUpdate())
        Report(status, TovikStatus(kTEDynamicSQLError, string("Error: UPDATE failed.")));
}

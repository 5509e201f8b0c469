// A SELECT bound to the database's tables and run: FROM tables by name,
// select items expanded into named outputs, WHERE, GROUP BY and HAVING bound
// to expressions, ORDER BY names matched to outputs or to columns.
#include <memory>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikQuery.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTempTable.h"

namespace {

// A column of the FROM tables that a GROUP BY or ORDER BY names (`clause`
// says which, for the report: "group", "order"): nil, with the status set,
// when the name is no such column.
TExprField* BindClauseColumn(const SQLFieldRefNode& entry, const SimpleVector<string>& rangeNames,
                             const TovikQuery& query, TovikStatus* status, const char* clause)
{
    // NULL binds to a constant, which is no column.
    if (entry.name.Compare(string("NULL")) == 0) {
        SetStatus(status, kTEDynamicSQLError, string("Error: Can't ") + string(clause) + string(" by NULL."));
        return nullptr;
    }
    std::unique_ptr<TovikExpr> bound(entry.ConvertToTovikExpr(rangeNames, query.tables, status));
    TExprField* field = dynamic_cast<TExprField*>(bound.get());
    if (!field) {
        SetFailure(status, kTEDynamicSQLError,
                   string("Error: Can't ") + string(clause) + string(" by ") + entry.Description() + string("."));
        return nullptr;
    }
    bound.release();
    return field;
}

bool BindGroupBy(const SQLSelectNode& select, const SimpleVector<string>& rangeNames,
                 TovikQuery& query, TovikStatus* status)
{
    for (unsigned long i = 0; i < select.groupBy.count; ++i) {
        TExprField* field = BindClauseColumn(*select.groupBy.items[i], rangeNames, query, status, "group");
        if (!field)
            return false;
        query.groupBy.push_back(field);
    }
    return true;
}

// The first of the first `selected` outputs named `name` (its alias, or
// its text), or -1.
long OutputNamed(const TovikQuery& query, unsigned long selected, const string& name)
{
    for (unsigned long c = 0; c < selected; ++c) {
        const TovikExpr* output = query.outputs.items[c];
        const string outputName = output->Name().IsEmpty() ? output->Description() : output->Name();
        if (outputName.Compare(name) == 0)
            return (long)c;
    }
    return -1;
}

// The first of the first `selected` outputs that is the column itself
// (d.city for city), or -1.
long OutputOfColumn(const TovikQuery& query, unsigned long selected, const TExprField& column)
{
    for (unsigned long c = 0; c < selected; ++c) {
        const TExprField* output = dynamic_cast<const TExprField*>(query.outputs.items[c]);
        if (output && output->tableIndex == column.tableIndex && output->columnNumber == column.columnNumber)
            return (long)c;
    }
    return -1;
}

// Each ORDER BY name is a result column's name, else a column of the FROM
// tables: a selected one sorts by its result column, any other by a hidden
// output the query computes to sort by. A name that is neither is refused,
// as is a column that is no result column of a SELECT DISTINCT, whose rows
// it would tell apart.
bool BindOrderBy(const SQLSelectNode& select, const SimpleVector<string>& rangeNames,
                 TovikQuery& query, TovikStatus* status)
{
    const unsigned long selected = query.outputs.count;
    for (unsigned long i = 0; i < select.orderBy.count; ++i) {
        const string& name = select.orderBy.items[i];
        long column = OutputNamed(query, selected, name);
        if (column < 0) {
            const SQLFieldRefNode entry(name);
            std::unique_ptr<TExprField> field(BindClauseColumn(entry, rangeNames, query, status, "order"));
            if (!field)
                return false;
            column = OutputOfColumn(query, selected, *field);
            if (column < 0 && query.distinct) {
                SetStatus(status, kTEDynamicSQLError,
                          string("Error: Can't order a SELECT DISTINCT by ") + name +
                              string(", which is not selected."));
                return false;
            }
            if (column < 0) {
                column = (long)query.outputs.count;
                query.outputs.push_back(field.release());
                ++query.hiddenOutputs;
            }
        }
        query.orderByColumns.push_back(column);
        query.orderByDirections.push_back(select.orderDescending.items[i] ? -1 : 1);
    }
    return true;
}

}  // namespace

bool BindSelectStatement(const SQLSelectNode& select, SelectTableFinder findTable,
                         const void* tables, TovikQuery& query, TovikStatus* status,
                         SimpleVector<string>* tableNames, SimpleVector<string>* columnNames,
                         SimpleVector<long>* columnTables)
{
    query.distinct = select.distinct;

    SimpleVector<string> rangeNames;
    for (unsigned long i = 0; i < select.tables.count; ++i) {
        const SQLTableRefNode* ref = select.tables.items[i];
        TovikTable* table = findTable(tables, ref->tableName);
        if (!table) {
            ReportTableNotFound(status, ref->tableName);
            return false;
        }
        query.tables.push_back(table);
        if (tableNames)
            tableNames->push_back(table->Name());
        rangeNames.push_back(ref->rangeVariable.IsEmpty() ? ref->tableName : ref->rangeVariable);
    }

    // An item that fails adds no output and leaves its report; the others
    // still make the result.
    for (unsigned long i = 0; i < select.items.count; ++i) {
        const SQLScalarExpNode* expression = select.items.items[i]->expression;
        if (expression)
            expression->ConvertToExprList(rangeNames, query.tables, query.outputs, status,
                                          columnNames, columnTables);
    }

    if (select.where) {
        query.where = BindCondition(*select.where, rangeNames, query.tables, status, "WHERE");
        if (!query.where)
            return false;
    }
    if (!BindGroupBy(select, rangeNames, query, status))
        return false;
    if (select.having) {
        query.having = BindCondition(*select.having, rangeNames, query.tables, status, "HAVING");
        if (!query.having)
            return false;
    }
    return BindOrderBy(select, rangeNames, query, status);
}

namespace {

TovikTable* FindDatabaseTable(const void* database, const string& name)
{
    return FindTable(*static_cast<const TovikDatabase*>(database), name);
}

}  // namespace

TovikTempTable* RunSelectStatement(const SQLSelectNode& select, TovikDatabase& database,
                                   TovikStatus* status, SimpleVector<string>* tableNames,
                                   SimpleVector<string>* columnNames,
                                   SimpleVector<long>* columnTables)
{
    TovikQuery query;
    query.database = &database;
    if (!BindSelectStatement(select, FindDatabaseTable, &database, query, status, tableNames,
                             columnNames, columnTables))
        return nullptr;
    TovikTempTable* result = query.RunQuery();
    if (query.outOfRange) {
        delete result;
        SetStatus(status, kTENumericValueOutOfRange);
        return nullptr;
    }
    if (result->QtyRows() == 0 && status && status->State() == kTEStateSuccess)
        SetStatus(status, kTEStateNoData);
    return result;
}

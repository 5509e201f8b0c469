// A SELECT bound to the database's tables and run: FROM tables by name,
// select items expanded into named outputs, WHERE, GROUP BY and HAVING bound
// to expressions, ORDER BY names matched to outputs.
#include <memory>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikQuery.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTempTable.h"

namespace {

bool BindGroupBy(const SQLSelectNode& select, const SimpleVector<string>& rangeNames,
                 TovikQuery& query, TovikStatus* status)
{
    for (unsigned long i = 0; i < select.groupBy.count; ++i) {
        const SQLFieldRefNode* entry = select.groupBy.items[i];
        // NULL binds to a constant, which is no column to group by.
        if (entry->name.Compare(string("NULL")) == 0) {
            SetStatus(status, kTEDynamicSQLError, string("Error: Can't group by NULL."));
            return false;
        }
        std::unique_ptr<TovikExpr> bound(
            entry->ConvertToTovikExpr(rangeNames, query.tables, status));
        TExprField* field = dynamic_cast<TExprField*>(bound.get());
        if (!field) {
            SetFailure(status, kTEDynamicSQLError,
                       string("Error: Can't group by ") + entry->Description() + string("."));
            return false;
        }
        query.groupBy.push_back(field);
        bound.release();
    }
    return true;
}

void MatchOrderBy(const SQLSelectNode& select, TovikQuery& query)
{
    for (unsigned long i = 0; i < select.orderBy.count; ++i) {
        const string& name = select.orderBy.items[i];
        for (unsigned long c = 0; c < query.outputs.count; ++c) {
            const TovikExpr* output = query.outputs.items[c];
            const string outputName =
                output->Name().IsEmpty() ? output->Description() : output->Name();
            if (outputName.Compare(name) == 0) {
                query.orderByColumns.push_back((long)c);
                query.orderByDirections.push_back(select.orderDescending.items[i] ? -1 : 1);
                break;
            }
        }
    }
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
    MatchOrderBy(select, query);
    return true;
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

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

// Whether two outputs compute the same: the same column, or the same text.
bool SameOutput(const TovikExpr& a, const TovikExpr& b)
{
    const TExprField* fieldA = dynamic_cast<const TExprField*>(&a);
    const TExprField* fieldB = dynamic_cast<const TExprField*>(&b);
    if (fieldA || fieldB)
        return fieldA && fieldB && fieldA->tableIndex == fieldB->tableIndex &&
               fieldA->columnNumber == fieldB->columnNumber;
    return a.Description().CompareWithCase(b.Description()) == 0;
}

// The first of the first `selected` outputs named `name` (its alias, or its
// text), or -1; -2, with the status set, when outputs of that name compute
// different things (SELECT t.a AS x, u.a AS x ... ORDER BY x), so that the
// name does not say which.
long OutputNamed(const TovikQuery& query, unsigned long selected, const string& name, TovikStatus* status)
{
    long found = -1;
    for (unsigned long c = 0; c < selected; ++c) {
        const TovikExpr* output = query.outputs.items[c];
        const string outputName = output->Name().IsEmpty() ? output->Description() : output->Name();
        if (outputName.Compare(name) != 0)
            continue;
        if (found < 0) {
            found = (long)c;
        } else if (!SameOutput(*query.outputs.items[found], *output)) {
            ReportAmbiguousName(status, name);
            return -2;
        }
    }
    return found;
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
        long column = OutputNamed(query, selected, name, status);
        if (column == -2)
            return false;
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

// A grouped query (GROUP BY, HAVING, or an aggregate among its outputs)
// gives one row per group: a column it reads outside an aggregate must be
// one it groups by, whose value the whole group shares. Any other would be
// the value of one row picked from the group; refused (the outputs include
// the columns ORDER BY sorts by).
bool ReadsOnlyGroupedColumns(const TovikQuery& query, TovikStatus* status)
{
    bool grouped = query.groupBy.count > 0 || query.having;
    for (unsigned long i = 0; i < query.outputs.count && !grouped; ++i)
        grouped = query.outputs.items[i]->HasAggregate();
    if (!grouped)
        return true;
    SimpleVector<const TExprField*> read;
    for (unsigned long i = 0; i < query.outputs.count; ++i)
        query.outputs.items[i]->ListColumns(read);
    if (query.having)
        query.having->ListColumns(read);
    for (unsigned long r = 0; r < read.count; ++r) {
        const TExprField* column = read.items[r];
        bool isKey = false;
        for (unsigned long g = 0; g < query.groupBy.count && !isKey; ++g)
            isKey = query.groupBy.items[g]->tableIndex == column->tableIndex &&
                    query.groupBy.items[g]->columnNumber == column->columnNumber;
        if (!isKey) {
            const TovikTable* table = query.tables.items[column->tableIndex];
            const TovikColumnInfo* info = table ? table->Column(column->columnNumber) : nullptr;
            SetStatus(status, kTEDynamicSQLError,
                      string("Error: Column ") + (info ? info->name : column->Name()) +
                          string(" is neither grouped by nor inside an aggregate."));
            return false;
        }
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

    // An item that cannot be bound refuses the whole SELECT: a result of the
    // other columns would answer a question nobody asked.
    for (unsigned long i = 0; i < select.items.count; ++i) {
        const SQLScalarExpNode* expression = select.items.items[i]->expression;
        TovikStatus bound;
        if (expression)
            expression->ConvertToExprList(rangeNames, query.tables, query.outputs, &bound,
                                          columnNames, columnTables);
        if (bound.State() != kTEStateSuccess) {
            SetStatus(status, bound.State(), bound.Description());
            return false;
        }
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
    return BindOrderBy(select, rangeNames, query, status) && ReadsOnlyGroupedColumns(query, status);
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
                                   SimpleVector<long>* columnTables, long* uncomputedColumn)
{
    TovikQuery query;
    query.database = &database;
    if (!BindSelectStatement(select, FindDatabaseTable, &database, query, status, tableNames,
                             columnNames, columnTables))
        return nullptr;
    TovikTempTable* result = query.RunQuery();
    if (uncomputedColumn)
        *uncomputedColumn = query.uncomputedOutput;
    if (query.outOfRange) {
        delete result;
        SetStatus(status, kTENumericValueOutOfRange);
        return nullptr;
    }
    if (result->QtyRows() == 0 && status && status->State() == kTEStateSuccess)
        SetStatus(status, kTEStateNoData);
    return result;
}

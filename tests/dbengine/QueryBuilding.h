// Builds a query from SELECT text over named tables, binding it as the
// statement runner does: select items, WHERE, GROUP BY, HAVING, and ORDER BY
// names matched to result column names.
#pragma once

#include <vector>

#include "dbengine/RowsTable.h"
#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikQuery.h"
#include "dbengine/sql/TovikSQLParser.h"
#include "dbengine/storage/TovikStatus.h"

// The tables of a test, found by name.
struct Tables {
    std::vector<RowsTable*> all;
    TovikTable* Find(const string& name) const
    {
        for (RowsTable* table : all)
            if (name.Compare(table->Name()) == 0)
                return table;
        return nullptr;
    }
};

// The query, or nil when the text is no SELECT that parses or names an
// unknown table or column (then `status`, when given, says which).
inline TovikQuery* BuildQuery(const Tables& tables, const char* sql, TovikStatus* status = nullptr)
{
    TovikSQLParser parser;
    SQLSyntaxNode* root = parser.Evaluate(string(sql));
    if (!root || !root->IsSelect() || parser.mLastError != TovikSQLParser::kNoError) {
        delete root;
        return nullptr;
    }
    SQLSelectNode* select = static_cast<SQLSelectNode*>(root);
    TovikQuery* query = new TovikQuery;
    TovikStatus bindStatus;
    bool known = true;
    SimpleVector<string> rangeNames;
    for (unsigned long i = 0; i < select->tables.count; ++i) {
        const SQLTableRefNode* ref = select->tables.items[i];
        rangeNames.push_back(ref->rangeVariable.IsEmpty() ? ref->tableName : ref->rangeVariable);
        query->tables.push_back(tables.Find(ref->tableName));
        known = known && query->tables.items[i];
    }
    for (unsigned long i = 0; i < select->items.count; ++i)
        select->items.items[i]->expression->ConvertToExprList(rangeNames, query->tables,
                                                              query->outputs, &bindStatus,
                                                              nullptr, nullptr);
    if (select->where)
        query->where = select->where->ConvertToTovikExpr(rangeNames, query->tables, &bindStatus);
    if (select->having)
        query->having = select->having->ConvertToTovikExpr(rangeNames, query->tables,
                                                           &bindStatus);
    for (unsigned long i = 0; i < select->groupBy.count; ++i) {
        TovikExpr* bound =
            select->groupBy.items[i]->ConvertToTovikExpr(rangeNames, query->tables, &bindStatus);
        TExprField* field = dynamic_cast<TExprField*>(bound);
        if (field)
            query->groupBy.push_back(field);
        else
            delete bound;
        known = known && field;
    }
    for (unsigned long i = 0; i < select->orderBy.count; ++i) {
        for (unsigned long c = 0; c < query->outputs.count; ++c) {
            if (query->outputs.items[c]->Name().Compare(select->orderBy.items[i]) == 0) {
                query->orderByColumns.push_back((long)c);
                query->orderByDirections.push_back(select->orderDescending.items[i] ? -1 : 1);
                break;
            }
        }
    }
    query->distinct = select->distinct;
    delete root;
    if (status)
        *status = bindStatus;
    if (!known || bindStatus.State() != kTEStateSuccess) {
        delete query;
        return nullptr;
    }
    return query;
}

// Builds a query from SELECT text over named tables with the statement
// runner's own binding (BindSelectStatement), so a test runs the query a
// database would run.
#pragma once

#include <vector>

#include "dbengine/RowsTable.h"
#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikQuery.h"
#include "dbengine/sql/TovikSQL.h"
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
    static TovikTable* Finder(const void* tables, const string& name)
    {
        return static_cast<const Tables*>(tables)->Find(name);
    }
};

// The query as the statement runner would run it, or nil when the text is
// no SELECT that parses or the runner would not run it (`status`, when
// given, says why; it also keeps a select item's report, which does not stop
// the query).
inline TovikQuery* BuildQuery(const Tables& tables, const char* sql, TovikStatus* status = nullptr)
{
    TovikSQLParser parser;
    SQLSyntaxNode* root = parser.Evaluate(string(sql));
    if (!root || !root->IsSelect() || parser.mLastError != TovikSQLParser::kNoError) {
        delete root;
        return nullptr;
    }
    TovikQuery* query = new TovikQuery;
    TovikStatus bindStatus;
    const bool bound = BindSelectStatement(*static_cast<SQLSelectNode*>(root), Tables::Finder,
                                           &tables, *query, &bindStatus);
    delete root;
    if (status)
        *status = bindStatus;
    if (!bound) {
        delete query;
        return nullptr;
    }
    return query;
}

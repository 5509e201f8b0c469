// DELETE: every row, or the rows a one-table query over the WHERE finds by
// their row IDs.
#include <memory>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikQuery.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTempTable.h"

void ExecuteDelete(const SQLDeleteNode& remove, TovikDatabase& database, TovikStatus* status)
{
    TovikTable* table = FindTable(database, remove.tableName);
    if (!table) {
        ReportTableNotFound(status, remove.tableName);
        return;
    }
    SimpleVector<unsigned long> rowIDs;
    if (!remove.where) {
        table->GetRowIDs(rowIDs);
        for (unsigned long i = 0; i < rowIDs.count; ++i)
            table->DeleteRow(rowIDs.items[i]);
        return;
    }

    TovikQuery query;
    query.database = &database;
    query.tables.push_back(table);
    TExprField* rowID = new TExprField(0, 0);
    rowID->SetName(string("_rowid"));
    query.outputs.push_back(rowID);
    SimpleVector<string> rangeNames;
    rangeNames.push_back(table->Name());
    query.where = BindCondition(*remove.where, rangeNames, query.tables, status, "WHERE");
    if (!query.where)
        return;
    std::unique_ptr<TovikTempTable> found(query.RunQuery());
    found->GetRowIDs(rowIDs);
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        TovikValue value;
        if (found->GetValue(rowIDs.items[i], 0, value))
            table->DeleteRow((unsigned long)value.GetInteger());
    }
}

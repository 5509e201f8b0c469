// DELETE: every row, or the rows a one-table query over the WHERE finds by
// their row IDs.
#include <memory>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikQuery.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"

// Gathers the IDs of the rows to delete first and deletes them afterwards, so the table is not
// changed while it is being searched. Each early return comes before the first DeleteRow, so a
// statement that fails there removes nothing.
void ExecuteDelete(const SQLDeleteNode& remove, TovikDatabase& database, TovikStatus* status)
{
    TovikTable* table = FindChangeableTable(database, remove.tableName, "delete from", status);
    if (!table)
        return;
    SimpleVector<unsigned long> rowIDs;
    if (remove.where) {
        // The two lists run in parallel: the table's name and its pointer both sit at index 0.
        SimpleVector<string> rangeNames;
        rangeNames.push_back(table->Name());
        TovikTableList tables;
        tables.push_back(table);
        std::unique_ptr<TovikExpr> where(BindCondition(*remove.where, rangeNames, tables, status, "WHERE"));
        if (!where)
            return;
        bool outOfRange = false;
        FindRowIDsWhere(&database, table, where.get(), rowIDs, &outOfRange);
        // Row IDs already collected are dropped here, not deleted as a partial match.
        if (outOfRange) {
            SetStatus(status, kTENumericValueOutOfRange);
            return;
        }
    } else {
        table->GetRowIDs(rowIDs);
    }
    // When no row matched, count is 0 and nothing is deleted.
    for (unsigned long i = 0; i < rowIDs.count; ++i)
        table->DeleteRow(rowIDs.items[i]);
}

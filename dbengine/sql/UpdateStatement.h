// UPDATE: the statement is bound to one stored table of the database (its
// SET columns, their values and the WHERE as evaluable trees), then the rows
// the WHERE selects are rewritten one by one. The changes stay pending in the
// table until the database commits.
#pragma once

#include "Universal/SimpleVector.h"
#include "dbengine/sql/TovikExpr.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTable.h"

class SQLUpdateNode;
class TovikDatabase;

class TovikUpdate {
public:
    TovikUpdate() : database(nullptr), table(nullptr), where(nullptr) {}
    // Deletes the SET expressions and the WHERE; the column descriptions
    // belong to the table.
    ~TovikUpdate();
    TovikUpdate(const TovikUpdate&) = delete;
    TovikUpdate& operator=(const TovikUpdate&) = delete;

    // True when every matching row was rewritten. A number that its column
    // (or an Integer result, 32 bits) cannot hold, for any row, changes no
    // row: false, with outOfRange set; so does a value that cannot be
    // computed for a row (a division by zero), with `refusal` set. A NULL
    // is stored as its column's type reads it.
    bool RunUpdate();

    TovikDatabase* database;
    TovikTable* table;  // not owned
    SimpleVector<const TovikColumnInfo*> setColumns;  // the table's, in statement order
    // Parallel to the columns; nil stands for DEFAULT, the column's default
    // value.
    TovikExprList setExpressions;
    TovikExpr* where;  // or nil
    // Set by RunUpdate when a number was out of range.
    bool outOfRange = false;
    // Set by RunUpdate when a value for a column could not be computed: no
    // row is changed, and this says why (22000). Success otherwise.
    TovikStatus refusal;
    bool Refused() const { return refusal.State() != kTEStateSuccess; }

private:
    // Whether every value of the row fits its SET column; outOfRange is
    // set when one does not.
    bool Fits(const TovikRow& row);
    // The row IDs the WHERE selects (every row without one), in the order
    // the query yields them.
    void FindRowIDs(SimpleVector<unsigned long>& rowIDs);
};

// Runs an UPDATE; failures are reported in `status` when one is given, and
// success leaves it as the caller set it.
void ExecuteUpdate(const SQLUpdateNode& node, TovikDatabase& database, TovikStatus* status);

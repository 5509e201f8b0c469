// Finds the rows of a table whose value in one column lies in a range of
// Integers without testing every row. Built once from the table's rows, it
// keeps them in the table's own row order (GetRowIDs), the Integer values
// sorted together with their row's place in that order, and the places of
// the rows whose value is not an Integer or could not be read. A comparison
// with such a value follows other rules (as text, as Double, as Boolean), so
// those rows are always handed out and left to the caller's own test. Rows
// come out in the table's row order, so a query that narrows its rows this
// way produces the same rows in the same order as one that tests them all.
// A lookup describes the table as it was built, and follows later changes
// that leave the other rows in their order (a row added at the end, a row's
// value changed, a row deleted) when told of each; any other change (a
// record moved by a commit, a rollback) needs a new one. Changes are kept
// apart from what was built, so that each costs a few steps whatever the
// table's size; once they are many, WornOut tells the owner to build anew.
#pragma once

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Universal/SimpleVector.h"

class TovikTable;

// The Integers from `low` to `high`, both included; empty when low > high.
struct TovikKeyRange {
    TovikKeyRange();
    // Each narrows the range to the values it names.
    void AtLeast(long bound);
    void AtMost(long bound);
    void Above(long bound);
    void Below(long bound);
    void EqualTo(long bound);
    bool IsEmpty() const { return low > high; }

    long low;
    long high;
};

class TovikKeyLookup {
public:
    TovikKeyLookup(const TovikTable& table, long columnNumber);
    TovikKeyLookup(const TovikKeyLookup&) = delete;
    TovikKeyLookup& operator=(const TovikKeyLookup&) = delete;

    long ColumnNumber() const { return mColumnNumber; }
    // Sets `rowIDs` to the rows whose value is an Integer in the range and
    // every row whose value is not an Integer, in the table's row order.
    void FindRows(const TovikKeyRange& range, SimpleVector<unsigned long>& rowIDs) const;

    // The row now comes last in the table's row order.
    void RowAdded(const TovikTable& table, unsigned long rowID);
    // The row's value may have changed; its place stays.
    void RowChanged(const TovikTable& table, unsigned long rowID);
    // The row is no longer listed.
    void RowDeleted(unsigned long rowID);
    // So many rows changed since it was built that building it anew costs
    // less than carrying the changes.
    bool WornOut() const;

private:
    // A row changed since the lookup was built: where it stands now.
    struct Change {
        bool listed;
        unsigned long place;
        bool integer;
        long value;
    };
    // The built place of a row, or -1 when it was not listed then.
    long BuiltPlace(unsigned long rowID) const;
    // Reads the row's value into `change` and files it.
    void Store(const TovikTable& table, unsigned long rowID, Change& change);
    void Unfile(const Change& change);

    long mColumnNumber;
    // Places: the built rows in the table's row order, then every row added
    // since, in the order of adding.
    SimpleVector<unsigned long> mRowIDs;
    std::vector<std::pair<long, unsigned long>> mKeys;  // (value, place), sorted
    std::vector<unsigned long> mOthers;                 // places, ascending
    std::vector<std::pair<unsigned long, unsigned long>> mBuiltPlaces;  // (row ID, place), sorted
    // Rows changed since: what was built for them no longer counts.
    std::unordered_map<unsigned long, Change> mChanges;
    std::set<std::pair<long, unsigned long>> mChangedKeys;  // (value, place)
    std::set<unsigned long> mChangedOthers;                 // places
};

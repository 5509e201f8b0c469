// Finds the rows of a table whose value in one column lies in a range of
// Integers without testing every row. Built once from the table's rows, it
// keeps them in the table's own row order (GetRowIDs), the Integer values
// sorted together with their row's place in that order, and the places of
// the rows whose value is not an Integer or could not be read. A comparison
// with such a value follows other rules (as text, as Double, as Boolean), so
// those rows are always handed out and left to the caller's own test. Rows
// come out in the table's row order, so a query that narrows its rows this
// way produces the same rows in the same order as one that tests them all.
// A lookup describes the table as it was built: it must be rebuilt after
// any change.
#pragma once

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

private:
    long mColumnNumber;
    SimpleVector<unsigned long> mRowIDs;                // in the table's row order
    std::vector<std::pair<long, unsigned long>> mKeys;  // (value, place), sorted
    std::vector<unsigned long> mOthers;                 // places, ascending
};

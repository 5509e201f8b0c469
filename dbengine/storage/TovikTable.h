// The one interface through which the SQL side reads and changes a table:
// stored tables, the schema table, the _TABLES pseudo table and query
// results all implement it. Row IDs and column numbers are those of the
// table at hand; column IDs travel with the values and column descriptions.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikValue.h"

class TovikKeyLookup;
struct TovikKeyRange;

// A column description. The default value's type is the column's data type;
// a column without a default holds a NULL of that type.
struct TovikColumnInfo {
    TovikColumnInfo() : columnID(0) {}
    string name;
    TovikValue defaultValue;
    uint32_t columnID;  // unique within its table
};

// A row as it travels between the engine's layers: one value per column,
// each allocated on its own.
typedef SimpleVector<TovikValueWithID*> TovikRow;

// Deletes the values of a row and empties it.
void DeleteRowValues(TovikRow& values);

class TovikTable {
public:
    TovikTable() : mLastRowID(0) {}
    virtual ~TovikTable() {}
    TovikTable(const TovikTable&) = delete;
    TovikTable& operator=(const TovikTable&) = delete;

    virtual long QtyColumns() const = 0;
    // Column number 0 to QtyColumns() - 1.
    virtual const TovikColumnInfo* Column(long number) const = 0;
    // The first column number whose ID is `columnID`, or -1.
    virtual long FindColumnNumber(unsigned long columnID) const;
    virtual long QtyRows() const = 0;
    virtual void GetRowIDs(SimpleVector<unsigned long>& rowIDs) const = 0;
    // Copies one value; false when it does not exist.
    virtual bool GetValue(unsigned long rowID, long columnNumber, TovikValue& value) const = 0;
    // With `takeOwnership` the table keeps the caller's value objects and
    // empties the caller's list; otherwise it copies them. The base refuses
    // to add (-1) and changes nothing, deleting what it was handed.
    virtual long AddRow(TovikRow& values, bool takeOwnership);
    virtual void UpdateRow(unsigned long rowID, TovikRow& values, bool takeOwnership);
    virtual void DeleteRow(unsigned long rowID) = 0;
    // The base has no indexes: it builds none and lists none.
    virtual bool AddIndex(const string& name, const SimpleVector<unsigned long>& columnIDs);
    virtual void GetIndexNames(SimpleVector<string>& names) const;
    // A lookup of the column's Integer values that the table keeps until it
    // next changes, or nil. A table offers one only for a column an index
    // covers, whose values are at hand in memory, and may decline until it
    // has been asked more than once.
    virtual const TovikKeyLookup* KeptKeyLookup(long columnNumber) const;
    // Sets `rowIDs` to what a lookup of the column would find for the range
    // (TovikKeyLookup::FindRows), and maybe other rows (the caller tests
    // each), in the table's row order, for a table that can find them once
    // at less than the cost of making the lookup or testing every row;
    // false, and nothing set, otherwise.
    virtual bool FindRowsOnce(long columnNumber, const TovikKeyRange& range, SimpleVector<unsigned long>& rowIDs) const;

    // Why what the table gave since the last ClearReadProblem may not be
    // what its files hold (a file that would not open, read or be written,
    // or damage the files show); success when nothing stood in the way. A
    // statement clears it before it runs and reports it afterwards, so a
    // table in trouble never passes for one that is empty or unchanged.
    const TovikStatus& ReadProblem() const { return mReadProblem; }
    bool HasReadProblem() const { return mReadProblem.State() != kTEStateSuccess; }
    void ClearReadProblem() const { mReadProblem = TovikStatus(); }

    const string& Name() const { return mName; }
    void SetName(const string& name) { mName = name; }
    // The row ID (for a result table, the row index) that the last AddRow
    // produced; LAST_ROWID reads it.
    unsigned long LastRowID() const { return mLastRowID; }

protected:
    // Keeps the first problem met until it is cleared.
    void NoteReadProblem(const TovikStatus& problem) const
    {
        if (!HasReadProblem())
            mReadProblem = problem;
    }

    string mName;  // empty for a result table
    uint32_t mLastRowID;

private:
    mutable TovikStatus mReadProblem;
};

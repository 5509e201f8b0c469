// The cursors the runtime's own SQL layer answers a SELECT with: the join
// cursor over the engine's table cursors, the ordered cursor (ORDER BY and
// the sort before grouping) and the aggregate cursor; and the small readers
// of a RecordSet they share.
#pragma once

#include <stdint.h>

#include <string>

#include "Common/database/DatabaseObject.h"
#include "Common/database/SQLParseRecords.h"

// A join of the FROM tables as a nested loop (the first table outermost),
// each table's rows coming from its engine's tableCursorOp with every
// condition that can be decided for that table. Takes the parse records;
// the RecordSet (one reference) stands on its first row.
RuntimeObject* newSelectCursor(selectColumn* columns, selectTable* tables, selectConstraint* condition,
                               int32_t hiddenCount);
// Bytes of rows a join may hold to look up an inner table's rows by its
// join column instead of opening the table for every outer row; 0 opens it
// for every outer row (tests compare the two).
extern long gJoinLookupBudget;
enum : long { kJoinLookupBudget = 8 << 20 };
// Where a row of a join cursor over one table of the older built-in engine
// lies in that table (OldCursorRowPlace): the current row's place, false
// for a join of several tables, another engine's table or no current row.
bool selectRowPlace(DatabaseCursorObject* select, std::string& place);
// Writes the edits (of the join cursor's columns) to the row at `place` of
// its one table, as the table's own cursor writes its current row, and
// puts in `written` where the row is then stored; true when it was
// written. Otherwise the refusal is the Database's error: without a place
// (`place` empty: a join of several tables, another engine) 201 "Cannot
// locate the row or column to update", as a join refuses its row; with no
// row at all (`place` null) 2003 "Update failed: there is no current row".
bool selectUpdateAtPlace(DatabaseCursorObject* select, const std::string* place, editedField* edits,
                         std::string& written);
// Deletes the row at `place` of the join cursor's one table, as the
// table's own cursor deletes its current row; true when it was deleted.
// Otherwise the refusal is the Database's error, as for an Update: 201
// "Cannot locate the row to delete" without a place, 2003 "Delete failed:
// there is no current row" with no row at all, 2003 "Delete failed: the
// row is no longer in the table" for a row gone since.
bool selectDeleteAtPlace(DatabaseCursorObject* select, const std::string* place);
// Reads the source (a join cursor) from its current row to its end, sorts
// the rows by the keys and serves them from temporary files; it holds the
// source. A `writable` result keeps each row's place in its table, where
// the source has one, and an Update or DeleteRecord of its row changes the
// row there (selectUpdateAtPlace, selectDeleteAtPlace); otherwise they are
// refused as a join's are.
RuntimeObject* buildOrderedCursor(RuntimeObject* source, int32_t keyCount, const sortSpec* keys, int32_t hiddenCount,
                                  bool writable);
// One row per group of consecutive source rows with equal values in the
// first key's column (`grouped`), or one row over every remaining row;
// takes a reference to the source.
RuntimeObject* buildAggregateCursor(RuntimeObject* source, selectColumn* columns, int32_t grouped,
                                    const sortSpec* keys, int32_t hiddenCount);
// The aggregate of a statement grouped by one key, worked out by
// groupWithoutSorting with the results the sort would give; nil, the source
// partly read, where that cannot be done (the caller starts over sorted).
RuntimeObject* buildUnsortedAggregateCursor(RuntimeObject* source, selectColumn* columns, int32_t keyCount,
                                            const sortSpec* keys, int32_t hiddenCount);
// Whether grouped statements try that first, and how many it answered
// (tests compare it with the sort, and see which way a statement went).
extern bool gGroupWithoutSorting;
extern long gGroupedWithoutSorting;

// Grouping by one key column without sorting, where the values allow it:
// the sink gets every row of the source (from its current row to its end)
// in the source's order with the number of its group, then the groups in
// the order the ordered cursor would give them, each with its first row in
// that order. False, the source partly read, when the sort could group or
// order the rows otherwise, a row or what is kept exceeds the memory
// budget, or the sink refuses a group.
struct groupedValue {
    const uint8_t* data;
    int32_t type;
    int32_t length;
};
class groupedRowSink {
public:
    virtual ~groupedRowSink() {}
    virtual void Fold(int32_t group, const groupedValue* values, int32_t count) = 0;
    virtual bool Emit(int32_t group, const groupedValue* values, int32_t count) = 0;
};
bool groupWithoutSorting(RuntimeObject* source, const sortSpec* key, groupedRowSink& sink);

// Bytes of values the ordered cursor holds in memory while it sorts;
// beyond them sorted runs go to temporary files. Tests lower it.
extern long gOrderedCursorMemoryBudget;
enum : long { kOrderedCursorMemoryBudget = 640000 };

// The operation tables of the three cursors.
extern ZIRUzaCursorDefinition structureSelectCursor;
extern ZIRUzaCursorDefinition orderedCursorDefinition;
extern ZIRUzaCursorDefinition aggregateCursorDefinition;

// A RecordSet's column name as DatabaseField.Name gives it (0-based).
string CursorColumnName(DatabaseCursorObject* cursor, int32_t column);
// The 0-based index of the first column of that name, or -1.
int32_t CursorColumnIndex(DatabaseCursorObject* cursor, const string& name);
// The column's value of the current row as DatabaseField.StringValue
// gives it (empty at EOF, on a closed RecordSet or without a value).
string CursorValueText(DatabaseCursorObject* cursor, int32_t column);

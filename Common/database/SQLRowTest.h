// WHERE comparisons the runtime's SQL layer decides itself, over the current
// rows of RecordSets: what an engine's tableCursorOp is not handed whole (a
// comparison of two columns, and the conditions around it). UPDATE and
// DELETE test each row of their table with it, SELECT each row of a table
// of its join with the comparisons that row decides. A comparison compares
// as the older built-in engine's row filter does (ValuePassesComparison):
// the left column's value, by its type, with the right side's text; a
// column on the right gives the text of its value with every digit it
// needs, and a NULL on either side passes nothing.
#pragma once

#include <stdint.h>

#include <functional>

#include "Common/database/ConditionValues.h"
#include "Common/database/DatabaseObject.h"
#include "Common/database/SQLParseRecords.h"

// A column of a comparison: the RecordSet whose current row holds it (read
// through the slot at each test: a join opens its tables again), and its
// 0-based index there.
struct RowTestColumn {
    DatabaseCursorObject* const* cursor = nullptr;
    int32_t index = -1;
};

struct RowTest {
    RowTest* left = nullptr;  // AND and OR
    RowTest* right = nullptr;
    int32_t op = 0;
    int32_t function = 0;
    RowTestColumn column;
    RowTestColumn rightColumn;  // no cursor: the value is a constant
    ConditionOperand operand;   // the constant, read once
    ~RowTest()
    {
        delete left;
        delete right;
    }
};

// Finds a column a comparison names: by its name and the table the
// statement names it by, written (`qualifier`) or found when it was checked
// (`table`); either may be empty.
using RowTestLocator =
    std::function<bool(const string& column, const string& qualifier, const string& table, RowTestColumn& found)>;

// The test of a condition tree; none, with the first column the locator
// cannot find in `missing`, when one is not found.
RowTest* BuildRowTest(const selectConstraint* condition, const RowTestLocator& locate, string* missing);
// Whether the RecordSets' current rows pass.
bool RowPasses(const RowTest* test);

// The text a comparison reads of an engine value (data, type and length as
// a cursor's valueOp hands them out) for the right side: numbers with every
// digit they need (a float or a double read back as the same number), dates
// and times by their fields, texts and binary values as their bytes. False
// for NULL.
bool ComparedValueText(const void* data, uint8_t type, int32_t length, string& text);
// The same for the value of a RecordSet's column in its current row.
bool CursorComparedText(DatabaseCursorObject* cursor, int32_t column, string& text);

#include "Common/database/SQLRowTest.h"

#include <string>

#include "Common/database/EngineDefinitions.h"
#include "Common/database/EngineValues.h"
#include "Universal/NumberFormatting.h"

namespace {

RowTest* Build(const selectConstraint* node, const RowTestLocator& locate, string* missing, bool* ok)
{
    if (!node || !*ok) return nullptr;
    RowTest* test = new RowTest;
    test->op = node->op;
    if (node->op == kOperatorAnd || node->op == kOperatorOr) {
        test->left = Build(node->left, locate, missing, ok);
        test->right = Build(node->right, locate, missing, ok);
        return test;
    }
    test->function = node->function;
    if (!node->rightIsColumn) test->operand.Set(node->value);
    if (!locate(node->column, node->qualifier, node->resolvedTable, test->column)) {
        *missing = node->column;
        *ok = false;
    } else if (node->rightIsColumn &&
               !locate(node->value, node->rightQualifier, node->rightResolvedTable, test->rightColumn)) {
        *missing = node->value;
        *ok = false;
    }
    return test;
}

DatabaseCursorObject* CursorOf(const RowTestColumn& column)
{
    DatabaseCursorObject* cursor = column.cursor ? *column.cursor : nullptr;
    if (!cursor || !cursor->dbCursor || !cursor->cursorTable || !cursor->cursorTable->valueOp) return nullptr;
    return cursor;
}

// The value of a column of a comparison in its cursor's current row:
// its type and a copy of its bytes (an engine may hand out the next value
// it is asked for in the same place).
struct ColumnValue {
    uint8_t type = 0;
    std::string bytes;
    ColumnValue(DatabaseCursorObject* cursor, int32_t index)
    {
        ZIRUzaCursorDefinition* table = cursor->cursorTable;
        const void* data = nullptr;
        int32_t length = 0;
        table->valueOp(cursor->dbCursor, index, &data, &type, &length);
        string held;
        StringObjectAsText(data, type, length, held);
        if (data && length > 0) bytes.assign(static_cast<const char*>(data), (size_t)length);
        if (table->releaseValueOp) table->releaseValueOp(cursor->dbCursor);
    }
    const void* Data() const { return bytes.data(); }
    long Length() const { return (long)bytes.size(); }
    bool Passes(int op, int function, const ConditionOperand& operand) const
    {
        return ValuePassesComparison(type, Data(), Length(), op, function, operand);
    }
    ConditionOperand Operand() const
    {
        string text;
        ComparedValueText(Data(), type, (int32_t)Length(), text);
        return ConditionOperand(text);
    }
};

// Two columns compared: the value of the higher rank (ComparisonRank) is
// compared with the text of the other, whichever side each stands on, so
// that `i < s` and `s > i` agree. A case change of the left column does not
// change how its text reads as a number, date, time or boolean, and is
// dropped when the right column's value decides. A NULL on either side
// passes nothing.
bool ComparisonPasses(const RowTest* test)
{
    DatabaseCursorObject* cursor = CursorOf(test->column);
    if (!cursor) return false;
    const ColumnValue value(cursor, test->column.index);
    if (test->op == kOperatorIsNull) return value.type == 0;
    if (test->op == kOperatorIsNotNull) return value.type != 0;
    if (!test->rightColumn.cursor) return value.Passes(test->op, test->function, test->operand);
    DatabaseCursorObject* other = CursorOf(test->rightColumn);
    if (!other) return false;
    const ColumnValue right(other, test->rightColumn.index);
    if (value.type == 0 || right.type == 0) return false;
    if (ComparisonRank(right.type) > ComparisonRank(value.type))
        return right.Passes(sqlMirroredOperator(test->op), kFunctionNone, value.Operand());
    return value.Passes(test->op, test->function, right.Operand());
}

}  // namespace

RowTest* BuildRowTest(const selectConstraint* condition, const RowTestLocator& locate, string* missing)
{
    bool ok = true;
    RowTest* test = Build(condition, locate, missing, &ok);
    if (ok) return test;
    delete test;
    return nullptr;
}

bool RowPasses(const RowTest* test)
{
    if (!test) return true;
    if (test->op == kOperatorAnd) return RowPasses(test->left) && RowPasses(test->right);
    if (test->op == kOperatorOr) return RowPasses(test->left) || RowPasses(test->right);
    return ComparisonPasses(test);
}

bool ComparedValueText(const void* data, uint8_t type, int32_t length, string& text)
{
    if (type == 0) return false;
    double number;
    // The text of a value as the runtime shows it keeps two decimals: two
    // doubles that differ further on would compare equal.
    if ((type == kColumnFloat || type == kColumnDouble) && StoredNumber(type, data, length, &number)) {
        text = doubleStr(number, -1, 17);
        return true;
    }
    text = EngineValueText(EngineValue{static_cast<const uint8_t*>(data), type, length});
    return true;
}

bool CursorComparedText(DatabaseCursorObject* cursor, int32_t column, string& text)
{
    if (!cursor || !cursor->dbCursor || !cursor->cursorTable || !cursor->cursorTable->valueOp) return false;
    const void* data = nullptr;
    uint8_t type = 0;
    int32_t length = 0;
    cursor->cursorTable->valueOp(cursor->dbCursor, column, &data, &type, &length);
    const bool value = ComparedValueText(data, type, length, text);
    if (cursor->cursorTable->releaseValueOp) cursor->cursorTable->releaseValueOp(cursor->dbCursor);
    return value;
}

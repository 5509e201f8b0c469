#include "Common/database/SQLRowTest.h"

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

bool ComparisonPasses(const RowTest* test)
{
    DatabaseCursorObject* cursor = CursorOf(test->column);
    if (!cursor) return false;
    ConditionOperand columnOperand;
    const ConditionOperand* operand = &test->operand;
    if (test->rightColumn.cursor) {
        // A comparison with a column that is NULL in the row passes nothing.
        DatabaseCursorObject* other = CursorOf(test->rightColumn);
        string text;
        if (!other || !CursorComparedText(other, test->rightColumn.index, text)) return false;
        columnOperand.Set(text);
        operand = &columnOperand;
    }
    ZIRUzaCursorDefinition* table = cursor->cursorTable;
    const void* data = nullptr;
    uint8_t type = 0;
    int32_t length = 0;
    table->valueOp(cursor->dbCursor, test->column.index, &data, &type, &length);
    string held;
    StringObjectAsText(data, type, length, held);
    bool passes;
    if (test->op == kOperatorIsNull)
        passes = type == 0;
    else if (test->op == kOperatorIsNotNull)
        passes = type != 0;
    else
        passes = ValuePassesComparison(type, data, length, test->op, test->function, *operand);
    if (table->releaseValueOp) table->releaseValueOp(cursor->dbCursor);
    return passes;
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

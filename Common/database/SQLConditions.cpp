// WHERE conditions of the runtime's SQL layer: the grammar, the parse
// records, and the column-constraint trees handed to engines.
#include "Common/database/SQLParseRecords.h"
#include "Universal/SimpleVector.h"

// Gives up the record's own hold on its cursor and database, either of which may be null. The next
// table is left alone, since disposeSelectTables walks the list.
selectTable::~selectTable()
{
    if (cursor) RuntimeUnlockObject(&cursor->header);
    if (database) RuntimeUnlockObject(&database->header);
}

selectConstraint::~selectConstraint()
{
    // Plain recursion is enough here: ParseSelectConstraint puts a single comparison on the left
    // of each AND or OR, and the depth grows only on the right.
    delete left;
    // A long condition is a chain down the right side: freed without
    // recursing along it.
    selectConstraint* next = right;
    right = nullptr;
    while (next) {
        selectConstraint* node = next;
        next = node->right;
        // Cut off before the delete, so the nested destructor finds no right side. Otherwise it
        // would free the rest of the chain, and next would point at freed memory.
        node->right = nullptr;
        delete node;
    }
}

void disposeSelectTables(selectTable* tables)
{
    while (selectTable* table = tables) {
        // The link has to be read before its record is deleted.
        tables = table->next;
        delete table;
    }
}

void disposeSelectColumns(selectColumn* columns)
{
    while (selectColumn* column = columns) {
        columns = column->next;
        delete column;
    }
}

namespace {

// Takes a token with both its quotes, so at least two characters long: 'abc' has length 5 and
// gives the 3 characters from position 1, and '' gives an empty text.
string WithoutQuotes(const string& token)
{
    return mid(token, 1, token.Length() - 2);
}

bool IsQuoted(const string& token)
{
    // An empty token, as read at the end of the statement, has no first character and counts as
    // unquoted.
    const char c = token.Length() > 0 ? token.CString()[0] : 0;
    return c == '\'' || c == '"';
}

// Whether the token just read may stand as a column or table name: false
// with the error set (201 for a token that cannot be a name, 200 for a word
// of the grammar).
bool ColumnName(DatabaseObject* database, const SQLText& text, const string& token)
{
    if (!sqlValidIdentifier(token)) {
        sqlSetError(database, kSQLWrongToken, "Invalid column/table identifier");
        return false;
    }
    return sqlNameToken(database, text, token);
}

// TRUE and FALSE on the right of a comparison are the texts true and false,
// as a value of INSERT or SET takes them, never a column of that name.
bool IsTruthWord(const SQLText& text, const string& token)
{
    // The bracketed flag belongs to the token read last, so this has to be asked before another
    // token is read. [true] in brackets still names a column.
    return !text.bracketed && (sqlIsKeyword(token, "true") || sqlIsKeyword(token, "false"));
}

// One comparison; null with the error set.
selectConstraint* ParseComparison(DatabaseObject* database, SQLText& text)
{
    string column = sqlNextToken(text);
    int32_t function = kFunctionNone;
    // Without brackets, upper and lower are always the functions and need a parenthesis next; a
    // column of that name has to be written [upper].
    if (!text.bracketed && (sqlIsKeyword(column, "upper") || sqlIsKeyword(column, "lower"))) {
        function = sqlIsKeyword(column, "upper") ? kFunctionUpper : kFunctionLower;
        if (sqlNextToken(text) != "(") {
            sqlSetError(database, kSQLSyntaxError, "Expected '('");
            return nullptr;
        }
        column = sqlNextToken(text);
        if (!ColumnName(database, text, column)) return nullptr;
        if (sqlNextToken(text) != ")") {
            sqlSetError(database, kSQLSyntaxError, "Expected ')'");
            return nullptr;
        }
    } else if (!ColumnName(database, text, column)) {
        return nullptr;
    }
    string qualifier;
    string op = sqlNextToken(text);
    // Only the token after the first name shows whether that name was a table. For t.a = 5, t is
    // read as the column, then moves to the qualifier, a becomes the column and = the operator.
    if (op == ".") {
        qualifier = column;
        column = sqlNextToken(text);
        if (!ColumnName(database, text, column)) return nullptr;
        op = sqlNextToken(text);
    }
    int32_t code;
    if (op == "<") {
        code = kOperatorLess;
    } else if (op == "<=") {
        code = kOperatorLessOrEqual;
    } else if (op == "=") {
        code = kOperatorEqual;
    } else if (op == ">=") {
        code = kOperatorGreaterOrEqual;
    } else if (op == ">") {
        code = kOperatorGreater;
    } else if (op == "<>") {
        code = kOperatorNotEqual;
    } else if (sqlIsKeyword(op, "like")) {
        code = kOperatorLike;
    } else if (sqlIsKeyword(op, "not")) {
        op = sqlNextToken(text);
        if (!sqlIsKeyword(op, "like")) {
            sqlSetError(database, kSQLWrongToken, string("Invalid operator ") + op);
            return nullptr;
        }
        code = kOperatorNotLike;
    } else if (sqlIsKeyword(op, "is")) {
        op = sqlNextToken(text);
        if (sqlIsKeyword(op, "null")) {
            code = kOperatorIsNull;
        } else if (sqlIsKeyword(op, "not")) {
            if (!sqlIsKeyword(sqlNextToken(text), "null")) {
                sqlSetError(database, kSQLWrongToken, string("Invalid operator ") + op);
                return nullptr;
            }
            code = kOperatorIsNotNull;
        } else {
            sqlSetError(database, kSQLWrongToken, string("Invalid operator ") + op);
            return nullptr;
        }
    } else {
        sqlSetError(database, kSQLWrongToken, string("Invalid operator ") + op);
        return nullptr;
    }
    // Created only once the operator is known, so the failures above have nothing to free, while
    // each one below must delete the node.
    selectConstraint* node = new selectConstraint;
    node->qualifier = qualifier;
    node->column = column;
    node->function = function;
    node->op = code;
    // These take no right side. The next token stays unread, for ParseSelectConstraint to find its
    // AND or OR.
    if (code == kOperatorIsNull || code == kOperatorIsNotNull) return node;
    const string value = sqlNextToken(text);
    // The order of these tests matters: quoted text suits every operator, LIKE then refuses all
    // else, and TRUE and FALSE are caught before the identifier test could take them for columns.
    if (IsQuoted(value) && !text.bracketed) {
        node->value = WithoutQuotes(value);
    } else if (code == kOperatorLike || code == kOperatorNotLike) {
        delete node;
        sqlSetError(database, kSQLWrongToken, "Quotes expected after LIKE operation");
        return nullptr;
    } else if (IsTruthWord(text, value)) {
        node->value = value;
    } else if (sqlValidIdentifier(value)) {
        if (!sqlNameToken(database, text, value)) {
            delete node;
            return nullptr;
        }
        // From here value holds a column name instead of a constant, so readers of the node must
        // look at rightIsColumn first.
        node->rightIsColumn = 1;
        const string after = sqlNextToken(text);
        if (after == ".") {
            node->rightQualifier = value;
            node->value = sqlNextToken(text);
            if (!ColumnName(database, text, node->value)) {
                delete node;
                return nullptr;
            }
        } else {
            // The token read to look for a dot belongs to what follows the comparison, such as
            // AND, and is given back for the caller.
            sqlPushBackToken(text, after);
            node->value = value;
        }
    } else if (sqlValidNumber(value)) {
        node->value = value;
    } else {
        // Not a constant nor a column: the end, punctuation, or a word
        // such as +5 or a-b that the grammar does not read as a number.
        delete node;
        sqlUnexpectedToken(database, value);
        return nullptr;
    }
    return node;
}

}  // namespace

// On success the caller owns the tree and must delete it; on failure the result stays null and the
// error is set. Parsing stops at the first token that is neither AND nor OR and gives it back, so
// the caller has to check what follows the condition.
bool ParseSelectConstraint(DatabaseObject* database, SQLText& text, selectConstraint** result)
{
    *result = nullptr;
    // condition := comparison [(AND | OR) condition]: AND and OR group to
    // the right with equal precedence, so the tree is built from the end.
    SimpleVector<selectConstraint*> comparisons;
    // joins[i] stands between comparisons i and i + 1, so there is one join fewer than
    // comparisons.
    SimpleVector<int32_t> joins;
    bool ok = true;
    for (;;) {
        // This also bounds the depth of BuildTableConstraint and disposeZEFAcolumnConstraint,
        // which recurse down the right side.
        if (comparisons.count >= (unsigned long)kMaxConditionComparisons) {
            sqlSetError(database, kSQLSyntaxError, "Too many conditions in WHERE clause");
            ok = false;
            break;
        }
        selectConstraint* comparison = ParseComparison(database, text);
        if (!comparison) {
            ok = false;
            break;
        }
        comparisons.insert(comparison, comparisons.count);
        const string join = sqlNextToken(text);
        if (sqlIsKeyword(join, "and")) {
            joins.insert(kOperatorAnd, joins.count);
        } else if (sqlIsKeyword(join, "or")) {
            joins.insert(kOperatorOr, joins.count);
        } else {
            sqlPushBackToken(text, join);
            break;
        }
    }
    if (!ok) {
        // The comparisons are not linked into a tree yet, so each is freed by itself.
        for (unsigned long i = 0; i < comparisons.count; ++i) delete comparisons.items[i];
        return false;
    }
    selectConstraint* tree = comparisons.items[comparisons.count - 1];
    // For a = 1 AND b = 2 OR c = 3 the tree starts as c = 3; i = 1 makes (b OR c), then i = 0
    // makes a AND (b OR c). A lone comparison skips the loop and is the whole tree.
    for (unsigned long i = comparisons.count - 1; i-- > 0;) {
        selectConstraint* node = new selectConstraint;
        node->op = joins.items[i];
        node->left = comparisons.items[i];
        node->right = tree;
        tree = node;
    }
    *result = tree;
    return true;
}

// Gives the operator for swapped sides, not the opposite test: 5 < a is a > 5. Operators such as =
// and <> come back unchanged.
int32_t sqlMirroredOperator(int32_t op)
{
    switch (op) {
    case kOperatorLess: return kOperatorGreater;
    case kOperatorGreater: return kOperatorLess;
    case kOperatorLessOrEqual: return kOperatorGreaterOrEqual;
    case kOperatorGreaterOrEqual: return kOperatorLessOrEqual;
    default: return op;
    }
}

// The node holds its own references to both texts, which disposeZEFAcolumnConstraint gives back.
// AND and OR nodes carry neither text.
ZEFAcolumnConstraints* NewColumnConstraint(uint32_t op, uint32_t function, const string& column, const string& value)
{
    ZEFAcolumnConstraints* node = new ZEFAcolumnConstraints{nullptr, nullptr, op, function, nullptr, nullptr};
    if (op != kOperatorAnd && op != kOperatorOr) {
        // An empty text travels as none, as every empty string does.
        node->column = column.ExtractStringStorage();
        node->value = value.ExtractStringStorage();
    }
    return node;
}

// Parts that cannot be handed over become null while their AND or OR stays: a = 1 AND b LIKE 'x%'
// gives an AND with a null right side. Qualifiers are not carried over, which is why OpenRows
// checks them first. With columnComparisons set, nothing in the node marks value as a column name.
ZEFAcolumnConstraints* BuildTableConstraint(const selectConstraint* tree, bool columnComparisons)
{
    if (!tree) return nullptr;
    if (tree->op == kOperatorAnd || tree->op == kOperatorOr) {
        ZEFAcolumnConstraints* node = NewColumnConstraint((uint32_t)tree->op, 0, string(), string());
        node->left = BuildTableConstraint(tree->left, columnComparisons);
        node->right = BuildTableConstraint(tree->right, columnComparisons);
        return node;
    }
    // Relies on the six comparison operators being numbered together from Equal to NotEqual.
    // EngineTakesWhole uses the same range and must agree with it: if a part were dropped here but
    // counted as taken there, UPDATE and DELETE would skip their own row test.
    if (tree->op < kOperatorEqual || tree->op > kOperatorNotEqual) return nullptr;
    if (tree->rightIsColumn && !columnComparisons) return nullptr;
    return NewColumnConstraint((uint32_t)tree->op, (uint32_t)tree->function, tree->column, tree->value);
}

void disposeZEFAcolumnConstraint(ZEFAcolumnConstraints* tree)
{
    // Null is expected here, both for a missing condition and for the sides BuildTableConstraint
    // left out.
    if (!tree) return;
    disposeZEFAcolumnConstraint(tree->left);
    disposeZEFAcolumnConstraint(tree->right);
    stringStorage::RemoveReference(tree->column);
    stringStorage::RemoveReference(tree->value);
    delete tree;
}

/*
 * Prints syntax nodes as SQL text, frees their subtrees and turns a literal's text into a typed
 * value. Printing is recursive: a statement writes its own keywords and gets the text of its
 * clauses and expressions from their Description, mostly through DescriptionOf, which tolerates an
 * absent node. Destruction follows the same ownership links downwards, so deleting the root of a
 * statement frees the whole tree. Literal evaluation stands apart from both: it sorts the text by
 * its first bytes or as a whole word, and what fits no other form is taken as a number.
 */
#include "dbengine/sql/SQLSyntaxNodes.h"

#include <string.h>

#include "Universal/ByteStrings.h"
#include "Universal/NumberText.h"
#include "dbengine/sql/StringLiteralValue.h"

namespace {

// Deletes the nodes a vector owns. Nil entries, such as an operand that failed to parse, are
// harmless to delete. The count is reset so that no deleted pointer stays reachable through the
// vector.
template <class T>
void DeleteAll(SimpleVector<T*>& nodes)
{
    for (unsigned long i = 0; i < nodes.count; ++i)
        delete nodes.items[i];
    nodes.count = 0;
}

// "a, b, c"
string JoinNames(const SimpleVector<string>& names)
{
    string text;
    for (unsigned long i = 0; i < names.count; ++i) {
        if (i > 0)
            text += string(", ");
        text += names.items[i];
    }
    return text;
}

// An absent node prints as nothing but keeps its separator, so three nodes with a nil in the
// middle give "1, , 3" and the positions of the others stay visible.
template <class T>
string JoinDescriptions(const SimpleVector<T*>& nodes, const char* separator)
{
    string text;
    for (unsigned long i = 0; i < nodes.count; ++i) {
        if (i > 0)
            text += string(separator);
        text += DescriptionOf(nodes.items[i]);
    }
    return text;
}

// True when the text begins with `prefix`, compared without regard to case.
bool StartsWithWord(const string& text, const char* prefix)
{
    // The length is tested first, so that the comparison of n bytes never runs past a shorter
    // text.
    long n = (long)strlen(prefix);
    return text.Length() >= n && ustrcmpi(text.CString(), n, prefix, n) == 0;
}

bool IsWord(const string& text, const char* word)
{
    return text.Compare(string(word)) == 0;
}

// True when the number's digits are followed by an exponent: "e" or "E",
// then a digit or a sign (1e5, 25e-1). A letter "e" elsewhere, as in 2bytes,
// is no exponent.
bool HasExponent(const string& text)
{
    // The scan stops at the first byte that is no digit. For 25e-1 that is index 2, the "e", and
    // the "-" after it makes an exponent; 2bytes stops at "b", and 1e has nothing after the
    // letter. A number such as 1.5e3 stops at its point and gives false here, but Value has
    // already found the point.
    const char* bytes = text.CString();
    long length = text.Length(), i = 0;
    while (i < length && bytes[i] >= '0' && bytes[i] <= '9')
        ++i;
    if (i == 0 || i + 1 >= length || (bytes[i] != 'e' && bytes[i] != 'E'))
        return false;
    char next = bytes[i + 1];
    return (next >= '0' && next <= '9') || next == '+' || next == '-';
}

// A DATE, TIME or TIMESTAMP literal's value: its string read as a column of
// that type reads the plain string, so that DATE '2004-9-30' is 2004-09-30
// and an unreadable one the zero date or time, never the text as written.
void DateTimeLiteral(const string& quoted, TovikDataType type, TovikValue& value)
{
    // Read with escape 0, so no escape character applies inside a date or time string. The value
    // must hold the text before CoerceToType can convert it.
    value.SetText(StringLiteralValue(quoted, 0), kTypeString);
    value.CoerceToType(type);
}

}  // namespace

string DescriptionOf(const SQLSyntaxNode* node)
{
    return node ? node->Description() : string();
}

// ---- Expressions ----

TovikValue SQLLiteralNode::Value() const
{
    TovikValue value;
    if (IsWord(text, "TRUE") || IsWord(text, "FALSE")) {
        value.SetBoolean(IsWord(text, "TRUE"));
    } else if (text.Length() > 0 && text.CString()[0] == '\'') {
        value.SetText(StringLiteralValue(text, escapeChar), kTypeString);
    } else if (StartsWithWord(text, "DATE ")) {
        // The blank is part of each prefix, so TIMESTAMP '...' is not mistaken for TIME. The
        // offset passed to mid is the prefix length, 5 or 10, which leaves the quoted string.
        DateTimeLiteral(mid(text, 5), kTypeDate, value);
    } else if (StartsWithWord(text, "TIME ")) {
        DateTimeLiteral(mid(text, 5), kTypeTime, value);
    } else if (StartsWithWord(text, "TIMESTAMP ")) {
        DateTimeLiteral(mid(text, 10), kTypeTimestamp, value);
    } else if (IsWord(text, "LEADING") || IsWord(text, "TRAILING") || IsWord(text, "BOTH")) {
        value.SetText(text, kTypeString);
    } else {
        // A number. One written with a point, an exponent, or more digits
        // than surely fit in 32 bits is a Double; otherwise an Integer, read
        // up to the first byte that is no digit.
        const char* digits = text.CString();
        // Nine digits reach at most 999999999, below the 32-bit limit of 2147483647. The length of
        // the whole text is what counts, so 1000000000 becomes a Double although it would fit.
        // 2bytes passes none of the three tests and becomes the Integer 2.
        bool approximate = text.Length() > 9 || memchr(digits, '.', text.Length()) ||
                           HasExponent(text);
        if (approximate)
            value.SetDouble(uatod(digits));
        else
            value.SetInteger(uatol(digits));
    }
    return value;
}

bool SQLFieldRefNode::IsKeywordDefault() const
{
    return IsWord(name, "DEFAULT");
}

bool SQLFieldRefNode::NamesAllColumns() const
{
    const long length = name.Length();
    const char* text = name.CString();
    // A lone "*" is accepted by its length before the byte ahead of it would be read. Otherwise a
    // point must precede the star, as in T.*.
    return length > 0 && text[length - 1] == '*' && (length == 1 || text[length - 2] == '.');
}

SQLInfixOpNode::~SQLInfixOpNode()
{
    DeleteAll(operands);
}

// Each operator level gets its own parentheses, so the text shows the tree's grouping without
// relying on precedence: a+b*c, with the product as the right operand, prints as (a+(b*c)).
string SQLInfixOpNode::Description() const
{
    // A one-byte operator stands between its operands; a longer one (<>,
    // <=, >=, AND, OR) has a blank on each side.
    string separator = op.Length() == 1 ? op : string(" ") + op + string(" ");
    string text("(");
    for (unsigned long i = 0; i < operands.count; ++i) {
        if (i > 0)
            text += separator;
        text += DescriptionOf(operands.items[i]);
    }
    return text + string(")");
}

SQLLikeNode::~SQLLikeNode()
{
    delete operand;
    delete pattern;
    delete escape;
}

string SQLLikeNode::Description() const
{
    string text = DescriptionOf(operand) + string(isNot ? " NOT LIKE " : " LIKE ") +
                  DescriptionOf(pattern);
    if (escape)
        text += string(" ESCAPE ") + escape->Description();
    return text;
}

string SQLNegationNode::Description() const
{
    return string("-(") + DescriptionOf(operand) + string(")");
}

string SQLNotNode::Description() const
{
    return string("NOT (") + DescriptionOf(operand) + string(")");
}

SQLFunctionNode::~SQLFunctionNode()
{
    delete first;
    delete second;
    delete third;
}

string SQLFunctionNode::Description() const
{
    string text = TovikFuncName(code);
    switch (code) {
    case kFuncCurrentDate:
    case kFuncCurrentTime:
    case kFuncCurrentTimestamp:
        return text;
    // The operands are stored in the reverse of their written order, so second is printed before
    // IN and first after it.
    case kFuncPosition:
        return text + string("(") + DescriptionOf(second) + string(" IN ") +
               DescriptionOf(first) + string(")");
    case kFuncSubstring:
        text += string("(") + DescriptionOf(first) + string(" FROM ") + DescriptionOf(second);
        if (third)
            text += string(" FOR ") + third->Description();
        return text + string(")");
    // The mode is in third and the characters to trim in second, and either may be missing. FROM
    // is written only when at least one is there: TRIM(BOTH 'x' FROM s), but TRIM(s).
    case kFuncTrim:
        text += string("(");
        if (third)
            text += third->Description() + string(" ");
        if (second)
            text += second->Description() + string(" ");
        if (second || third)
            text += string("FROM ");
        return text + DescriptionOf(first) + string(")");
    default:
        text += string("(");
        if (distinct)
            text += string("DISTINCT ");
        // Only COUNT prints a star for a missing argument; another function without one prints
        // empty parentheses.
        if (first)
            text += first->Description();
        else if (code == kFuncCount)
            text += string("*");
        if (second)
            text += string(", ") + second->Description();
        if (third)
            text += string(", ") + third->Description();
        return text + string(")");
    }
}

// ---- Clauses and statements ----

string SQLSelectItemNode::Description() const
{
    // The alias is kept on the expression, not on the item, so an item without an expression has
    // no alias to read.
    string text = DescriptionOf(expression);
    if (expression && !expression->alias.IsEmpty())
        text += string(" AS ") + expression->alias;
    return text;
}

string SQLTableRefNode::Description() const
{
    if (rangeVariable.IsEmpty())
        return tableName;
    return tableName + string(" AS ") + rangeVariable;
}

// ORDER BY needs no deletion here, as it is held as plain strings and flags rather than nodes.
SQLSelectNode::~SQLSelectNode()
{
    DeleteAll(items);
    DeleteAll(tables);
    DeleteAll(groupBy);
    delete where;
    delete having;
}

string SQLSelectNode::Description() const
{
    string text(distinct ? "SELECT DISTINCT" : "SELECT");
    for (unsigned long i = 0; i < items.count; ++i)
        text += string(" ") + DescriptionOf(items.items[i]) +
                string(i + 1 < items.count ? "," : "");
    if (tables.count > 0) {
        text += string(" FROM");
        for (unsigned long i = 0; i < tables.count; ++i)
            text += string(" ") + DescriptionOf(tables.items[i]) +
                    string(i + 1 < tables.count ? "," : "");
    }
    if (where)
        text += string(" WHERE ") + where->Description();
    if (groupBy.count > 0) {
        text += string(" GROUP BY");
        for (unsigned long i = 0; i < groupBy.count; ++i)
            text += string(" ") + DescriptionOf(groupBy.items[i]) +
                    string(i + 1 < groupBy.count ? "," : "");
    }
    if (having)
        text += string(" HAVING ") + having->Description();
    if (orderBy.count > 0) {
        text += string(" ORDER BY");
        for (unsigned long i = 0; i < orderBy.count; ++i) {
            // A name without a matching direction flag counts as ascending, and ascending order is
            // printed without a keyword.
            bool descending = i < orderDescending.count && orderDescending.items[i];
            text += string(" ") + orderBy.items[i] + string(descending ? " DESC" : "") +
                    string(i + 1 < orderBy.count ? "," : "");
        }
    }
    return text;
}

SQLInsertNode::~SQLInsertNode()
{
    // Ownership has two levels: the value nodes of a row go first, then the row vector itself. A
    // row is dereferenced untested, so rows must not hold nil.
    for (unsigned long i = 0; i < rows.count; ++i) {
        DeleteAll(*rows.items[i]);
        delete rows.items[i];
    }
    delete source;
}

string SQLInsertNode::Description() const
{
    string text = string("INSERT INTO ") + tableName;
    if (columnNames.count > 0)
        text += string(" (") + JoinNames(columnNames) + string(")");
    // DEFAULT VALUES takes precedence over a source query, and a source over the rows. Two rows
    // print as VALUES (1, 2), (3, 4).
    if (defaultValues)
        text += string(" DEFAULT VALUES");
    else if (!source) {
        text += string(" VALUES ");
        for (unsigned long i = 0; i < rows.count; ++i)
            text += string(i > 0 ? ", (" : "(") + JoinDescriptions(*rows.items[i], ", ") + string(")");
    }
    else
        text += string(" ") + source->Description();
    return text;
}

SQLUpdateNode::~SQLUpdateNode()
{
    DeleteAll(values);
    delete where;
}

string SQLUpdateNode::Description() const
{
    string text = string("UPDATE ") + tableName + string(" SET ");
    // The column names drive the loop. A name without a value prints as "name=", and values beyond
    // the last name are not printed.
    for (unsigned long i = 0; i < columnNames.count; ++i) {
        if (i > 0)
            text += string(", ");
        text += columnNames.items[i] + string("=");
        if (i < values.count)
            text += DescriptionOf(values.items[i]);
    }
    if (where)
        text += string(" WHERE ") + where->Description();
    return text;
}

string SQLDeleteNode::Description() const
{
    string text = string("DELETE FROM ") + tableName;
    if (where)
        text += string(" WHERE ") + where->Description();
    return text;
}

string SQLSetOptionNode::Description() const
{
    string text = string("SET ") + optionName;
    if (!value.IsEmpty())
        text += string(" ") + value;
    return text;
}

string SQLColumnDefNode::Description() const
{
    string text = columnName + string(" ") + typeName;
    if (!defaultValue.IsEmpty())
        text += string(" DEFAULT ") + defaultValue;
    return text;
}

SQLCreateTableNode::~SQLCreateTableNode()
{
    DeleteAll(columns);
}

string SQLCreateTableNode::Description() const
{
    return string("CREATE TABLE ") + tableName + string(" (") + JoinDescriptions(columns, ", ") +
           string(")");
}

string SQLCreateIndexNode::Description() const
{
    return string("CREATE INDEX ") + indexName + string(" ON ") + tableName + string(" (") +
           JoinNames(columnNames) + string(")");
}

string SQLAlterTableNode::Description() const
{
    string text = string("ALTER TABLE ") + tableName;
    // Returning here for a missing column lets the cases below dereference it without a test.
    if (!column)
        return text + string(" <no columnDef>");
    // The action is a plain long, so a number outside the enumeration is possible; it prints just
    // the table part.
    switch (action) {
    case kAlterAddColumn:
        return text + string(" ADD ") + column->Description();
    case kAlterSetDefault:
        return text + string(" ALTER ") + column->columnName + string(" SET ") +
               column->defaultValue;
    case kAlterDropDefault:
        return text + string(" ALTER ") + column->columnName + string(" DROP DEFAULT");
    case kAlterDropColumn:
        return text + string(" DROP ") + column->columnName +
               string(restricting ? " RESTRICT" : " CASCADE");
    default:
        return text;
    }
}

string SQLDropTableNode::Description() const
{
    // The behaviour is spelled out even when the statement left it out, so DROP TABLE T and DROP
    // TABLE T RESTRICT print alike.
    return string("DROP TABLE ") + tableName + string(restricting ? " RESTRICT" : " CASCADE");
}

string SQLDropIndexNode::Description() const
{
    return string("DROP INDEX ") + specifier;
}

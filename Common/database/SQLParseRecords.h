// The runtime's own SQL layer, for engines that take no SQL text: the
// tokenizer, the records a statement is parsed into, the WHERE grammar and
// the column-constraint tree through which a condition reaches an engine's
// tableCursorOp.
//
// Parsing works on the remaining text of the statement, which the parser
// shortens token by token; pushing a token back puts it, a blank and the old
// remaining text together again. Keywords compare without regard to case;
// so do table, column and alias names (string::Compare).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/database/DatabaseObject.h"
#include "Universal/QZString.h"

// Operators of a comparison, shared by selectConstraint and
// ZEFAcolumnConstraints.
enum SQLOperator : int32_t {
    kOperatorEqual = 0,
    kOperatorLess = 1,
    kOperatorGreater = 2,
    kOperatorLessOrEqual = 3,
    kOperatorGreaterOrEqual = 4,
    kOperatorNotEqual = 5,
    kOperatorLike = 6,
    kOperatorNotLike = 7,
    kOperatorIsNull = 8,
    kOperatorIsNotNull = 9,
    kOperatorAnd = 64,
    kOperatorOr = 65,
};

// The function applied to the left column of a comparison. The parser never
// makes kFunctionCaseless; an engine's row filter reads it as a comparison
// without regard to case.
enum SQLColumnFunction : int32_t {
    kFunctionNone = 0,
    kFunctionCaseless = 1,
    kFunctionUpper = 2,
    kFunctionLower = 3,
};

// The aggregate of a select column.
enum SQLAggregate : int32_t {
    kAggregateNone = 0,
    kAggregateCount = 1,
    kAggregateAverage = 2,
    kAggregateSum = 3,
    kAggregateMinimum = 4,
    kAggregateMaximum = 5,
};

// Error codes of the runtime's SQL layer.
enum : int32_t {
    kSQLSyntaxError = 200,    // an expected token is missing
    kSQLWrongToken = 201,     // a token of the wrong kind
    kSQLUnknownTable = 202,
    kSQLValidationError = 203,
    kSQLAmbiguousColumn = 205,
    kSQLUnknownColumn = 206,
    kSQLMismatch = 208,
    kSQLDropTable = 2007,
    kSQLDropColumn = 2008,
};

// A WHERE condition holds at most this many comparisons: every walk over
// its tree recurses once per comparison, and so stays within a thread's
// stack.
enum : int32_t { kMaxConditionComparisons = 256 };

// One table of a FROM list, in the order written.
struct selectTable {
    selectTable* next = nullptr;
    string alias;  // the name columns refer to it by: the table name when none is written
    string name;   // as passed to the engine
    DatabaseCursorObject* cursor = nullptr;  // counted; the open RecordSet over it, or none
    DatabaseObject* database = nullptr;      // counted
    ~selectTable();
};

// One column of a select list.
struct selectColumn {
    selectColumn* next = nullptr;
    string name;           // or "*"
    string qualifier;      // t of t.c
    string resolvedAlias;  // the FROM table it was found in
    selectTable* table = nullptr;  // whose cursor serves it (set when that cursor opens)
    int32_t index = 0;             // 0-based in that cursor
    int32_t aggregate = kAggregateNone;
    uint8_t resolved = 0;
    int32_t columnType = -1;  // as the table lists it once found; -1 where the listing does not say
};

// One node of a parsed WHERE condition.
struct selectConstraint {
    selectConstraint* left = nullptr;  // AND and OR only; owned
    selectConstraint* right = nullptr;
    int32_t op = kOperatorEqual;
    int32_t function = kFunctionNone;
    string column;
    int32_t rightIsColumn = 0;
    string value;  // the constant without quotes, or the right-hand column
    string qualifier;
    string resolvedTable;       // the FROM table a column without its table was found in
    string rightQualifier;
    string rightResolvedTable;  // the same for a right-hand column
    uint8_t resolved = 0;
    uint8_t rightResolved = 0;  // a right-hand column is one of the tables'
    // The column type codes of the two columns as the tables list them,
    // once found; -1 where the listing does not say.
    int32_t columnType = -1;
    int32_t rightColumnType = -1;
    ~selectConstraint();
};

// One ORDER BY or GROUP BY key.
struct sortSpec {
    int32_t column;  // 0-based; -1 while its hidden column is not numbered
    uint8_t descending;
};

// One node of the tree an engine's tableCursorOp receives. Engines built
// apart from the runtime read it: the layout is a contract.
struct ZEFAcolumnConstraints {
    ZEFAcolumnConstraints* left;   // AND and OR; a missing side restricts nothing
    ZEFAcolumnConstraints* right;
    uint32_t op;
    uint32_t function;
    stringStorage* column;  // counted; none on AND and OR
    stringStorage* value;   // counted; empty for IS NULL and IS NOT NULL
};
static_assert(sizeof(ZEFAcolumnConstraints) == 24 && offsetof(ZEFAcolumnConstraints, op) == 8 &&
                  offsetof(ZEFAcolumnConstraints, function) == 12 && offsetof(ZEFAcolumnConstraints, column) == 16 &&
                  offsetof(ZEFAcolumnConstraints, value) == 20,
              "column constraint: left, right, operator, function, column, value");

// One column of CREATE TABLE or ALTER TABLE, as createTableOp and
// addColumnOp receive it.
struct columnDefinition {
    columnDefinition* next;
    string name;
    int32_t type;      // column type code
    int32_t nullable;  // 1, or 0 for NOT NULL
};
static_assert(sizeof(columnDefinition) == 16 && offsetof(columnDefinition, name) == 4 &&
                  offsetof(columnDefinition, type) == 8 && offsetof(columnDefinition, nullable) == 12,
              "column definition: next, name, type, nullable");

// The remaining text of a statement and where reading has got to; reading
// a token moves the position, pushing one back rebuilds the text.
struct SQLText {
    string text;
    long position = 0;
    // The last token read was a name in brackets: a keyword written so is a
    // name like any other.
    bool bracketed = false;
    // A token read so far began with a quote or a bracket that nothing
    // closed (the token then runs to the end of the text).
    bool unclosed = false;
    explicit SQLText(const string& statement) : text(statement) {}
};

// The next token (the separators before it are skipped), or "" at the end.
string sqlNextToken(SQLText& text);
// Puts the token back in front: the rest becomes the token, " " and the rest
// (the token in brackets again when it was read from brackets).
void sqlPushBackToken(SQLText& text, const string& token);
// The same as sqlNextToken over a plain string, which loses what was read.
string sqlParseToken(string& text);

// Whether the text may name a table, alias or column: a letter or a byte of
// 0x81 or more, then letters, digits, "_", "#", blanks or such bytes.
bool sqlValidIdentifier(const string& text);
// A non-empty run of the digits 0-9.
bool sqlValidInteger(const string& text);
// Whether the token is the keyword (compared without regard to case).
bool sqlIsKeyword(const string& token, const char* keyword);
// A number as the tokenizer reads one and a comparison or a value may hold
// it: an optional "-", digits, and at most one "." with digits on at least
// one side of it. "-", "1.2.3" and "--1" are not numbers.
bool sqlValidNumber(const string& token);
// Whether the token may stand as a value (of INSERT, of SET, or on the
// right of a comparison): anything but the end and the punctuation tokens
// ( ) , . ; = < > <= >= <>, which are never values.
bool sqlValueToken(const string& token);

// The text of a statement without what may follow its end: the ";" and
// blanks (and control characters) it ends with.
string sqlStatementText(stringStorage* text);
// A quoted text or a name in brackets that nothing closes would take the
// rest of the statement (a WHERE among it) as its own: such a statement is
// refused whole. True when every quote and bracket is closed; otherwise
// false with the syntax error (200) set.
bool sqlEveryQuoteClosed(DatabaseObject* database, const string& statement);
// Whether the token is a word of the grammar (SELECT, FROM, WHERE, AND,
// SET, ...) that never stands as a name unless written in brackets.
bool sqlReservedWord(const string& token);
// Whether the token just read from `text` may stand where a name must: it
// is no reserved word, or one written in brackets. Otherwise false with the
// syntax error (200) naming it.
bool sqlNameToken(DatabaseObject* database, const SQLText& text, const string& token);
// A statement is read to its end: true when nothing but its end follows;
// otherwise false, with the syntax error (200) naming what follows.
bool sqlExpectEnd(DatabaseObject* database, SQLText& text);
// The syntax error (200) for a token the grammar does not take where it
// stands; false, for returning.
bool sqlUnexpectedToken(DatabaseObject* database, const string& token);

// Sets the Database's own error; the message is the text's bytes.
void sqlSetError(DatabaseObject* database, int32_t code, const string& message);
void sqlSetError(DatabaseObject* database, int32_t code, const char* message);

// Parses a WHERE condition from the front of the text. True with the new
// tree in `result` and the token that ended the condition pushed back;
// false with the Database's own error set and `result` null.
bool ParseSelectConstraint(DatabaseObject* database, SQLText& text, selectConstraint** result);
// The operator that gives the same answer with its two sides swapped
// (`a < b` is `b > a`).
int32_t sqlMirroredOperator(int32_t op);
// The tree UPDATE and DELETE hand the engine: comparisons 0-5 become leaves
// (a right-hand column as if it were a constant text, unless
// `columnComparisons` is false, when it becomes none), AND and OR nodes
// keep their converted children, every other comparison becomes none.
ZEFAcolumnConstraints* BuildTableConstraint(const selectConstraint* tree, bool columnComparisons = true);
// Frees a tree and its texts; accepts none.
void disposeZEFAcolumnConstraint(ZEFAcolumnConstraints* tree);
// A new leaf or AND/OR node with its own references to the texts.
ZEFAcolumnConstraints* NewColumnConstraint(uint32_t op, uint32_t function, const string& column,
                                           const string& value);

// Frees a list of tables or columns.
void disposeSelectTables(selectTable* tables);
void disposeSelectColumns(selectColumn* columns);

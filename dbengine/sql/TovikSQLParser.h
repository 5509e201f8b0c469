// The engine's SQL parser: a hand-written recursive-descent parser over a
// tokenizer that reads one token at a time on demand. Keywords are ordinary
// words compared without regard to case; "--" comments out the rest of its
// line. Every statement is read to its end: a token its grammar does not
// take, or anything but ";", blanks and comments after it, is an error. Only
// the first error of a statement counts, and a statement with an error is
// never executed: after Evaluate the caller deletes whatever tree came back
// and runs it only when mLastError is kNoError.
#pragma once

#include "Universal/QZString.h"
#include "dbengine/sql/SQLSyntaxNodes.h"

class TovikSQLParser {
public:
    // The error kinds; the statement runner reports each with its text.
    enum ErrorType : long {
        kNoError = 0,
        kErrKeywordExpected = 1,
        kErrTableNameExpected = 2,
        kErrRangeVarExpected = 3,
        kErrIndexNameExpected = 4,
        kErrFromExpected = 5,
        kErrIntoExpected = 6,
        kErrSetExpected = 7,
        kErrUnbalancedParens = 8,
        kErrColumnNameExpected = 9,
        kErrCommaOrParenExpected = 10,
        kErrValuesExpected = 11,
        kErrParenExpected = 12,
        kErrEqualsExpected = 13,
        kErrAssignValueExpected = 14,
        kErrDataTypeExpected = 15,
        kErrDateTimeIncomplete = 16,
        kErrUnknownFunction = 17,  // never raised: an unknown name is a column
        kErrNotSupported = 18,
        kErrSyntax = 19,
    };

    // Receives every error reported, the first and the later ones.
    class ErrorListener {
    public:
        virtual ~ErrorListener() {}
        virtual void SQLError(ErrorType kind) = 0;
    };

    enum TokenKind : long {
        kTokenNone = 0,       // nothing can start here; the text is empty
        kTokenDelimiter = 1,  // an operator or punctuation byte, <=, <> or >=
        kTokenWord = 2,       // a name, keyword, qualified name or TABLE.*
        kTokenNumber = 3,     // as written
        kTokenString = 4,     // a string literal, quotes included
        kTokenEnd = 5,        // the end of the statement (NUL or ";")
    };

    // Nesting allowed in expressions: kMaxNesting levels of parentheses and
    // function calls, or chains of up to kMaxNesting * kChainStepsPerLevel
    // binary operators (a-b-c is (a-b)-c, one level deeper per operator),
    // or any mix of both, below the statement's own expressions. Deeper statements are refused with
    // kErrNotSupported: the parser, and everything that later walks the
    // tree, recurse once per level, and a language thread's stack may be
    // as small as 256 KiB.
    static const long kMaxNesting = 64;
    static const long kChainStepsPerLevel = 8;

    TovikSQLParser();
    TovikSQLParser(const TovikSQLParser&) = delete;
    TovikSQLParser& operator=(const TovikSQLParser&) = delete;

    // Parses one statement. The tree, or nil, belongs to the caller.
    SQLSyntaxNode* Evaluate(const string& text);
    // Passes the kind to the listener and keeps it when it is the first.
    void serror(ErrorType kind);

    // The text reported for an error kind; empty for kNoError and for a
    // kind that is none of the above.
    static const char* ErrorText(long kind);

    // The tokenizer. Start sets the text, clears the error and puts the
    // cursor at the start; GetToken reads the next token into the kind and
    // text; putback moves the cursor back by the current token's length.
    void Start(const string& text);
    void GetToken();
    void putback();

    ErrorListener* mListener;
    ErrorType mLastError;
    unsigned char mEscapeChar;  // 0: none
    long mCursor;               // byte offset into mText
    unsigned long mEncoding;    // the tag of every token text
    string mTokenText;
    bool mInsidePosition;  // reading the first argument of POSITION
    TokenKind mTokenKind;

private:
    void GetStringLiteral();

    // Token tests. "Is" compares the text without regard to case whatever
    // the kind; "IsWord" also requires a word; "IsDelimiter" a delimiter.
    bool Is(const char* keyword) const;
    bool IsWord(const char* keyword) const;
    bool IsDelimiter(const char* text) const;
    bool AtEnd() const { return mTokenKind == kTokenEnd; }

    // Steps the statements and expressions share. "Accept" moves past an
    // optional token and tells whether it was there; "Expect" reports
    // `error` when the token is missing and moves past it when it is there.
    // A step that returns false has reported its error. A "Keyword" is
    // matched by its text whatever the token's kind (at the end of the text
    // the token still holds the last token's text, so a statement ending in
    // a name that reads like the keyword meets the keyword again); a "Word"
    // must also be a word.
    bool AcceptKeyword(const char* keyword);
    bool AcceptWord(const char* keyword);
    bool AcceptDelimiter(const char* text);
    bool ExpectKeyword(const char* keyword, ErrorType error);
    bool ExpectWord(const char* keyword, ErrorType error);
    // Any word; it is copied to `text`.
    bool ExpectAnyWord(ErrorType error, string* text);
    // A name: a word that is no reserved word (SQLReservedWords.h); it is
    // copied to `name`. What a statement makes (a table, a column, an
    // index) and what it names besides (range names, aliases) is read so.
    bool ExpectName(ErrorType error, string* name);
    // The name of a table or column that is already stored, where nothing
    // but such a name can stand (a table after FROM, INTO, UPDATE, DELETE
    // FROM, ALTER TABLE, DROP TABLE or ON; a column in an INSERT's or
    // CREATE INDEX's column list, on the left of a SET assignment, after
    // ALTER TABLE ... DROP): any word, reserved or not, since earlier
    // builds stored tables and columns named ORDER or DATE that
    // applications (and the cursor's own updates) must still reach. The
    // statement refuses a word that names nothing stored (42S02, 42S22),
    // and CREATE TABLE and ALTER TABLE ADD make no such name any more.
    bool ExpectStoredName(ErrorType error, string* name);
    // The token is a word reserved by the dialect.
    bool IsReservedWord() const;
    // Reads a name (ExpectName; ExpectStoredName for NewStoredNamed) and
    // makes *out the new node of type Node named so; nil, with `error`
    // reported, when no name is there.
    template <class Node, class Holder>
    Node* NewNamed(ErrorType error, Holder** out);
    template <class Node, class Holder>
    Node* NewStoredNamed(ErrorType error, Holder** out);
    // *out becomes a new Node named `name` when `read`, else nil.
    template <class Node, class Holder>
    static Node* NamedNode(bool read, const string& name, Holder** out);
    // The statement ends here: the token is the end (else
    // kErrKeywordExpected), and past a ";" come only more of them, blanks
    // and comments (else kErrSyntax).
    bool ExpectEnd();
    // Reports `kind` and returns false, for a step that fails.
    bool Fail(ErrorType kind);
    // item {, item}: `readItem()` reads one item and returns false when it
    // fails, which ends the list.
    template <class ReadItem>
    bool EvalList(ReadItem readItem);
    // "(" item {, item} ")", leaving the parser on the ")": whether anything
    // after it is read is the statement's affair.
    template <class ReadItem>
    bool EvalParenList(ReadItem readItem);
    // "(" name {, name} ")", a list of column names.
    bool EvalNameList(SimpleVector<string>* names);

    // Statements. Each leaves the parser on the first token it did not use.
    void EvalSelect(SQLSyntaxNode** out);
    void EvalInsert(SQLSyntaxNode** out);
    void EvalUpdate(SQLSyntaxNode** out);
    void EvalDelete(SQLSyntaxNode** out);
    void EvalSet(SQLSyntaxNode** out);
    void EvalCreateTable(SQLSyntaxNode** out);
    void EvalColumnDef(SQLColumnDefNode** out);
    void EvalCreateIndex(SQLSyntaxNode** out);
    void EvalAlterTable(SQLSyntaxNode** out);
    void EvalDropTable(SQLSyntaxNode** out);
    void EvalDropIndex(SQLSyntaxNode** out);
    void EvalSelectItem(SQLSelectItemNode** out);
    bool EvalGroupBy(SQLSelectNode* select);
    bool EvalOrderBy(SQLSelectNode* select);
    bool EvalAssignments(SQLUpdateNode* update);
    void EvalTableRef(SQLTableRefNode** out);

    // Expressions, from the loosest binding to the tightest.
    void EvalScalarExp(SQLScalarExpNode** out);
    void EvalOr(SQLScalarExpNode** out);
    void EvalAnd(SQLScalarExpNode** out);
    void EvalNot(SQLScalarExpNode** out);
    void EvalIn(SQLScalarExpNode** out);
    void EvalCompare(SQLScalarExpNode** out);
    void EvalAddSubtract(SQLScalarExpNode** out);
    void EvalMultDiv(SQLScalarExpNode** out);
    void EvalUnarySign(SQLScalarExpNode** out);
    void EvalParen(SQLScalarExpNode** out);
    void EvalFunction(SQLScalarExpNode** out);
    void EvalAtom(SQLScalarExpNode** out);
    void EvalLike(SQLScalarExpNode* operand, bool isNot, SQLScalarExpNode** out);
    // Operands joined by `keyword` (OR, AND), held as one node with all of
    // them; EvalOperand reads each.
    template <void (TovikSQLParser::*EvalOperand)(SQLScalarExpNode**)>
    void EvalJoined(const char* keyword, SQLScalarExpNode** out);
    // A left-associative chain of the operators `op1` and `op2` (+ -, * /)
    // between operands that EvalOperand reads.
    template <void (TovikSQLParser::*EvalOperand)(SQLScalarExpNode**)>
    void EvalChain(const char* op1, const char* op2, SQLScalarExpNode** out);
    // Reports unbalanced parentheses unless the token is ")"; moves past the
    // token either way.
    void CloseParen();
    // False when it reported a missing keyword (then no ")" is looked for).
    bool EvalFunctionArguments(SQLFunctionNode* call);
    // Takes `units` more of the nesting allowance (kChainStepsPerLevel for a
    // level of parentheses or a call, 1 for an operator of a chain); false,
    // with the error reported, when the allowance is spent.
    bool EnterLevel(long units);

    string mText;  // the statement being parsed
    long mNesting;
};

// Statements and clauses of the SQL parser. A step that fails "drops"
// (deletes the node built so far and gives the caller nothing) or "keeps"
// (leaves the partial node with the caller), as each statement needs; either
// way the statement fails on its first error and is never executed.
#include "dbengine/sql/TovikSQLParser.h"

#include "Universal/ByteStrings.h"
#include "dbengine/sql/SQLLexicalRules.h"
#include "dbengine/sql/SQLReservedWords.h"
#include "dbengine/sql/StringLiteralValue.h"

namespace {

const char* const kErrorTexts[] = {
    "",
    "SQL Error: keyword expected",
    "SQL Error: table name expected",
    "SQL Error: range variable expected",
    "SQL Error: index name expected",
    "SQL Error: FROM expected",
    "SQL Error: INTO expected",
    "SQL Error: SET expected",
    "SQL Error: unbalanced parentheses",
    "SQL Error: column name expected",
    "SQL Error: comma or parenthesis expected",
    "SQL Error: keyword values expected",
    "SQL Error: parenthesis expected",
    "SQL Error: equals sign expected",
    "SQL Error: assignment value expected",
    "SQL Error: data type expected",
    "SQL Error: datetime literal incomplete",
    "SQL Error: unknown function",
    "SQL Error: feature not supported",
    "SQL Syntax Error",
};

template <class T>
void Drop(T** out)
{
    delete *out;
    *out = nullptr;
}

// Appends a node that was read; false when there is none.
template <class T>
bool Append(SimpleVector<T*>* list, T* node)
{
    if (node)
        list->push_back(node);
    return node != nullptr;
}

}  // namespace

TovikSQLParser::TovikSQLParser()
    : mListener(nullptr),
      mLastError(kNoError),
      mEscapeChar(0),
      mCursor(0),
      mEncoding(0),
      mInsidePosition(false),
      mTokenKind(kTokenNone),
      mNesting(0)
{
}

const char* TovikSQLParser::ErrorText(long kind)
{
    if (kind < 0 || kind > kErrSyntax)
        return "";
    return kErrorTexts[kind];
}

void TovikSQLParser::serror(ErrorType kind)
{
    if (mListener)
        mListener->SQLError(kind);
    if (mLastError == kNoError)
        mLastError = kind;
}

bool TovikSQLParser::Is(const char* keyword) const
{
    return mTokenText.Compare(string(keyword)) == 0;
}

bool TovikSQLParser::IsWord(const char* keyword) const
{
    return mTokenKind == kTokenWord && Is(keyword);
}

bool TovikSQLParser::IsDelimiter(const char* text) const
{
    return mTokenKind == kTokenDelimiter && mTokenText.CompareWithCase(string(text)) == 0;
}

bool TovikSQLParser::AcceptKeyword(const char* keyword)
{
    if (!Is(keyword))
        return false;
    GetToken();
    return true;
}

bool TovikSQLParser::AcceptWord(const char* keyword)
{
    if (!IsWord(keyword))
        return false;
    GetToken();
    return true;
}

bool TovikSQLParser::AcceptDelimiter(const char* text)
{
    if (!IsDelimiter(text))
        return false;
    GetToken();
    return true;
}

bool TovikSQLParser::ExpectKeyword(const char* keyword, ErrorType error)
{
    return AcceptKeyword(keyword) || Fail(error);
}

bool TovikSQLParser::ExpectWord(const char* keyword, ErrorType error)
{
    return AcceptWord(keyword) || Fail(error);
}

bool TovikSQLParser::ExpectAnyWord(ErrorType error, string* text)
{
    if (mTokenKind != kTokenWord)
        return Fail(error);
    *text = mTokenText;
    GetToken();
    return true;
}

bool TovikSQLParser::ExpectName(ErrorType error, string* name)
{
    if (IsReservedWord())
        return Fail(error);
    return ExpectAnyWord(error, name);
}

bool TovikSQLParser::ExpectStoredName(ErrorType error, string* name)
{
    return ExpectAnyWord(error, name);
}

bool TovikSQLParser::IsReservedWord() const
{
    return mTokenKind == kTokenWord && IsSQLReservedWord(mTokenText);
}

template <class Node, class Holder>
Node* TovikSQLParser::NamedNode(bool read, const string& name, Holder** out)
{
    Node* node = read ? new Node(name) : nullptr;
    *out = node;
    return node;
}

template <class Node, class Holder>
Node* TovikSQLParser::NewNamed(ErrorType error, Holder** out)
{
    string name;
    const bool read = ExpectName(error, &name);
    return NamedNode<Node>(read, name, out);
}

template <class Node, class Holder>
Node* TovikSQLParser::NewStoredNamed(ErrorType error, Holder** out)
{
    string name;
    const bool read = ExpectStoredName(error, &name);
    return NamedNode<Node>(read, name, out);
}

bool TovikSQLParser::ExpectEnd()
{
    if (!AtEnd())
        return Fail(kErrKeywordExpected);
    // The end is the NUL or a ";" (where the cursor stays): after a ";"
    // only more of them, blanks and comments may come. A second statement
    // there would never run.
    const unsigned char* text = (const unsigned char*)mText.CString();
    long pos = SQLSkipBlanksAndComments(text, mCursor);
    while (text[pos] == ';')
        pos = SQLSkipBlanksAndComments(text, pos + 1);
    return text[pos] == 0 || Fail(kErrSyntax);
}

bool TovikSQLParser::Fail(ErrorType kind)
{
    serror(kind);
    return false;
}

template <class ReadItem>
bool TovikSQLParser::EvalList(ReadItem readItem)
{
    do {
        if (!readItem())
            return false;
    } while (AcceptDelimiter(","));
    return true;
}

template <class ReadItem>
bool TovikSQLParser::EvalParenList(ReadItem readItem)
{
    if (!AcceptDelimiter("("))
        return Fail(kErrParenExpected);
    if (!EvalList(readItem))
        return false;
    return IsDelimiter(")") || Fail(kErrCommaOrParenExpected);
}

bool TovikSQLParser::EvalNameList(SimpleVector<string>* names)
{
    return EvalParenList([this, names] {
        string name;
        if (!ExpectStoredName(kErrColumnNameExpected, &name))
            return false;
        names->push_back(name);
        return true;
    });
}

void TovikSQLParser::Start(const string& text)
{
    mLastError = kNoError;
    mText = text;
    mCursor = 0;
    mEncoding = text.GetEncoding();
    mInsidePosition = false;
    mNesting = 0;
}

SQLSyntaxNode* TovikSQLParser::Evaluate(const string& text)
{
    Start(text);
    GetToken();
    if (mTokenKind != kTokenWord) {
        serror(kErrKeywordExpected);
        return nullptr;
    }
    SQLSyntaxNode* root = nullptr;
    if (Is("SELECT")) {
        EvalSelect(&root);
    } else if (Is("INSERT")) {
        EvalInsert(&root);
    } else if (Is("UPDATE")) {
        EvalUpdate(&root);
    } else if (Is("DELETE")) {
        EvalDelete(&root);
    } else if (Is("SET")) {
        EvalSet(&root);
    } else if (Is("CREATE")) {
        GetToken();
        if (Is("TABLE"))
            EvalCreateTable(&root);
        else if (Is("INDEX"))
            EvalCreateIndex(&root);
        else
            serror(kErrKeywordExpected);
    } else if (Is("ALTER")) {
        GetToken();
        if (Is("TABLE"))
            EvalAlterTable(&root);
        else
            serror(kErrKeywordExpected);
    } else if (Is("DROP")) {
        GetToken();
        if (Is("TABLE"))
            EvalDropTable(&root);
        else if (Is("INDEX"))
            EvalDropIndex(&root);
        else
            serror(kErrKeywordExpected);
    } else if (Is("COMMIT") || Is("ROLLBACK")) {
        root = new SQLEndTransactionNode(Is("COMMIT"));
        GetToken();
    } else {
        serror(kErrKeywordExpected);
    }
    // Every statement is read to its end: a word it does not take (a
    // misspelt WHERE, a ROLLBACK TO, rows or a clause after VALUES) must not
    // leave the rest unread while the statement runs as if it were not there.
    // A statement that failed before keeps its tree (never run) and its
    // first error.
    const bool sound = mLastError == kNoError;
    if (root && !ExpectEnd() && sound) {
        delete root;
        root = nullptr;
    }
    return root;
}

// ---- SELECT ----

void TovikSQLParser::EvalSelect(SQLSyntaxNode** out)
{
    SQLSelectNode* select = new SQLSelectNode;
    *out = select;
    GetToken();
    if (Is("DISTINCT") || Is("UNIQUE")) {
        select->distinct = true;
        GetToken();
    } else if (Is("ALL")) {
        GetToken();
    }

    // An item or a table that fails keeps the node.
    bool read = EvalList([this, select] {
        SQLSelectItemNode* item = nullptr;
        EvalSelectItem(&item);
        return Append(&select->items, item);
    });
    if (!read)
        return;
    // A SELECT without FROM computes its items once.
    if (AtEnd())
        return;
    if (!ExpectKeyword("FROM", kErrFromExpected))
        return;
    read = EvalList([this, select] {
        SQLTableRefNode* table = nullptr;
        EvalTableRef(&table);
        return Append(&select->tables, table);
    });
    if (!read)
        return;

    if (AcceptWord("WHERE"))
        EvalScalarExp(&select->where);
    // A clause that fails drops the node.
    if (AcceptWord("GROUP") && !EvalGroupBy(select)) {
        Drop(out);
        return;
    }
    if (AcceptWord("HAVING"))
        EvalScalarExp(&select->having);
    if (AcceptWord("ORDER") && !EvalOrderBy(select))
        Drop(out);
}

// BY name {, name}
bool TovikSQLParser::EvalGroupBy(SQLSelectNode* select)
{
    if (!ExpectWord("BY", kErrKeywordExpected))
        return false;
    return EvalList([this, select] {
        string name;
        if (!ExpectName(kErrColumnNameExpected, &name))
            return false;
        select->groupBy.push_back(new SQLFieldRefNode(name));
        return true;
    });
}

// BY name [ASC | DESC] {, name [ASC | DESC]}
bool TovikSQLParser::EvalOrderBy(SQLSelectNode* select)
{
    if (!ExpectWord("BY", kErrKeywordExpected))
        return false;
    return EvalList([this, select] {
        string name;
        if (!ExpectName(kErrColumnNameExpected, &name))
            return false;
        select->orderBy.push_back(name);
        bool descending = AcceptWord("DESC");
        if (!descending)
            AcceptWord("ASC");
        select->orderDescending.push_back(descending);
        return true;
    });
}

void TovikSQLParser::EvalSelectItem(SQLSelectItemNode** out)
{
    *out = nullptr;
    SQLScalarExpNode* expression = nullptr;
    EvalScalarExp(&expression);
    if (mLastError != kNoError || !expression) {
        delete expression;
        if (mLastError == kNoError)
            serror(kErrSyntax);
        return;
    }
    SQLSelectItemNode* item = new SQLSelectItemNode(expression);
    *out = item;
    const bool sawAs = AcceptWord("AS");
    if (!sawAs && (AtEnd() || IsDelimiter(",") || IsWord("FROM")))
        return;
    // "*" and TABLE.* stand for several columns, which one alias cannot
    // name; and a keyword is no alias: in "SELECT a WHERE FROM t" the
    // WHERE is out of place, not a name for a.
    const SQLFieldRefNode* field = dynamic_cast<const SQLFieldRefNode*>(expression);
    if (field && field->NamesAllColumns()) {
        serror(kErrFromExpected);
        return;
    }
    if (mTokenKind != kTokenWord || (sawAs && IsReservedWord())) {
        serror(kErrRangeVarExpected);
        return;
    }
    if (IsReservedWord()) {
        serror(kErrFromExpected);
        return;
    }
    expression->alias = StringLiteralValue(mTokenText, mEscapeChar);
    GetToken();
}

void TovikSQLParser::EvalTableRef(SQLTableRefNode** out)
{
    SQLTableRefNode* table = NewStoredNamed<SQLTableRefNode>(kErrTableNameExpected, out);
    if (!table)
        return;
    // A keyword after the table begins what follows (WHERE, a misplaced AND
    // or SET): it is never taken for a range name.
    if (AcceptWord("AS"))
        ExpectName(kErrRangeVarExpected, &table->rangeVariable);
    else if (mTokenKind == kTokenWord && !IsReservedWord())
        ExpectName(kErrRangeVarExpected, &table->rangeVariable);
}

// ---- INSERT, UPDATE, DELETE, SET ----

void TovikSQLParser::EvalInsert(SQLSyntaxNode** out)
{
    GetToken();
    if (!ExpectKeyword("INTO", kErrIntoExpected))
        return;
    SQLInsertNode* insert = NewStoredNamed<SQLInsertNode>(kErrTableNameExpected, out);
    if (!insert)
        return;

    if (IsDelimiter("(")) {
        if (!EvalNameList(&insert->columnNames)) {
            Drop(out);
            return;
        }
        GetToken();
    }

    if (Is("DEFAULT")) {
        GetToken();
        if (!Is("VALUES")) {
            serror(kErrValuesExpected);
            Drop(out);
            return;
        }
        insert->defaultValues = true;
        GetToken();
    } else if (Is("VALUES")) {
        GetToken();
        // "(" value {, value} ")" {, "(" value {, value} ")"}: one row each.
        do {
            SQLValueRow* row = new SQLValueRow;
            insert->rows.push_back(row);
            bool read = EvalParenList([this, row] {
                SQLScalarExpNode* value = nullptr;
                EvalScalarExp(&value);
                Append(row, value);
                return true;  // a value that fails leaves nothing, and the list goes on
            });
            if (!read) {
                Drop(out);
                return;
            }
            GetToken();
        } while (AcceptDelimiter(","));
    } else if (Is("SELECT")) {
        EvalSelect(&insert->source);
    } else {
        serror(kErrSyntax);
        Drop(out);
    }
}

void TovikSQLParser::EvalUpdate(SQLSyntaxNode** out)
{
    GetToken();
    SQLUpdateNode* update = NewStoredNamed<SQLUpdateNode>(kErrTableNameExpected, out);
    if (!update)
        return;
    if (!EvalAssignments(update)) {
        Drop(out);
        return;
    }
    if (AcceptKeyword("WHERE"))
        EvalScalarExp(&update->where);
}

// SET name = value {, name = value}: at least one, and a name after every
// comma.
bool TovikSQLParser::EvalAssignments(SQLUpdateNode* update)
{
    // Any kind: at the end of the statement the token still holds the
    // table name's text, so "UPDATE SET" passes here and fails for want of a
    // column.
    if (!ExpectKeyword("SET", kErrSetExpected))
        return false;
    return EvalList([this, update] {
        string column;
        if (!ExpectStoredName(kErrColumnNameExpected, &column))
            return false;
        if (!AcceptDelimiter("="))
            return Fail(kErrEqualsExpected);
        SQLScalarExpNode* value = nullptr;
        EvalScalarExp(&value);
        if (!value)
            return Fail(kErrAssignValueExpected);
        update->columnNames.push_back(column);
        update->values.push_back(value);
        return true;
    });
}

void TovikSQLParser::EvalDelete(SQLSyntaxNode** out)
{
    GetToken();
    if (!ExpectKeyword("FROM", kErrFromExpected))
        return;
    SQLDeleteNode* deletion = NewStoredNamed<SQLDeleteNode>(kErrTableNameExpected, out);
    if (!deletion)
        return;
    // Only a word: at the end the token keeps the table's name, and a table
    // an earlier build named WHERE is emptied by DELETE FROM where.
    if (AcceptWord("WHERE"))
        EvalScalarExp(&deletion->where);
}

void TovikSQLParser::EvalSet(SQLSyntaxNode** out)
{
    GetToken();
    if (!Is("ESCAPE")) {
        serror(kErrKeywordExpected);
        return;
    }
    SQLSetOptionNode* option = new SQLSetOptionNode(mTokenText);
    *out = option;
    // The value is the raw rest of the statement: no token is read, so a
    // backslash or a quote is taken as it stands. It ends the statement.
    const unsigned char* text = (const unsigned char*)mText.CString();
    long length = mText.Length();
    long pos = mCursor;
    while (pos < length && text[pos] >= 1 && text[pos] <= 32)
        ++pos;
    option->value = StringFromBytes(text + pos, length - pos, kEncodingASCII);
    mCursor = length;
    mTokenKind = kTokenEnd;
}

// ---- CREATE, ALTER, DROP ----

void TovikSQLParser::EvalCreateTable(SQLSyntaxNode** out)
{
    GetToken();
    SQLCreateTableNode* create = NewNamed<SQLCreateTableNode>(kErrTableNameExpected, out);
    if (!create)
        return;
    bool read = EvalParenList([this, create] {
        SQLColumnDefNode* column = nullptr;
        EvalColumnDef(&column);
        return Append(&create->columns, column);
    });
    if (read)
        GetToken();
    else
        Drop(out);
}

void TovikSQLParser::EvalColumnDef(SQLColumnDefNode** out)
{
    SQLColumnDefNode* column = NewNamed<SQLColumnDefNode>(kErrColumnNameExpected, out);
    if (!column)
        return;
    if (column->columnName.Compare(string("PRIMARY")) == 0 && Is("KEY")) {
        serror(kErrNotSupported);
        Drop(out);
        return;
    }
    // Type words may be keywords (DATE, TIME, TIMESTAMP).
    if (!ExpectAnyWord(kErrDataTypeExpected, &column->typeName)) {
        Drop(out);
        return;
    }
    if (Is("DEFAULT")) {
        serror(kErrNotSupported);
        Drop(out);
        return;
    }
    if (Is("NOT")) {
        // NOT NULL is accepted and not recorded.
        GetToken();
        if (!Is("NULL"))
            serror(kErrSyntax);
        GetToken();
    }
}

void TovikSQLParser::EvalCreateIndex(SQLSyntaxNode** out)
{
    GetToken();
    SQLCreateIndexNode* create = NewNamed<SQLCreateIndexNode>(kErrIndexNameExpected, out);
    if (!create)
        return;
    if (!ExpectWord("ON", kErrKeywordExpected) ||
        !ExpectStoredName(kErrTableNameExpected, &create->tableName) ||
        !EvalNameList(&create->columnNames))
        Drop(out);
    else
        GetToken();
}

void TovikSQLParser::EvalAlterTable(SQLSyntaxNode** out)
{
    GetToken();
    SQLAlterTableNode* alter = NewStoredNamed<SQLAlterTableNode>(kErrTableNameExpected, out);
    if (!alter)
        return;
    if (Is("ADD")) {
        alter->action = kAlterAddColumn;
        GetToken();
        AcceptKeyword("COLUMN");
        EvalColumnDef(&alter->column);
    } else if (Is("DROP")) {
        alter->action = kAlterDropColumn;
        GetToken();
        AcceptKeyword("COLUMN");
        if (!NewStoredNamed<SQLColumnDefNode>(kErrDataTypeExpected, &alter->column)) {
            Drop(out);
            return;
        }
        // At the end of the text the token still carries the last word's
        // text, so only a word counts here: a column named RESTRICT must
        // not stand in for the keyword.
        if (AcceptWord("RESTRICT")) {
            alter->restricting = true;
        } else if (AcceptWord("CASCADE")) {
            alter->restricting = false;
        } else {
            serror(kErrKeywordExpected);
            Drop(out);
        }
    } else if (Is("ALTER")) {
        serror(kErrNotSupported);
        Drop(out);
    } else {
        // No action: the statement must not run.
        serror(kErrKeywordExpected);
        Drop(out);
    }
}

void TovikSQLParser::EvalDropTable(SQLSyntaxNode** out)
{
    GetToken();
    SQLDropTableNode* drop = NewStoredNamed<SQLDropTableNode>(kErrTableNameExpected, out);
    if (!drop)
        return;
    // Only a word is the keyword (a table named CASCADE is dropped
    // restricting); a misspelt keyword is no end of the statement.
    if (AcceptWord("RESTRICT"))
        drop->restricting = true;
    else if (AcceptWord("CASCADE"))
        drop->restricting = false;
}

void TovikSQLParser::EvalDropIndex(SQLSyntaxNode** out)
{
    GetToken();
    NewNamed<SQLDropIndexNode>(kErrTableNameExpected, out);
}

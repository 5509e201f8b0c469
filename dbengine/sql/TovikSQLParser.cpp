// Statements and clauses of the SQL parser. A step that fails "drops"
// (deletes the node built so far and gives the caller nothing) or "keeps"
// (leaves the partial node with the caller), as each statement needs; either
// way the statement fails on its first error and is never executed.
#include "dbengine/sql/TovikSQLParser.h"

#include "Universal/ByteStrings.h"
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

bool TovikSQLParser::ExpectName(ErrorType error, string* name)
{
    if (mTokenKind != kTokenWord)
        return Fail(error);
    *name = mTokenText;
    GetToken();
    return true;
}

bool TovikSQLParser::ExpectEnd()
{
    return AtEnd() || Fail(kErrKeywordExpected);
}

bool TovikSQLParser::Fail(ErrorType kind)
{
    serror(kind);
    return false;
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
    } else if (Is("COMMIT")) {
        root = new SQLEndTransactionNode(true);
    } else if (Is("ROLLBACK")) {
        root = new SQLEndTransactionNode(false);
    } else {
        serror(kErrKeywordExpected);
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

    for (;;) {
        SQLSelectItemNode* item = nullptr;
        EvalSelectItem(&item);
        if (!item)
            return;
        select->items.push_back(item);
        if (!IsDelimiter(","))
            break;
        GetToken();
    }
    // A SELECT without FROM computes its items once.
    if (AtEnd())
        return;
    if (!ExpectKeyword("FROM", kErrFromExpected))
        return;
    for (;;) {
        SQLTableRefNode* table = nullptr;
        EvalTableRef(&table);
        if (!table)
            return;
        select->tables.push_back(table);
        if (!IsDelimiter(","))
            break;
        GetToken();
    }

    if (AcceptKeyword("WHERE"))
        EvalScalarExp(&select->where);
    if (AcceptKeyword("GROUP")) {
        if (!ExpectKeyword("BY", kErrKeywordExpected)) {
            Drop(out);
            return;
        }
        do {
            string name;
            if (!ExpectName(kErrColumnNameExpected, &name)) {
                Drop(out);
                return;
            }
            select->groupBy.push_back(new SQLFieldRefNode(name));
        } while (AcceptDelimiter(","));
    }
    if (AcceptKeyword("HAVING"))
        EvalScalarExp(&select->having);
    if (AcceptKeyword("ORDER")) {
        if (!ExpectKeyword("BY", kErrKeywordExpected)) {
            Drop(out);
            return;
        }
        do {
            string name;
            if (!ExpectName(kErrColumnNameExpected, &name)) {
                Drop(out);
                return;
            }
            select->orderBy.push_back(name);
            bool descending = AcceptKeyword("DESC");
            if (!descending)
                AcceptKeyword("ASC");
            select->orderDescending.push_back(descending);
        } while (AcceptDelimiter(","));
    }
    if (!ExpectEnd())
        Drop(out);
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
    bool sawAs = false;
    if (Is("AS")) {
        GetToken();
        sawAs = true;
    }
    if (!AtEnd() && !IsDelimiter(",") && !Is("FROM")) {
        if (mTokenKind == kTokenWord) {
            expression->alias = StringLiteralValue(mTokenText, mEscapeChar);
            GetToken();
        } else {
            serror(kErrRangeVarExpected);
        }
    } else if (sawAs) {
        serror(kErrRangeVarExpected);
    }
    *out = item;
}

void TovikSQLParser::EvalTableRef(SQLTableRefNode** out)
{
    *out = nullptr;
    string name;
    if (!ExpectName(kErrTableNameExpected, &name))
        return;
    SQLTableRefNode* table = new SQLTableRefNode(name);
    if (Is("AS")) {
        GetToken();
        ExpectName(kErrRangeVarExpected, &table->rangeVariable);
    } else if (mTokenKind == kTokenWord && !Is("WHERE") && !Is("ORDER") && !Is("GROUP") &&
               !Is("HAVING")) {
        table->rangeVariable = mTokenText;
        GetToken();
    }
    *out = table;
}

// ---- INSERT, UPDATE, DELETE, SET ----

void TovikSQLParser::EvalInsert(SQLSyntaxNode** out)
{
    GetToken();
    string table;
    if (!ExpectKeyword("INTO", kErrIntoExpected) || !ExpectName(kErrTableNameExpected, &table))
        return;
    SQLInsertNode* insert = new SQLInsertNode(table);
    *out = insert;

    if (IsDelimiter("(")) {
        for (;;) {
            GetToken();
            if (mTokenKind != kTokenWord) {
                serror(kErrColumnNameExpected);
                Drop(out);
                return;
            }
            insert->columnNames.push_back(mTokenText);
            GetToken();
            if (IsDelimiter(")"))
                break;
            if (!IsDelimiter(",")) {
                serror(kErrCommaOrParenExpected);
                Drop(out);
                return;
            }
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
    } else if (Is("VALUES")) {
        GetToken();
        if (!IsDelimiter("(")) {
            serror(kErrParenExpected);
            Drop(out);
            return;
        }
        for (;;) {
            GetToken();
            SQLScalarExpNode* value = nullptr;
            EvalScalarExp(&value);
            if (value)
                insert->values.push_back(value);
            if (IsDelimiter(")"))
                return;  // the rest of the text is not read
            if (!IsDelimiter(",")) {
                serror(kErrCommaOrParenExpected);
                Drop(out);
                return;
            }
        }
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
    string table;
    if (!ExpectName(kErrTableNameExpected, &table))
        return;
    SQLUpdateNode* update = new SQLUpdateNode(table);
    *out = update;
    if (!Is("SET")) {
        serror(kErrSetExpected);
        Drop(out);
        return;
    }
    GetToken();
    while (mTokenKind == kTokenWord) {
        string column = mTokenText;
        GetToken();
        if (!AcceptDelimiter("=")) {
            serror(kErrEqualsExpected);
            Drop(out);
            return;
        }
        SQLScalarExpNode* value = nullptr;
        EvalScalarExp(&value);
        if (!value) {
            serror(kErrAssignValueExpected);
            Drop(out);
            return;
        }
        update->columnNames.push_back(column);
        update->values.push_back(value);
        if (!AcceptDelimiter(","))
            break;
    }
    if (update->columnNames.count == 0) {
        serror(kErrColumnNameExpected);
        Drop(out);
        return;
    }
    if (AcceptKeyword("WHERE"))
        EvalScalarExp(&update->where);
    if (!ExpectEnd())
        Drop(out);
}

void TovikSQLParser::EvalDelete(SQLSyntaxNode** out)
{
    GetToken();
    string table;
    if (!ExpectKeyword("FROM", kErrFromExpected) || !ExpectName(kErrTableNameExpected, &table))
        return;
    SQLDeleteNode* deletion = new SQLDeleteNode(table);
    *out = deletion;
    if (AcceptKeyword("WHERE"))
        EvalScalarExp(&deletion->where);
    if (!ExpectEnd())
        Drop(out);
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
    // backslash or a quote is taken as it stands.
    const unsigned char* text = (const unsigned char*)mText.CString();
    long length = mText.Length();
    long pos = mCursor;
    while (pos < length && text[pos] >= 1 && text[pos] <= 32)
        ++pos;
    option->value = StringFromBytes(text + pos, length - pos, kEncodingASCII);
}

// ---- CREATE, ALTER, DROP ----

void TovikSQLParser::EvalCreateTable(SQLSyntaxNode** out)
{
    GetToken();
    string table;
    if (!ExpectName(kErrTableNameExpected, &table))
        return;
    SQLCreateTableNode* create = new SQLCreateTableNode(table);
    *out = create;
    if (!IsDelimiter("(")) {
        serror(kErrParenExpected);
        Drop(out);
        return;
    }
    for (;;) {
        GetToken();
        SQLColumnDefNode* column = nullptr;
        EvalColumnDef(&column);
        if (!column) {
            Drop(out);
            return;
        }
        create->columns.push_back(column);
        if (IsDelimiter(")"))
            return;  // the rest of the text is not read
        if (!IsDelimiter(",")) {
            serror(kErrCommaOrParenExpected);
            Drop(out);
            return;
        }
    }
}

void TovikSQLParser::EvalColumnDef(SQLColumnDefNode** out)
{
    *out = nullptr;
    string name;
    if (!ExpectName(kErrColumnNameExpected, &name))
        return;
    SQLColumnDefNode* column = new SQLColumnDefNode(name);
    *out = column;
    if (column->columnName.Compare(string("PRIMARY")) == 0 && Is("KEY")) {
        serror(kErrNotSupported);
        Drop(out);
        return;
    }
    if (!ExpectName(kErrDataTypeExpected, &column->typeName)) {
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
    string name;
    if (!ExpectName(kErrIndexNameExpected, &name))
        return;
    SQLCreateIndexNode* create = new SQLCreateIndexNode(name);
    *out = create;
    if (!ExpectKeyword("ON", kErrKeywordExpected) ||
        !ExpectName(kErrTableNameExpected, &create->tableName)) {
        Drop(out);
        return;
    }
    if (!IsDelimiter("(")) {
        serror(kErrParenExpected);
        Drop(out);
        return;
    }
    for (;;) {
        GetToken();
        if (mTokenKind != kTokenWord) {
            serror(kErrColumnNameExpected);
            Drop(out);
            return;
        }
        create->columnNames.push_back(mTokenText);
        GetToken();
        if (IsDelimiter(")"))
            return;  // the rest of the text is not read
        if (!IsDelimiter(",")) {
            serror(kErrCommaOrParenExpected);
            Drop(out);
            return;
        }
    }
}

void TovikSQLParser::EvalAlterTable(SQLSyntaxNode** out)
{
    GetToken();
    string table;
    if (!ExpectName(kErrTableNameExpected, &table))
        return;
    SQLAlterTableNode* alter = new SQLAlterTableNode(table);
    *out = alter;
    if (Is("ADD")) {
        alter->action = kAlterAddColumn;
        GetToken();
        AcceptKeyword("COLUMN");
        EvalColumnDef(&alter->column);
    } else if (Is("DROP")) {
        alter->action = kAlterDropColumn;
        GetToken();
        AcceptKeyword("COLUMN");
        string column;
        if (!ExpectName(kErrDataTypeExpected, &column)) {
            Drop(out);
            return;
        }
        alter->column = new SQLColumnDefNode(column);
        if (Is("RESTRICT")) {
            alter->restricting = true;
        } else if (Is("CASCADE")) {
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
    string table;
    if (!ExpectName(kErrTableNameExpected, &table))
        return;
    SQLDropTableNode* drop = new SQLDropTableNode(table);
    *out = drop;
    if (Is("RESTRICT"))
        drop->restricting = true;
    else if (Is("CASCADE"))
        drop->restricting = false;
}

void TovikSQLParser::EvalDropIndex(SQLSyntaxNode** out)
{
    GetToken();
    string specifier;
    if (ExpectName(kErrTableNameExpected, &specifier))
        *out = new SQLDropIndexNode(specifier);
}

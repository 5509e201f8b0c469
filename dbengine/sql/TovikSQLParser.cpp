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
    if (!Is("FROM")) {
        serror(kErrFromExpected);
        return;
    }
    GetToken();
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

    if (IsWord("WHERE")) {
        GetToken();
        EvalScalarExp(&select->where);
    }
    if (IsWord("GROUP")) {
        GetToken();
        if (!IsWord("BY")) {
            serror(kErrKeywordExpected);
            Drop(out);
            return;
        }
        do {
            GetToken();
            if (mTokenKind != kTokenWord) {
                serror(kErrColumnNameExpected);
                Drop(out);
                return;
            }
            select->groupBy.push_back(new SQLFieldRefNode(mTokenText));
            GetToken();
        } while (IsDelimiter(","));
    }
    if (IsWord("HAVING")) {
        GetToken();
        EvalScalarExp(&select->having);
    }
    if (IsWord("ORDER")) {
        GetToken();
        if (!IsWord("BY")) {
            serror(kErrKeywordExpected);
            Drop(out);
            return;
        }
        do {
            GetToken();
            if (mTokenKind != kTokenWord) {
                serror(kErrColumnNameExpected);
                Drop(out);
                return;
            }
            select->orderBy.push_back(mTokenText);
            GetToken();
            bool descending = false;
            if (IsWord("ASC") || IsWord("DESC")) {
                descending = IsWord("DESC");
                GetToken();
            }
            select->orderDescending.push_back(descending);
        } while (IsDelimiter(","));
    }
    if (!AtEnd()) {
        serror(kErrKeywordExpected);
        Drop(out);
    }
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
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        return;
    }
    SQLTableRefNode* table = new SQLTableRefNode(mTokenText);
    GetToken();
    if (Is("AS")) {
        GetToken();
        if (mTokenKind == kTokenWord) {
            table->rangeVariable = mTokenText;
            GetToken();
        } else {
            serror(kErrRangeVarExpected);
        }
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
    if (!Is("INTO")) {
        serror(kErrIntoExpected);
        return;
    }
    GetToken();
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        return;
    }
    SQLInsertNode* insert = new SQLInsertNode(mTokenText);
    *out = insert;
    GetToken();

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
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        return;
    }
    SQLUpdateNode* update = new SQLUpdateNode(mTokenText);
    *out = update;
    GetToken();
    if (!Is("SET")) {
        serror(kErrSetExpected);
        Drop(out);
        return;
    }
    GetToken();
    while (mTokenKind == kTokenWord) {
        string column = mTokenText;
        GetToken();
        if (!IsDelimiter("=")) {
            serror(kErrEqualsExpected);
            Drop(out);
            return;
        }
        GetToken();
        SQLScalarExpNode* value = nullptr;
        EvalScalarExp(&value);
        if (!value) {
            serror(kErrAssignValueExpected);
            Drop(out);
            return;
        }
        update->columnNames.push_back(column);
        update->values.push_back(value);
        if (!IsDelimiter(","))
            break;
        GetToken();
    }
    if (update->columnNames.count == 0) {
        serror(kErrColumnNameExpected);
        Drop(out);
        return;
    }
    if (IsWord("WHERE")) {
        GetToken();
        EvalScalarExp(&update->where);
    }
    if (!AtEnd()) {
        serror(kErrKeywordExpected);
        Drop(out);
    }
}

void TovikSQLParser::EvalDelete(SQLSyntaxNode** out)
{
    GetToken();
    if (!Is("FROM")) {
        serror(kErrFromExpected);
        return;
    }
    GetToken();
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        return;
    }
    SQLDeleteNode* deletion = new SQLDeleteNode(mTokenText);
    *out = deletion;
    GetToken();
    if (IsWord("WHERE")) {
        GetToken();
        EvalScalarExp(&deletion->where);
    }
    if (!AtEnd()) {
        serror(kErrKeywordExpected);
        Drop(out);
    }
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
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        return;
    }
    SQLCreateTableNode* create = new SQLCreateTableNode(mTokenText);
    *out = create;
    GetToken();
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
    if (mTokenKind != kTokenWord) {
        serror(kErrColumnNameExpected);
        return;
    }
    SQLColumnDefNode* column = new SQLColumnDefNode(mTokenText);
    *out = column;
    GetToken();
    if (column->columnName.Compare(string("PRIMARY")) == 0 && Is("KEY")) {
        serror(kErrNotSupported);
        Drop(out);
        return;
    }
    if (mTokenKind != kTokenWord) {
        serror(kErrDataTypeExpected);
        Drop(out);
        return;
    }
    column->typeName = mTokenText;
    GetToken();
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
    if (mTokenKind != kTokenWord) {
        serror(kErrIndexNameExpected);
        return;
    }
    SQLCreateIndexNode* create = new SQLCreateIndexNode(mTokenText);
    *out = create;
    GetToken();
    if (!IsWord("ON")) {
        serror(kErrKeywordExpected);
        Drop(out);
        return;
    }
    GetToken();
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        Drop(out);
        return;
    }
    create->tableName = mTokenText;
    GetToken();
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
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        return;
    }
    SQLAlterTableNode* alter = new SQLAlterTableNode(mTokenText);
    *out = alter;
    GetToken();
    if (Is("ADD")) {
        alter->action = kAlterAddColumn;
        GetToken();
        if (Is("COLUMN"))
            GetToken();
        EvalColumnDef(&alter->column);
    } else if (Is("DROP")) {
        alter->action = kAlterDropColumn;
        GetToken();
        if (Is("COLUMN"))
            GetToken();
        if (mTokenKind != kTokenWord) {
            serror(kErrDataTypeExpected);
            Drop(out);
            return;
        }
        alter->column = new SQLColumnDefNode(mTokenText);
        GetToken();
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
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        return;
    }
    SQLDropTableNode* drop = new SQLDropTableNode(mTokenText);
    *out = drop;
    GetToken();
    if (Is("RESTRICT"))
        drop->restricting = true;
    else if (Is("CASCADE"))
        drop->restricting = false;
}

void TovikSQLParser::EvalDropIndex(SQLSyntaxNode** out)
{
    GetToken();
    if (mTokenKind != kTokenWord) {
        serror(kErrTableNameExpected);
        return;
    }
    *out = new SQLDropIndexNode(mTokenText);
    GetToken();
}

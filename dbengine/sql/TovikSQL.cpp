// The two entry points that run SQL text, the dispatch of a parsed statement
// to its executor, and the helpers every executor shares.
#include "dbengine/sql/TovikSQL.h"

#include <string.h>

#include <memory>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/SchemaStatements.h"
#include "dbengine/sql/TovikSQLParser.h"
#include "dbengine/sql/UpdateStatement.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTempTable.h"

namespace {

// Parses the text with the database's escape character; the tree (or nil)
// belongs to the caller, and the status says whether the parse succeeded.
// A text holding a NUL byte is refused whole: the tokenizer would end the
// statement there and run only what comes before it.
std::unique_ptr<SQLSyntaxNode> Parse(const string& sql, const TovikDatabase& database,
                                     TovikSQLParser& parser, TovikStatus* status)
{
    if (sql.Length() > 0 && memchr(sql.CString(), 0, (size_t)sql.Length())) {
        SetStatus(status, kTEDynamicSQLError, string("SQL Error: NUL byte in statement"));
        return nullptr;
    }
    parser.mEscapeChar = database.EscapeCharacter();
    std::unique_ptr<SQLSyntaxNode> root(parser.Evaluate(sql));
    SetStatusFromParserError(parser, status);
    return root;
}

// Each statement reports the problems it meets in the tables' files, not
// those an earlier one met.
void ClearReadProblems(const TovikDatabase& database)
{
    for (unsigned long i = 0; i < database.tables.count; ++i)
        database.tables.items[i]->ClearReadProblem();
}

// True, with the status set, when a table the statement used could not give
// or take its rows as its files hold them: that is what the statement
// reports, over whatever came of it.
bool ReportReadProblems(const TovikDatabase& database, TovikStatus* status)
{
    for (unsigned long i = 0; i < database.tables.count; ++i) {
        const TovikTable* table = database.tables.items[i];
        if (table->HasReadProblem()) {
            if (status)
                *status = table->ReadProblem();
            return true;
        }
    }
    return false;
}

// True, with the status set, when the database cannot be used
// (TovikDatabase::OpenStatus): no statement runs on it.
bool ReportUnusable(const TovikDatabase& database, TovikStatus* status)
{
    if (database.OpenStatus().State() == kTEStateSuccess)
        return false;
    if (status)
        *status = database.OpenStatus();
    return true;
}

}  // namespace

void TovikSQLExecute(const string& sql, TovikDatabase& database, TovikStatus* status)
{
    if (ReportUnusable(database, status))
        return;
    TovikSQLParser parser;
    std::unique_ptr<SQLSyntaxNode> root = Parse(sql, database, parser, status);
    if (!root || parser.mLastError != TovikSQLParser::kNoError)
        return;
    ClearReadProblems(database);
    const SQLSyntaxNode* node = root.get();
    if (node->IsInsert())
        ExecuteInsert(*static_cast<const SQLInsertNode*>(node), database, status);
    else if (node->IsUpdate())
        ExecuteUpdate(*static_cast<const SQLUpdateNode*>(node), database, status);
    else if (node->IsDelete())
        ExecuteDelete(*static_cast<const SQLDeleteNode*>(node), database, status);
    else if (node->IsCreateTable())
        ExecuteCreateTable(*static_cast<const SQLCreateTableNode*>(node), database, status);
    else if (node->IsAlterTable())
        ExecuteAlterTable(*static_cast<const SQLAlterTableNode*>(node), database, status);
    else if (node->IsDropTable())
        ExecuteDropTable(*static_cast<const SQLDropTableNode*>(node), database, status);
    else if (node->IsCreateIndex())
        ExecuteCreateIndex(*static_cast<const SQLCreateIndexNode*>(node), database, status);
    else if (node->IsDropIndex())
        ExecuteDropIndex(*static_cast<const SQLDropIndexNode*>(node), database, status);
    else if (node->IsEndTransaction()) {
        if (static_cast<const SQLEndTransactionNode*>(node)->commit)
            database.Commit(status);
        else
            database.Rollback();
    } else if (node->IsSetOption())
        ExecuteSetOption(*static_cast<const SQLSetOptionNode*>(node), database, status);
    else if (!node->IsSelect())
        // A kind without an executor must not pass for done.
        SetStatus(status, kTEFeatureNotSupported);
    // COMMIT and ROLLBACK report what they lose themselves; a table they
    // did not need to write does not fail them. One that found the database
    // gone says so.
    if (!node->IsEndTransaction())
        ReportReadProblems(database, status);
    else
        ReportUnusable(database, status);
}

TovikTempTable* TovikSQLQuery(const string& sql, TovikDatabase& database, TovikStatus* status,
                              SimpleVector<string>* tableNames,
                              SimpleVector<string>* columnNames,
                              SimpleVector<long>* columnTables)
{
    if (ReportUnusable(database, status))
        return nullptr;
    TovikSQLParser parser;
    std::unique_ptr<SQLSyntaxNode> root = Parse(sql, database, parser, status);
    if (!root || parser.mLastError != TovikSQLParser::kNoError || !root->IsSelect())
        return nullptr;
    ClearReadProblems(database);
    std::unique_ptr<TovikTempTable> result(RunSelectStatement(*static_cast<const SQLSelectNode*>(root.get()),
                                                              database, status, tableNames, columnNames,
                                                              columnTables));
    return ReportReadProblems(database, status) ? nullptr : result.release();
}

void SetStatusFromParserError(const TovikSQLParser& parser, TovikStatus* status)
{
    if (parser.mLastError == TovikSQLParser::kNoError)
        SetStatus(status, kTEStateSuccess);
    else
        // ErrorText gives the empty text for a kind it does not know, so
        // the state's default text shows.
        SetStatus(status, kTEDynamicSQLError, string(TovikSQLParser::ErrorText(parser.mLastError)));
}

void ExecuteSetOption(const SQLSetOptionNode& option, TovikDatabase& database,
                      TovikStatus* status)
{
    // The parser accepts no option but ESCAPE; an empty value switches the
    // escape character off.
    if (option.value.Length() > 1) {
        SetStatus(status, kTEDynamicSQLError,
                  string("Error: ESCAPE character must be only one byte."));
        return;
    }
    database.escape = option.value;
}

long FindColumnIDByName(const TovikTable& table, const string& name, long* number)
{
    const long columns = table.QtyColumns();
    for (long n = 0; n < columns; ++n) {
        const TovikColumnInfo* column = table.Column(n);
        if (column && column->name.Compare(name) == 0) {
            if (number)
                *number = n;
            return (long)column->columnID;
        }
    }
    return -1;
}

long FindTablePosition(const TovikDatabase& database, const string& name)
{
    for (unsigned long i = 0; i < database.tables.count; ++i) {
        const TovikTable* table = database.tables.items[i];
        if (table && table->Name().Compare(name) == 0)
            return (long)i;
    }
    return -1;
}

TovikTable* FindTable(const TovikDatabase& database, const string& name)
{
    const long position = FindTablePosition(database, name);
    if (position >= 0)
        return database.tables.items[position];
    // A schema whose files show damage may have lost the table's rows: its
    // rows are read, so that the damage they show is noted and the
    // statement reports it rather than a table not found.
    if (const TovikTable* schema = database.Schema()) {
        SimpleVector<unsigned long> rowIDs;
        schema->GetRowIDs(rowIDs);
    }
    return nullptr;
}

TovikTable* FindChangeableTable(const TovikDatabase& database, const string& name, const char* change,
                                TovikStatus* status)
{
    TovikTable* table = FindTable(database, name);
    if (!table) {
        ReportTableNotFound(status, name);
        return nullptr;
    }
    if (table == database.Schema()) {
        SetStatus(status, kTEDynamicSQLError, string("Error: Can't ") + string(change) + string(" the schema table."));
        return nullptr;
    }
    return table;
}

TovikExpr* BindCondition(const SQLScalarExpNode& condition, const SimpleVector<string>& rangeNames,
                         const TovikTableList& tables, TovikStatus* status, const char* clause)
{
    std::unique_ptr<TovikExpr> bound(condition.ConvertToTovikExpr(rangeNames, tables, status));
    if (bound && bound->Valid())
        return bound.release();
    SetFailure(status, kTEDynamicSQLError,
               string("Error: Couldn't evaluate ") + string(clause) + string(" clause."));
    return nullptr;
}

void SetStatus(TovikStatus* status, const char* state, const string& text)
{
    if (status)
        *status = TovikStatus(state, text);
}

void SetFailure(TovikStatus* status, const char* state, const string& text)
{
    if (status && (status->State() == kTEStateSuccess || status->State() == kTEStateNoData))
        *status = TovikStatus(state, text);
}

bool SplitAtDot(const string& name, string* before, string* after)
{
    const char* bytes = name.CString();
    const void* dot = memchr(bytes, '.', (size_t)name.Length());
    if (!dot) {
        *before = string();
        *after = name;
        return false;
    }
    const long at = (long)((const char*)dot - bytes);
    *before = left(name, at);
    *after = mid(name, at + 1);
    return true;
}

void ReportTableNotFound(TovikStatus* status, const string& name)
{
    SetStatus(status, kTETableNotFound, string("Error: Table ") + name + string(" not found."));
}

bool NamedOnce(const SimpleVector<long>& earlier, long column, const string& name, TovikStatus* status)
{
    for (unsigned long i = 0; i < earlier.count; ++i) {
        if (earlier.items[i] == column) {
            SetStatus(status, kTEDynamicSQLError, string("Error: Column ") + name + string(" is named twice."));
            return false;
        }
    }
    return true;
}

string UncomputedValueText(const string& columnName)
{
    return string("Couldn't evaluate value for ") + columnName;
}

void ReportAmbiguousName(TovikStatus* status, const string& name)
{
    SetStatus(status, kTEDynamicSQLError, string("Error: The name ") + name + string(" is ambiguous."));
}

void ReportColumnNotFound(TovikStatus* status, const string& name)
{
    SetStatus(status, kTEColumnNotFound, string("Error: Column ") + name + string(" not found."));
}

// Running SQL text against an open database. TovikSQLQuery runs a SELECT
// and hands back its result table; TovikSQLExecute runs every other
// statement. Both parse the text, report the parser's first error in the
// status, and hand the syntax tree to the executor of its kind. Every
// executor takes an optional status: a failure sets it (when given) and ends
// the statement, success leaves it as the caller set it. Changes stay
// pending in their tables until the database commits.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

class SQLDeleteNode;
class SQLInsertNode;
class SQLScalarExpNode;
class SQLSelectNode;
class SQLSetOptionNode;
class TovikDatabase;
class TovikSQLParser;
class TovikStatus;
class TovikTable;
struct TovikColumnInfo;
class TovikValue;
class TovikTempTable;
class TovikExpr;
class TovikQuery;
typedef SimpleVector<TovikTable*> TovikTableList;

// Runs one statement that is not a SELECT (a SELECT is parsed and
// discarded). A statement kind that has no executor reports
// kTEFeatureNotSupported.
void TovikSQLExecute(const string& sql, TovikDatabase& database, TovikStatus* status);

// Runs one SELECT: a new result table owned by the caller, or nil (also for
// any other statement kind, which runs nothing). The three lists, when
// given, receive each FROM table's stored name, and each result column's
// source column name and FROM position (an empty name and -1 for a column
// that is no plain column).
TovikTempTable* TovikSQLQuery(const string& sql, TovikDatabase& database, TovikStatus* status,
                              SimpleVector<string>* tableNames = nullptr,
                              SimpleVector<string>* columnNames = nullptr,
                              SimpleVector<long>* columnTables = nullptr);

// Success for no error; otherwise kTEDynamicSQLError with the error's text.
void SetStatusFromParserError(const TovikSQLParser& parser, TovikStatus* status);

// Finds a FROM table by name in `tables` (what the finder searches), or nil.
typedef TovikTable* (*SelectTableFinder)(const void* tables, const string& name);

// Binds the SELECT to the tables the finder finds: select items, WHERE,
// GROUP BY, HAVING, ORDER BY and DISTINCT, into `query` (which holds no
// tables yet). False when the statement cannot run (an unknown table, a
// WHERE, GROUP BY or HAVING that does not bind; the status says why). A
// select item that does not bind adds no output and leaves its report, and
// the query still runs. The lists are those of TovikSQLQuery.
bool BindSelectStatement(const SQLSelectNode& select, SelectTableFinder findTable,
                         const void* tables, TovikQuery& query, TovikStatus* status,
                         SimpleVector<string>* tableNames = nullptr,
                         SimpleVector<string>* columnNames = nullptr,
                         SimpleVector<long>* columnTables = nullptr);

// Binds the SELECT to the database's tables and runs it; nil when the
// statement cannot run (the status says why). `uncomputedColumn` (may be
// nil) receives the first result column that could not be computed for a
// row (TovikQuery::uncomputedOutput), or -1.
TovikTempTable* RunSelectStatement(const SQLSelectNode& select, TovikDatabase& database,
                                   TovikStatus* status,
                                   SimpleVector<string>* tableNames = nullptr,
                                   SimpleVector<string>* columnNames = nullptr,
                                   SimpleVector<long>* columnTables = nullptr,
                                   long* uncomputedColumn = nullptr);

void ExecuteInsert(const SQLInsertNode& insert, TovikDatabase& database, TovikStatus* status);
void InsertDefaultValues(const SQLInsertNode& insert, TovikDatabase& database,
                         TovikStatus* status);
void ExecuteInsertValues(const SQLInsertNode& insert, TovikDatabase& database,
                         TovikStatus* status);
void ExecuteInsertSelect(const SQLInsertNode& insert, TovikDatabase& database,
                         TovikStatus* status);
void ExecuteDelete(const SQLDeleteNode& remove, TovikDatabase& database, TovikStatus* status);
void ExecuteSetOption(const SQLSetOptionNode& option, TovikDatabase& database,
                      TovikStatus* status);

// The ID of the table's first column (from number 0 up) whose name equals
// `name` without regard to case, its number through `number` (may be nil);
// -1 when there is none.
long FindColumnIDByName(const TovikTable& table, const string& name, long* number = nullptr);

// ---- Shared by the executors ----

// The first table of the database's table list whose name equals `name`
// without regard to case, or nil.
TovikTable* FindTable(const TovikDatabase& database, const string& name);
// Its position in the table list, or -1.
long FindTablePosition(const TovikDatabase& database, const string& name);
// The table whose rows an INSERT, UPDATE or DELETE changes (`change` says
// which: "insert into", "update", "delete from"), or nil with the status
// set: when none has the name, and for the schema, whose rows change only
// through the statements that define tables and indexes (a row changed by
// hand would give every table the wrong columns when it is next loaded).
TovikTable* FindChangeableTable(const TovikDatabase& database, const string& name, const char* change,
                                TovikStatus* status);

// Binds a WHERE or HAVING (`clause` names it in the report): nil when it
// does not bind or lost an operand in binding. A condition that cannot be
// computed must not let a statement pass for one that matched nothing, so
// a failure the binding did not report is reported here.
TovikExpr* BindCondition(const SQLScalarExpNode& condition, const SimpleVector<string>& rangeNames,
                         const TovikTableList& tables, TovikStatus* status, const char* clause);

// Sets the status, when there is one.
void SetStatus(TovikStatus* status, const char* state, const string& text = string());
// Sets it only while it still says success or no data: a failure whose
// cause an earlier step already reported keeps that report.
void SetFailure(TovikStatus* status, const char* state, const string& text);

// Splits a name at its first ".": TABLE.COLUMN, TABLE.INDEX. Without a dot
// the name goes whole to `after`, `before` is empty, and the answer is
// false.
bool SplitAtDot(const string& name, string* before, string* after);

// False, with "Error: Column NAME is named twice." in the status, when
// `column` is among the `earlier` columns of an INSERT's list or an UPDATE's
// SET: which of the two values would be stored is no one's to guess.
bool NamedOnce(const SimpleVector<long>& earlier, long column, const string& name, TovikStatus* status);

// "Couldn't evaluate value for NAME": the value an INSERT or UPDATE would
// store in the column could not be computed (a division by zero), 22000.
string UncomputedValueText(const string& columnName);

// "Error: Table NAME not found." and its kin.
void ReportTableNotFound(TovikStatus* status, const string& name);
void ReportColumnNotFound(TovikStatus* status, const string& name);
// "Error: The name NAME is ambiguous.": two FROM tables have the column, or
// two have the range name.
void ReportAmbiguousName(TovikStatus* status, const string& name);

// The engine shell's work, apart from its command line so that tests and
// other tools can reuse it: opening a database folder or volume file,
// running statements, and writing results and statuses as text.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/storage/TovikStatus.h"

class TovikDatabase;
class TovikTable;
class TovikValue;

// Opens the database at `path`: an existing folder (empty, or holding a
// database), or an existing volume file. A missing path is created, as a
// folder with `newFolder`, else as a volume file. The schema and every
// table it describes are loaded. Null, with the reason in `error`, when the
// place cannot be used or made, this program may not write it (or a table
// file in it), the database is already open elsewhere, or the folder holds
// other files and no database. An existing file is never replaced.
std::unique_ptr<TovikDatabase> OpenShellDatabase(const std::string& path, bool newFolder, std::string* error);

// The text a value shows in results: the engine's own (GetString), but a
// date, time or timestamp as its text alone (2020-01-01, an unset date
// empty), without the type word the engine's text of it begins with, and a
// Double with as many significant digits as it takes to read back as the
// same number (7 at least, 17 at most), so that no two show alike.
std::string ShellValueText(const TovikValue& value);
// The texts of one row's values (row ID), in column order.
std::vector<std::string> ShellRowValues(const TovikTable& table, unsigned long rowID);
// The texts of every row's values, in the table's row order.
std::vector<std::vector<std::string>> ShellResultRows(const TovikTable& table);
// The values of one result row (row ID, in column order) joined by " | ".
std::string ShellRowText(const TovikTable& table, unsigned long rowID);
// The column names of a result joined by " | ".
std::string ShellHeaderText(const TovikTable& table);
// "! STATE text", as the SQL script tests write an expected status.
std::string ShellStatusText(const TovikStatus& status);

// True for the states that mean the statement did what it was asked
// (success, or a query without rows).
bool IsShellSuccess(const TovikStatus& status);

// Runs one statement (without its ';'): a SELECT as a query, writing its
// column names and rows, anything else as a statement; then its status
// line. The database's clock is refreshed first. Returns the status.
TovikStatus RunShellStatement(TovikDatabase& database, const std::string& sql, std::ostream& out);

// Runs every statement of the input (see SQLStatementSplitter), writing
// each one's results to `out`. Text after the last ';' is not run; it is
// reported on `err`. Returns the number of statements that failed, plus
// one for such unfinished text.
long RunShellInput(TovikDatabase& database, std::istream& in, std::ostream& out, std::ostream& err);

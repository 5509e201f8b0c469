#include "dbengine/tools/EngineShell.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <cmath>
#include <istream>
#include <ostream>

#include "Universal/NumberFormatting.h"
#include "Universal/NumberText.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikCommitJournal.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikPlainFolderItem.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikTableFiles.h"
#include "dbengine/storage/TovikTempTable.h"
#include "dbengine/tools/SQLStatementSplitter.h"

namespace {

// True when the folder holds a database (its schema, or the journal of a
// commit cut short) or nothing at all; false for a folder of other files,
// which the shell does not fill with a database's. Only files count: a
// folder that bears one of those names is no part of a database.
bool HoldsADatabaseOrNothing(const std::string& path)
{
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return true;  // what the engine makes of it, it says
    const std::string schemaFiles[] = {std::string(kSchemaTableName) + kRecordSuffix,
                                       std::string(kSchemaTableName) + kMapSuffix, TovikCommitJournal::kFileName};
    bool empty = true, database = false;
    while (const struct dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        empty = false;
        struct stat info;
        for (const std::string& schemaFile : schemaFiles)
            database = database || (name == schemaFile && fstatat(dirfd(folder), entry->d_name, &info, 0) == 0 &&
                                    S_ISREG(info.st_mode));
    }
    closedir(folder);
    return empty || database;
}

}  // namespace

std::unique_ptr<TovikDatabase> OpenShellDatabase(const std::string& path, bool newFolder, std::string* error)
{
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode) && !HoldsADatabaseOrNothing(path)) {
        if (error)
            *error = path + " is a folder that holds other files and no database; name an empty folder, or a new one "
                            "with --new-folder";
        return nullptr;
    }
    if (!exists && newFolder) {
        // The new folder's name reaches the disk with its parent folder, or
        // a power cut takes it and everything committed in it.
        std::unique_ptr<TovikFolderItem> above(TovikPlainFolderItem(string(path.c_str())).GetParent());
        if (mkdir(path.c_str(), 0700) != 0 || !above || !above->SyncFolder()) {
            const int reason = errno;
            if (error)
                *error = "cannot create the folder " + path + ": " + strerror(reason);
            return nullptr;
        }
    }
    // Creating is asked only for a missing place: the container would move
    // an existing file that holds no volume aside and start a new one.
    TovikPlainFolderItem item{string(path.c_str())};
    std::unique_ptr<TovikFileAccess> access(new TovikFileAccess(&item, !exists && !newFolder));
    const TovikStatus problem = ContainerProblem(*access);
    if (problem.State() != kTEStateSuccess) {
        if (error)
            *error = std::string(problem.Description().CString());
        return nullptr;
    }
    std::unique_ptr<TovikDatabase> database(new TovikDatabase(access.release()));
    if (!database->Schema()) {
        if (error)
            *error = std::string(database->OpenStatus().Description().CString());
        return nullptr;
    }
    database->Schema()->LoadAllTables(database->tables);
    return database;
}

namespace {

// A Double as the engine writes it (7 significant digits, fixed or with an
// exponent as doubleStr chooses), with as many more digits, up to 17, as
// it takes to read back as the same number: two Doubles that differ never
// show as one.
std::string ShellDoubleText(double number)
{
    string text = doubleStr(number, -1, 7);
    for (long digits = 8; digits <= 17 && std::isfinite(number) && uatod(text.CString()) != number; ++digits)
        text = doubleStr(number, -1, digits);
    return std::string(text.CString(), (size_t)text.Length());
}

}  // namespace

std::string ShellValueText(const TovikValue& value)
{
    if (value.GetType() == kTypeDouble && !value.IsNull())
        return ShellDoubleText(value.GetDouble());
    // A date, time or timestamp shows its text as the clock functions give
    // theirs: 2020-01-01, not the engine's DATE 2020-01-01 of a stored one.
    const string text = value.GetSaveString();
    return std::string(text.CString(), (size_t)text.Length());
}

std::vector<std::string> ShellRowValues(const TovikTable& table, unsigned long rowID)
{
    std::vector<std::string> values;
    for (long column = 0; column < table.QtyColumns(); ++column) {
        TovikValue value;
        table.GetValue(rowID, column, value);
        values.push_back(ShellValueText(value));
    }
    return values;
}

std::vector<std::vector<std::string>> ShellResultRows(const TovikTable& table)
{
    SimpleVector<unsigned long> rowIDs;
    table.GetRowIDs(rowIDs);
    std::vector<std::vector<std::string>> rows;
    for (unsigned long i = 0; i < rowIDs.count; ++i)
        rows.push_back(ShellRowValues(table, rowIDs.items[i]));
    return rows;
}

std::string ShellRowText(const TovikTable& table, unsigned long rowID)
{
    const std::vector<std::string> values = ShellRowValues(table, rowID);
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i > 0 ? " | " : "") + values[i];
    return text;
}

std::string ShellHeaderText(const TovikTable& table)
{
    std::string text;
    for (long column = 0; column < table.QtyColumns(); ++column) {
        if (column > 0)
            text += " | ";
        text += table.Column(column)->name.CString();
    }
    return text;
}

std::string ShellStatusText(const TovikStatus& status)
{
    std::string text = std::string("! ") + status.State();
    const string description = status.Description();
    if (!description.IsEmpty())
        text += std::string(" ") + description.CString();
    return text;
}

bool IsShellSuccess(const TovikStatus& status)
{
    return status.State() == kTEStateSuccess || status.State() == kTEStateNoData;
}

TovikStatus RunShellStatement(TovikDatabase& database, const std::string& sql, std::ostream& out)
{
    TovikStatus status;
    database.UpdateClock();
    // Every byte of the statement goes to the engine, which refuses a NUL.
    const string text = StringFromBytes(sql.data(), (long)sql.size(), kEncodingASCII);
    if (IsSelectStatement(sql)) {
        std::unique_ptr<TovikTempTable> result(TovikSQLQuery(text, database, &status));
        if (result) {
            out << ShellHeaderText(*result) << '\n';
            SimpleVector<unsigned long> rowIDs;
            result->GetRowIDs(rowIDs);
            for (unsigned long i = 0; i < rowIDs.count; ++i)
                out << ShellRowText(*result, rowIDs.items[i]) << '\n';
        }
    } else {
        TovikSQLExecute(text, database, &status);
    }
    out << ShellStatusText(status) << '\n';
    return status;
}

long RunShellInput(TovikDatabase& database, std::istream& in, std::ostream& out, std::ostream& err)
{
    SQLStatementSplitter splitter;
    long failures = 0;
    long lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        splitter.AddLine(line, ++lineNumber);
        // Each statement runs before the next is cut: a SET ESCAPE changes
        // how the literals after it read.
        while (splitter.NextStatement(database.EscapeCharacter()))
            if (!IsShellSuccess(RunShellStatement(database, splitter.Statement(), out)))
                ++failures;
    }
    if (splitter.HasPartialStatement()) {
        err << "line " << splitter.PartialStatementLine() << ": statement without ';' at the end of the input, not run\n";
        ++failures;
    }
    return failures;
}

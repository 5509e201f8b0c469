// Runs arbitrary sequences of statements (one per line) against a fresh
// database in a scratch folder: CREATE, ALTER and DROP of tables and
// indexes, INSERT, DELETE, SELECT, SET ESCAPE, COMMIT and ROLLBACK, then
// closes and reopens it and reads every table. A failed internal check is a
// finding: it aborts. Every input starts from an empty folder, so nothing
// carries over from one input to the next.
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Universal/FailedAssertion.h"
#include "dbengine/DatabasePlaces.h"
#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/sql/TovikSQLParser.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikTempTable.h"

namespace {

// Bounds that keep one input fast: joins multiply rows.
const int kMaxStatements = 24;
const long kMaxRowsPerTable = 24;
const double kMaxJoinSize = 4096;

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

// Deletes everything below `path`, which stays.
void Empty(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    while (struct dirent* entry = readdir(dir)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        const std::string child = path + "/" + entry->d_name;
        struct stat info;
        if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            Empty(child);
            rmdir(child.c_str());
        } else {
            unlink(child.c_str());
        }
    }
    closedir(dir);
}

// The scratch folder, made once; the database lives in "db" inside it.
const std::string& Scratch()
{
    static std::string path;
    if (path.empty()) {
        // A memory file system where there is one: commits flush every
        // file, which a disk makes slow and uneven.
        char inMemory[] = "/dev/shm/fuzz_sql_statements.XXXXXX";
        char onDisk[] = "/tmp/fuzz_sql_statements.XXXXXX";
        const char* made = mkdtemp(inMemory);
        if (!made)
            made = mkdtemp(onDisk);
        if (!made)
            abort();
        path = made;
        atexit([] {
            Empty(Scratch());
            rmdir(Scratch().c_str());
        });
    }
    return path;
}

std::unique_ptr<TovikDatabase> Open()
{
    std::unique_ptr<TovikDatabase> db(
        new TovikDatabase(OpenDatabasePlace(kDatabasePlaces[0], Scratch() + "/db").release()));
    if (db->Schema())
        db->Schema()->LoadAllTables(db->tables);
    return db;
}

void ReadAll(const TovikTable& table)
{
    SimpleVector<unsigned long> rowIDs;
    table.GetRowIDs(rowIDs);
    for (unsigned long r = 0; r < rowIDs.count; ++r) {
        for (long c = 0; c < table.QtyColumns(); ++c) {
            TovikValue value;
            table.GetValue(rowIDs.items[r], c, value);
            value.GetString();
        }
    }
}

bool TooManyRows(const TovikDatabase& db)
{
    for (unsigned long i = 0; i < db.tables.count; ++i)
        if (db.tables.items[i]->QtyRows() > kMaxRowsPerTable)
            return true;
    return false;
}

// The record sets a SELECT's join may enumerate: the product of its FROM
// tables' rows.
double JoinSize(const SQLSelectNode& select, const TovikDatabase& db)
{
    double size = 1;
    for (unsigned long i = 0; i < select.tables.count; ++i) {
        const TovikTable* table = FindTable(db, select.tables.items[i]->tableName);
        size *= table ? (double)table->QtyRows() + 1 : 1;
    }
    return size;
}

// Whether the statement may run within the bounds: a small join, and no
// more rows while a table already holds many.
bool WithinBounds(const std::string& statement, const TovikDatabase& db)
{
    TovikSQLParser parser;
    std::unique_ptr<SQLSyntaxNode> root(parser.Evaluate(string(statement.c_str())));
    if (!root)
        return true;
    const SQLSyntaxNode* select = root.get();
    if (root->IsInsert()) {
        if (TooManyRows(db))
            return false;
        select = static_cast<const SQLInsertNode*>(root.get())->source;
    }
    return !select || !select->IsSelect() ||
           JoinSize(*static_cast<const SQLSelectNode*>(select), db) <= kMaxJoinSize;
}

void Run(const std::string& statement, TovikDatabase& db)
{
    TovikStatus status;
    size_t start = statement.find_first_not_of(" \t");
    if (start != std::string::npos && strncasecmp(statement.c_str() + start, "select", 6) == 0) {
        SimpleVector<string> tableNames, columnNames;
        SimpleVector<long> columnTables;
        std::unique_ptr<TovikTempTable> result(TovikSQLQuery(
            string(statement.c_str()), db, &status, &tableNames, &columnNames, &columnTables));
        if (result)
            ReadAll(*result);
    } else {
        TovikSQLExecute(string(statement.c_str()), db, &status);
    }
    status.Description();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Empty(Scratch());
    {
        std::unique_ptr<TovikDatabase> db = Open();
        size_t at = 0;
        for (int n = 0; n < kMaxStatements && at < text.size(); ++n) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string statement = text.substr(at, end - at);
            at = end + 1;
            if (WithinBounds(statement, *db))
                Run(statement, *db);
        }
    }
    // What was committed must open again and read back.
    std::unique_ptr<TovikDatabase> db = Open();
    for (unsigned long i = 0; i < db->tables.count; ++i)
        ReadAll(*db->tables.items[i]);
    db.reset();
    Empty(Scratch());
    return 0;
}

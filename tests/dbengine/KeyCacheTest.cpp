// The key cache of an index file: searches through it find what a reading
// of the whole index file finds, after the engine's own appends and tags
// too; a cache that is stale (the index file made anew, written or cut by
// another program, appended to unstamped) or damaged (any of its parts) is
// never used; and tables find their rows through it right after opening as
// a table without an index does, also after another program's changes.
#include "dbengine/storage/TovikKeyCache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/SQLTesting.h"
#include "dbengine/SeamCounter.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikKeyLookup.h"
#include "dbengine/storage/TovikStream.h"
#include "support/TimeBudget.h"

namespace {

const char kIndexFile[] = "t.k.idx";
const char kCacheFile[] = "t.k.key";
const unsigned long kColumn = 3;

// Keys that delete themselves.
struct Keys {
    explicit Keys(const TovikValue& value) { list.push_back(new TovikValue(value)); }
    ~Keys() { delete list.items[0]; }
    TovikKeyList list;
};

// An index of column 3 over `rows` rows, written into the container:
// Integer values with many repeats and both extremes, and a few that are
// not Integers (texts, a Double, a NULL of no type).
bool WriteIndex(TovikFileAccess& files, unsigned long rows, const char* name = kIndexFile)
{
    SimpleVector<unsigned long> columns;
    columns.push_back(kColumn);
    TovikIndex index(columns);
    for (unsigned long n = 0; n < rows; ++n) {
        const unsigned long row = (n * 7919) % rows + 1;
        TovikValue value = Int((long)(row * 31 % 2003) - 1000);
        if (row % 997 == 0)
            value = Text(("text " + std::to_string(row)).c_str());
        else if (row == 500)
            value = Dbl(2.5);
        else if (row == 501)
            value = Null();
        else if (row == 502)
            value = Int(LONG_MIN);
        else if (row == 503)
            value = Int(LONG_MAX);
        index.Add(Keys(value).list, row);
    }
    const string fresh = string(name) + string(".new");
    files.DeleteFile(fresh);
    return index.SaveToFile(files.OpenFile(fresh, true, false)) && files.RenameFile(fresh, string(name));
}

std::vector<unsigned long> Sorted(const SimpleVector<unsigned long>& rows)
{
    std::vector<unsigned long> sorted(rows.items, rows.items + rows.count);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The rows a reading of the whole index file finds, sorted.
std::vector<unsigned long> InWholeFile(TovikFileAccess& files, const TovikKeyRange& range)
{
    SimpleVector<unsigned long> rows;
    EXPECT_TRUE(TovikIndex::FindInFile(files.OpenFile(string(kIndexFile), false, true), kColumn, range, rows));
    return Sorted(rows);
}

TovikKeyCache::Search ThroughCache(TovikFileAccess& files, const TovikKeyRange& range,
                                   std::vector<unsigned long>* rows, unsigned long column = kColumn)
{
    SimpleVector<unsigned long> found;
    const TovikKeyCache::Search search =
        TovikKeyCache::FindRows(files, string(kIndexFile), string(kCacheFile), column, range, found);
    *rows = Sorted(found);
    return search;
}

std::vector<TovikKeyRange> Ranges()
{
    std::vector<TovikKeyRange> ranges;
    auto add = [&ranges](long low, long high) {
        TovikKeyRange range;
        range.AtLeast(low);
        range.AtMost(high);
        ranges.push_back(range);
    };
    // -969 is row 1's value until the engine's changes below delete it.
    for (long key : {-1000L, -999L, -969L, 0L, 1L, 500L, 1002L, 2000L, LONG_MIN, LONG_MAX})
        add(key, key);
    add(10, 15);
    add(-3, 3);
    add(5, 4);  // empty
    add(LONG_MIN, -995);
    add(998, LONG_MAX);
    return ranges;
}

// The cache's searches find the rows the whole file gives, for every range.
void ExpectSameRows(TovikFileAccess& files, const char* when)
{
    for (const TovikKeyRange& range : Ranges()) {
        SCOPED_TRACE(std::string(when) + ": " + std::to_string(range.low) + ".." + std::to_string(range.high));
        std::vector<unsigned long> rows;
        ASSERT_EQ(TovikKeyCache::kFound, ThroughCache(files, range, &rows));
        EXPECT_EQ(InWholeFile(files, range), rows);
    }
}

class KeyCache : public ::testing::Test {
public:
    void SetUp() override
    {
        files = OpenDatabasePlace(kDatabasePlaces[0], scratch / "db");
        ASSERT_NE(nullptr, files);
        ASSERT_TRUE(WriteIndex(*files, 5000));
        TovikFileStamp stamp;
        if (!files->FileStamp(string(kIndexFile), &stamp))
            GTEST_SKIP() << "this file system keeps no birth times: no key caches";
    }
    std::string Path(const char* file) const { return scratch / "db" + "/" + file; }

    ScratchFolder scratch;
    std::unique_ptr<TovikFileAccess> files;
};

TEST_F(KeyCache, FindsWhatAReadingOfTheWholeIndexFileFinds)
{
    ASSERT_TRUE(TovikKeyCache::Make(*files, string(kIndexFile), string(kCacheFile), kColumn));
    ExpectSameRows(*files, "as made");
    std::vector<unsigned long> rows;
    TovikKeyRange wide;
    wide.AtLeast(-500);
    EXPECT_EQ(TovikKeyCache::kTooMany, ThroughCache(*files, wide, &rows)) << "the whole file serves better";

    // The engine's own changes: entries deleted, changed (deleted and added
    // again), rows added; the cache is stamped after each save.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SimpleVector<unsigned long> none;
        TovikIndex index(none);
        ASSERT_TRUE(index.LoadFromFile(files->OpenFile(string(kIndexFile), false, true)));
        for (unsigned long row = 1 + (unsigned long)round; row <= 5000; row += 97) {
            index.Delete(Keys(Int(0)).list, row);
            if (row % 2)
                index.Add(Keys(Int((long)row % 7)).list, row);
        }
        for (unsigned long row = 6000 + 100 * (unsigned long)round; row < 6040 + 100 * (unsigned long)round; ++row)
            index.AddNewRow(Keys(row % 3 ? Int((long)row % 11) : Text("new")).list, row);
        ASSERT_TRUE(index.CanSaveChanges());
        ASSERT_FALSE(index.RewritesInPlace());
        TovikFileStamp before;
        ASSERT_TRUE(files->FileStamp(string(kIndexFile), &before));
        ASSERT_TRUE(index.SaveChanges(files->OpenFile(string(kIndexFile), false, false)));
        EXPECT_EQ(TovikKeyCache::kUnusable, ThroughCache(*files, Ranges()[0], &rows)) << "until stamped";
        ASSERT_EQ(TovikKeyCache::kStamped,
                  TovikKeyCache::Restamp(*files, string(kIndexFile), string(kCacheFile), before));
        ExpectSameRows(*files, "after the engine's changes");
    }

    // Appended to more than a search reads each time, it asks to be made anew.
    SimpleVector<unsigned long> none;
    TovikIndex index(none);
    ASSERT_TRUE(index.LoadFromFile(files->OpenFile(string(kIndexFile), false, true)));
    for (unsigned long row = 10000; row < 16000; ++row)
        index.AddNewRow(Keys(Int((long)(row % 500) - 250)).list, row);
    TovikFileStamp before;
    ASSERT_TRUE(files->FileStamp(string(kIndexFile), &before));
    ASSERT_TRUE(index.SaveChanges(files->OpenFile(string(kIndexFile), false, false)));
    EXPECT_EQ(TovikKeyCache::kOutgrown, TovikKeyCache::Restamp(*files, string(kIndexFile), string(kCacheFile), before));
    EXPECT_EQ(TovikKeyCache::kUnusable, ThroughCache(*files, Ranges()[0], &rows));
    ASSERT_TRUE(TovikKeyCache::Make(*files, string(kIndexFile), string(kCacheFile), kColumn));
    ExpectSameRows(*files, "made anew");
}

// Flips one byte of a file.
void Flip(const std::string& path, long at)
{
    std::string bytes = ReadTestFile(path);
    ASSERT_LT((size_t)at, bytes.size());
    bytes[(size_t)at] ^= 0x40;
    ASSERT_TRUE(WriteTestFile(path, bytes));
}

// Writes over one byte of the index file where it lies, as another program
// would (the same inode), and dates the write a second later than the last
// one, as a write after the cache's stamp is, whatever the clock's step.
void WriteInPlace(const std::string& path, long at)
{
    struct stat before;
    ASSERT_EQ(0, stat(path.c_str(), &before));
    const int file = open(path.c_str(), O_WRONLY);
    ASSERT_LE(0, file);
    const char byte = 0x11;
    ASSERT_EQ(1, pwrite(file, &byte, 1, at));
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(0, futimens(file, times));
    close(file);
}

TEST_F(KeyCache, AStaleOrDamagedCacheIsNeverUsed)
{
    // The key of the smallest Integer value (row 502's), and its block:
    // the first.
    TovikKeyRange smallest;
    smallest.EqualTo(LONG_MIN);
    struct Case {
        const char* what;
        std::function<void(KeyCache&)> spoil;
        unsigned long column;
    };
    const long kBlocks = 15;  // of 341 entries for about 5000
    const Case cases[] = {
        {"the index file made anew, the same bytes",
         [](KeyCache& t) { ASSERT_TRUE(WriteIndex(*t.files, 5000)); }, kColumn},
        {"the index file written where it lies by another program",
         [](KeyCache& t) { WriteInPlace(t.Path(kIndexFile), 256 + 19 * 7 + 18); }, kColumn},
        {"the index file appended to by another program",
         [](KeyCache& t) { ASSERT_TRUE(WriteTestFile(t.Path(kIndexFile), ReadTestFile(t.Path(kIndexFile)) + "RcSt")); },
         kColumn},
        {"the index file cut", [](KeyCache& t) { ASSERT_EQ(0, truncate(t.Path(kIndexFile).c_str(), 256 + 19 * 10)); },
         kColumn},
        {"the cache's header", [](KeyCache& t) { Flip(t.Path(kCacheFile), 30); }, kColumn},
        {"the first value of a block", [](KeyCache& t) { Flip(t.Path(kCacheFile), 88 + 8 * 3); }, kColumn},
        {"a block's check", [](KeyCache& t) { Flip(t.Path(kCacheFile), 88 + 4); }, kColumn},
        {"a block", [](KeyCache& t) { Flip(t.Path(kCacheFile), 88 + 8 * kBlocks + 4 + 12 * 5 + 5); }, kColumn},
        {"the entries that hold no Integer",
         [](KeyCache& t) {
             const std::string path = t.Path(kCacheFile);
             Flip(path, (long)ReadTestFile(path).size() - 9);
         },
         kColumn},
        {"the cache cut short",
         [](KeyCache& t) {
             const std::string path = t.Path(kCacheFile);
             ASSERT_EQ(0, truncate(path.c_str(), (off_t)ReadTestFile(path).size() - 1));
         },
         kColumn},
        {"no cache", [](KeyCache& t) { ASSERT_TRUE(t.files->DeleteFile(string(kCacheFile))); }, kColumn},
        {"discarded", [](KeyCache& t) { ASSERT_TRUE(TovikKeyCache::Discard(*t.files, string(kCacheFile))); },
         kColumn},
        {"stamped after the engine's write, but stale before it",
         [](KeyCache& t) {
             ASSERT_TRUE(WriteTestFile(t.Path(kIndexFile), ReadTestFile(t.Path(kIndexFile)) + "x"));
             TovikFileStamp before;
             ASSERT_TRUE(t.files->FileStamp(string(kIndexFile), &before));
             ASSERT_EQ(0, truncate(t.Path(kIndexFile).c_str(), before.length - 1));
             EXPECT_EQ(TovikKeyCache::kNotServed,
                       TovikKeyCache::Restamp(*t.files, string(kIndexFile), string(kCacheFile), before));
         },
         kColumn},
        {"made for another column", [](KeyCache&) {}, kColumn + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteIndex(*files, 5000));
        ASSERT_TRUE(TovikKeyCache::Make(*files, string(kIndexFile), string(kCacheFile), kColumn));
        std::vector<unsigned long> rows;
        ASSERT_EQ(TovikKeyCache::kFound, ThroughCache(*files, smallest, &rows));
        EXPECT_EQ(std::vector<unsigned long>({500, 501, 502, 997, 1994, 2991, 3988, 4985}), rows);
        c.spoil(*this);
        EXPECT_EQ(TovikKeyCache::kUnusable, ThroughCache(*files, smallest, &rows, c.column));
    }
}

// In a volume file there is no stamp, so no cache is made.
TEST(KeyCacheInVolumes, NoneIsMade)
{
    ScratchFolder scratch;
    std::unique_ptr<TovikFileAccess> files = OpenDatabasePlace(kDatabasePlaces[1], scratch / "db");
    ASSERT_NE(nullptr, files);
    ASSERT_TRUE(WriteIndex(*files, 5000));
    TovikFileStamp stamp;
    EXPECT_FALSE(files->FileStamp(string(kIndexFile), &stamp));
    EXPECT_FALSE(TovikKeyCache::Make(*files, string(kIndexFile), string(kCacheFile), kColumn));
    EXPECT_FALSE(files->ContainsFile(string(kCacheFile)));
}

}  // namespace

namespace {

// Twin tables t (its key k indexed) and u, of `rows` rows.
void FillTwins(SQLDatabase& sql, int rows)
{
    for (const char* name : {"t", "u"}) {
        ASSERT_EQ(kSuccess, sql.Exec((std::string("CREATE TABLE ") + name + " (k integer, v varchar)").c_str()));
        for (int row = 0; row < rows; ++row) {
            const std::string insert = std::string("INSERT INTO ") + name + " VALUES (" +
                                       std::to_string(row * 37 % (rows / 2)) + ", 'r" + std::to_string(row) + "')";
            ASSERT_EQ(kSuccess, sql.Exec(insert.c_str()));
        }
    }
    ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX tk ON t (k)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
}

// The same query on both twins gives the same rows; "@" is the table.
void ExpectTwinsAgree(SQLDatabase& sql, const std::string& condition)
{
    std::string queries[2];
    for (int twin = 0; twin < 2; ++twin) {
        std::string query = "SELECT _rowid, k, v FROM @ WHERE " + condition;
        query.replace(query.find('@'), 1, twin ? "u" : "t");
        queries[twin] = sql.Query(query.c_str());
    }
    EXPECT_EQ(queries[1], queries[0]) << condition;
}

void RunOnTwins(SQLDatabase& sql, const std::string& statement)
{
    for (const char* name : {"t", "u"}) {
        std::string text = statement;
        text.replace(text.find('@'), 1, name);
        ASSERT_EQ(kSuccess, sql.Exec(text.c_str())) << text;
    }
}

TovikKeyCache::Search CacheSearch(SQLDatabase& sql, long key)
{
    TovikKeyRange range;
    range.EqualTo(key);
    SimpleVector<unsigned long> rows;
    return TovikKeyCache::FindRows(*sql.db->FileAccess(), string("t.tk.idx"), string("t.tk.key"), 1, range, rows);
}

// Statements right after opening find their rows through the index's key
// cache as the twin without an index finds them by testing every row;
// commits keep the cache serving; a change another program makes to the
// index file (as an earlier engine, which knows no cache) leaves it unused
// until it is made again, and the rows stay right throughout.
TEST(KeyCacheTables, StatementsAfterOpeningFindTheRowsTestingEveryRowFinds)
{
    SQLDatabase sql;
    FillTwins(sql, 4000);
    if (CacheSearch(sql, 5) == TovikKeyCache::kUnusable) {
        TovikFileStamp stamp;
        ASSERT_FALSE(sql.db->FileAccess()->FileStamp(string("t.tk.idx"), &stamp)) << "made with the index file";
        GTEST_SKIP() << "this file system keeps no birth times: no key caches";
    }
    const std::vector<std::string> conditions = {"k = 5", "k = 0", "k = 1999", "k = 4000", "k >= 10 AND k < 13",
                                                 "k < 2", "k = -1"};
    for (int session = 0; session < 3; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        sql.Reopen();
        for (const std::string& condition : conditions)
            ExpectTwinsAgree(sql, condition);
        RunOnTwins(sql, "UPDATE @ SET v = 'changed' WHERE k = " + std::to_string(5 + session));
        RunOnTwins(sql, "UPDATE @ SET k = -1 WHERE k = " + std::to_string(12 - session));
        RunOnTwins(sql, "DELETE FROM @ WHERE k = 0");
        RunOnTwins(sql, "INSERT INTO @ VALUES (4000, 'new')");
        for (const std::string& condition : conditions)
            ExpectTwinsAgree(sql, condition);
        ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
        EXPECT_EQ(TovikKeyCache::kFound, CacheSearch(sql, 5)) << "stamped at the commit";
    }
    // Changes made while the cache was away (as by an earlier engine, which
    // knows none), then the cache put back: stale, it is not used, the rows
    // stay right, and the second reading of the whole file makes it anew.
    sql.db.reset();
    const std::string cache = sql.Folder() + "/db/t.tk.key";
    const std::string kept = ReadTestFile(cache);
    ASSERT_EQ(0, unlink(cache.c_str()));
    sql.Reopen();
    RunOnTwins(sql, "UPDATE @ SET k = -7 WHERE k = 3");
    RunOnTwins(sql, "DELETE FROM @ WHERE k = 4");
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.db.reset();
    ASSERT_TRUE(WriteTestFile(cache, kept));
    sql.Reopen();
    EXPECT_EQ(TovikKeyCache::kUnusable, CacheSearch(sql, 5));
    for (const std::string& condition : {"k = -7", "k = 3", "k = 4", "k = 5"})
        ExpectTwinsAgree(sql, condition);
    EXPECT_EQ(TovikKeyCache::kFound, CacheSearch(sql, 5));
}

}  // namespace

namespace {

// A cache is one of its table's files: it goes with its index and its
// table, and one written beside its place and never put there (a making
// cut short) is deleted at the next opening, never taken for a cache.
TEST(KeyCacheTables, ACacheGoesWithItsIndexAndItsTable)
{
    SQLDatabase sql;
    FillTwins(sql, 4000);
    TovikFileAccess& files = *sql.db->FileAccess();
    TovikFileStamp stamp;
    if (!files.FileStamp(string("t.tk.idx"), &stamp))
        GTEST_SKIP() << "this file system keeps no birth times: no key caches";
    EXPECT_TRUE(files.ContainsFile(string("t.tk.key")));
    ASSERT_EQ(kSuccess, sql.Exec("DROP INDEX t.tk"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    EXPECT_FALSE(sql.db->FileAccess()->ContainsFile(string("t.tk.key")));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX tk ON t (k)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    EXPECT_TRUE(sql.db->FileAccess()->ContainsFile(string("t.tk.key")));

    sql.db.reset();
    const std::string folder = sql.Folder() + "/db/";
    ASSERT_EQ(0, unlink((folder + "t.tk.key").c_str()));
    ASSERT_TRUE(WriteTestFile(folder + "t.tk.key.new", ReadTestFile(folder + "t.tk.idx")));
    sql.Reopen();
    EXPECT_FALSE(sql.db->FileAccess()->ContainsFile(string("t.tk.key.new")));
    EXPECT_FALSE(sql.db->FileAccess()->ContainsFile(string("t.tk.key")));
    ExpectTwinsAgree(sql, "k = 5");

    ASSERT_EQ(kSuccess, sql.Exec("DROP TABLE t"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    SimpleVector<string> left;
    sql.db->FileAccess()->FindFiles(string("t."), left);
    EXPECT_EQ(0u, left.count) << "the table's files, its cache among them, are gone";
}

std::unique_ptr<TovikDatabase> OpenAt(const std::string& path)
{
    std::unique_ptr<TovikDatabase> db(new TovikDatabase(OpenDatabasePlace(kDatabasePlaces[0], path).release()));
    if (db->Schema())
        db->Schema()->LoadAllTables(db->tables);
    return db;
}

// The statements a killed program runs on twin tables: without a cache the
// second search makes one; commits append to the index file and tag
// entries in it (the cache stamped after each), the last one so many that
// the cache is made anew.
bool RunCacheScript(TovikDatabase& db)
{
    std::vector<std::string> script = {"SELECT k FROM t WHERE k = 5", "SELECT k FROM t WHERE k = 6",
                                       "UPDATE @ SET k = -7 WHERE k = 3", "INSERT INTO @ VALUES (5000, 'x')",
                                       "COMMIT", "DELETE FROM @ WHERE k = 4", "COMMIT"};
    for (int row = 0; row < 4500; ++row)
        script.push_back("INSERT INTO @ VALUES (" + std::to_string(6000 + row) + ", 'more')");
    script.push_back("COMMIT");
    script.push_back("SELECT k FROM t WHERE k = 6100");
    if (!db.FileAccess()->DeleteFile(string("t.tk.key")))
        return false;
    for (const std::string& statement : script) {
        for (const char* name : {"t", "u"}) {
            std::string text = statement;
            const size_t at = text.find('@');
            if (at == std::string::npos && name[0] == 'u')
                break;
            if (at != std::string::npos)
                text.replace(at, 1, name);
            TovikStatus status;
            if (text.compare(0, 6, "SELECT") == 0)
                std::unique_ptr<TovikTempTable>(TovikSQLQuery(string(text.c_str()), db, &status));
            else
                TovikSQLExecute(string(text.c_str()), db, &status);
            if (status.State() != kTEStateSuccess && status.State() != kTEStateNoData)
                return false;
        }
    }
    return true;
}

// Twins queried through t's index (and its cache, where it serves) and
// through u's rows agree; what differs, as text.
std::string TwinsDiffer(TovikDatabase& db)
{
    std::string differences;
    for (const char* condition : {"k = 5", "k = 6", "k = 3", "k = -7", "k = 4", "k = 5000", "k = 6100",
                                  "k >= 6000 AND k < 6010", "k = 10499"}) {
        std::string rows[2];
        for (int twin = 0; twin < 2; ++twin) {
            TovikStatus status;
            const std::string query = std::string("SELECT _rowid, k, v FROM ") + (twin ? "u" : "t") + " WHERE " +
                                      condition;
            std::unique_ptr<TovikTempTable> result(TovikSQLQuery(string(query.c_str()), db, &status));
            rows[twin] = result ? RowsText(*result) : "none: " + StatusText(status);
        }
        if (rows[0] != rows[1])
            differences += std::string(condition) + ": " + rows[0] + " against " + rows[1] + "; ";
    }
    return differences;
}

// A program killed at changes spread over the script (the cache made,
// stamped and made anew among them) leaves a database whose indexed table
// agrees with its twin: a cache is right or unused.
TEST(KeyCacheKills, AKillAtAnyChangeLeavesTheCacheRightOrUnused)
{
    ScratchFolder scratch(MemoryBackedFolder());
    const std::string base = scratch / "base";
    {
        SQLDatabase sql;
        FillTwins(sql, 4000);
        TovikFileStamp stamp;
        if (!sql.db->FileAccess()->FileStamp(string("t.tk.idx"), &stamp))
            GTEST_SKIP() << "this file system keeps no birth times: no key caches";
        sql.db.reset();
        ASSERT_TRUE(CopyDatabasePlace(kDatabasePlaces[0], sql.Folder() + "/db", base));
    }
    // Once through: how many changes the files receive.
    long changes = 0;
    {
        const std::string path = scratch / "whole";
        ASSERT_TRUE(CopyDatabasePlace(kDatabasePlaces[0], base, path));
        std::unique_ptr<TovikDatabase> db = OpenAt(path);
        StartSeamCounter();
        ASSERT_TRUE(RunCacheScript(*db));
        // A killed run ends with the script, never closing the database:
        // the changes closing makes are no points to kill at.
        changes = SeamChangesSeen();
        db.reset();
        StopSeamCounter();
        db = OpenAt(path);
        EXPECT_EQ("", TwinsDiffer(*db));
        EXPECT_TRUE(db->FileAccess()->ContainsFile(string("t.tk.key")));
    }
    // Every change where the machine is fast enough, else an evenly spread
    // sample; at least sixteen.
    CoverWithinBudget("kill points", EvenlySpreadOrder(1, changes), 8, 16, [&](long killAt) {
        SCOPED_TRACE("killed at change " + std::to_string(killAt) + " of " + std::to_string(changes));
        const std::string path = scratch / "run";
        EXPECT_TRUE(CopyDatabasePlace(kDatabasePlaces[0], base, path));
        const pid_t child = fork();
        EXPECT_NE(-1, child);
        if (child == 0) {
            std::unique_ptr<TovikDatabase> db = OpenAt(path);
            StartSeamCounter(killAt, SeamEnd::Kill);
            _exit(RunCacheScript(*db) ? 0 : 3);
        }
        int code = -1;
        EXPECT_EQ(child, waitpid(child, &code, 0));
        EXPECT_TRUE(WIFSIGNALED(code) && WTERMSIG(code) == SIGKILL) << "killed, not ended by itself";
        {
            std::unique_ptr<TovikDatabase> db = OpenAt(path);
            EXPECT_NE(nullptr, db->Schema());
            if (db->Schema())
                EXPECT_EQ("", TwinsDiffer(*db));
        }
        RemoveTestPath(path);
        return !HasFailure();
    });
}

}  // namespace

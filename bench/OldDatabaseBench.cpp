// Times the older built-in database against SQLite on the same machine in
// one run, with equal durability (SQLite with its defaults: a rollback
// journal and every commit synced; ours with its journal, synced at every
// commit). Each line is the best of several rounds, the two sides taking
// turns, with the ratio ours / SQLite. Both sides' results are compared
// before a ratio is printed: the rows a query gave (their values, texts
// byte for byte, and their order under ORDER BY), and what an insert left
// in its table.
//
// Through the runtime's SQL layer, as an application uses the engine
// (Database.InsertRecord, SQLSelect; SQLite with prepared statements):
// 10,000 inserts in one transaction, a filtered SELECT over 100,000 rows,
// ORDER BY of 100,000 rows, a join of 1,000 rows with 1,000, GROUP BY over
// 100,000 rows. Then the storage alone: 100,000 rows inserted in a shuffled
// order in one transaction, 10,000 lookups by key and a scan.
//   build/bench/olddb_bench [folder [rows [filter]]]
// A filter runs only the lines whose names hold it (the tables are filled
// all the same).
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BestOfRounds.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Common/database/olddb/StreamCursor.h"
#include "Common/database/olddb/TableAccess.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

extern "C" {
RuntimeObject* newZEFADatabase(RuntimeObject* folderItem);
RuntimeObject* FolderItemFromPath(const char* text);
void setDatabaseRecordColumn(RuntimeObject* record, stringStorage* name, stringStorage* value);
void setDatabaseRecordIntegerColumn(RuntimeObject* record, stringStorage* name, int32_t value);
void setDatabaseRecordDoubleColumn(RuntimeObject* record, stringStorage* name, double value);
}

namespace {

int kRows = 100000;
std::string gFilter;
const int kInserts = 10000;
const int kJoinRows = 1000;
const int kLookups = 10000;
const int kRounds = 5;
std::string gFolder = "/tmp";

void Fail(const char* what)
{
    fprintf(stderr, "%s\n", what);
    exit(1);
}

std::string Name(int key)
{
    // Not in key order, so that ORDER BY name has work to do.
    char text[32];
    snprintf(text, sizeof(text), "name-%07d", (int)((key * 7919L) % 1000003));
    return text;
}

// ---------------------------------------------------------------------------
// Ours: a Database of the older engine, driven as an application drives it.

stringStorage* Text(const std::string& text)
{
    return string(text.c_str()).ExtractStringStorage();
}

DatabaseObject* OurDatabase(const std::string& path)
{
    unlink(path.c_str());
    unlink((path + "-journal").c_str());
    RuntimeObject* item = FolderItemFromPath(path.c_str());
    RuntimeObject* database = newZEFADatabase(item);
    RuntimeUnlockObject(item);
    if (!database) Fail("cannot make our database");
    return reinterpret_cast<DatabaseObject*>(database);
}

void OurExecute(DatabaseObject* db, const std::string& sql)
{
    stringStorage* text = Text(sql);
    databaseSQLExecute(db, text);
    stringStorage::RemoveReference(text);
    if (databaseErrorCodeGetter(db, 0)) Fail(("ours: " + sql).c_str());
}

void OurInsert(DatabaseObject* db, stringStorage* table, int id, int group, int aid)
{
    // The column names are made once, as compiled code hands over the
    // literals of its image; the row's text is new for every row.
    static stringStorage* const names[] = {Text("id"), Text("name"), Text("grp"), Text("v")};
    RuntimeObject* record = CreateInstance(DatabaseRecordClass());
    setDatabaseRecordIntegerColumn(record, names[0], id);
    stringStorage* name = Text(Name(id));
    setDatabaseRecordColumn(record, names[1], name);
    setDatabaseRecordIntegerColumn(record, names[2], aid >= 0 ? aid : group);
    setDatabaseRecordDoubleColumn(record, names[3], (id % 1000) + 0.5);
    databaseInsertRecord(db, table, record);
    stringStorage::RemoveReference(name);
    RuntimeUnlockObject(record);
}

// A checksum of a result's rows: each row's values hashed in order, the
// rows' hashes summed (rows in any order give the same) or, for a result
// in a stated order, chained (another order gives another checksum).
struct Checksum {
    bool ordered;
    unsigned long total = 0, row = 2166136261u;
    explicit Checksum(bool inOrder) : ordered(inOrder) {}
    void Value(unsigned long v) { row = (row ^ v) * 16777619u; }
    void Text(const void* bytes, long length)
    {
        for (long i = 0; i < length; ++i) Value(static_cast<const unsigned char*>(bytes)[i]);
        Value((unsigned long)length);
    }
    void EndRow()
    {
        total = ordered ? total * 1000003u + row : total + row;
        row = 2166136261u;
    }
    long Result() const { return (long)total; }
};

bool InOrder(const std::string& sql)
{
    return sql.find("ORDER BY") != std::string::npos;
}

// Reads every row of the statement's result; a checksum of its values.
long OurQuery(DatabaseObject* db, const std::string& sql)
{
    stringStorage* text = Text(sql);
    RuntimeObject* result = databaseSQLSelect(db, text);
    stringStorage::RemoveReference(text);
    if (!result) Fail(("ours: " + sql).c_str());
    DatabaseCursorObject* cursor = reinterpret_cast<DatabaseCursorObject*>(result);
    Checksum sum(InOrder(sql));
    const int32_t columns = cursorFieldCount(cursor, 0);
    for (; !cursorEOFGetter(cursor, 0); cursorMoveNext(cursor)) {
        for (int32_t i = 0; i < columns; ++i) {
            const void* data = nullptr;
            uint8_t type = 0;
            int32_t length = 0;
            cursor->cursorTable->valueOp(cursor->dbCursor, i, &data, &type, &length);
            if (type == 3) sum.Value((unsigned long)*static_cast<const int32_t*>(data));
            if (type == 7) sum.Value((unsigned long)(long)*static_cast<const double*>(data));
            if (type == 5) sum.Text(data, length);
            if (cursor->cursorTable->releaseValueOp) cursor->cursorTable->releaseValueOp(cursor->dbCursor);
        }
        sum.EndRow();
    }
    RuntimeUnlockObject(result);
    return sum.Result();
}

const char* kOurTable = "CREATE TABLE %s (id integer NOT NULL, name varchar(20), grp integer, v double, PRIMARY KEY (id))";

std::string Create(const char* table, const char* form)
{
    char sql[256];
    snprintf(sql, sizeof sql, form, table);
    return sql;
}

// ---------------------------------------------------------------------------
// SQLite, in its best ordinary setup: prepared statements, bound values.

void Check(int status, sqlite3* db)
{
    if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW) {
        fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        exit(1);
    }
}

sqlite3* LiteDatabase(const std::string& path)
{
    unlink(path.c_str());
    unlink((path + "-journal").c_str());
    sqlite3* db;
    Check(sqlite3_open(path.c_str(), &db), db);
    return db;
}

const char* kLiteTable = "CREATE TABLE %s (id INTEGER PRIMARY KEY, name TEXT, grp INTEGER, v REAL)";

void LiteInsertAll(sqlite3* db, const char* table, int count, const std::function<int(int)>& group)
{
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert;
    const std::string sql = std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, ?)";
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), db);
    for (int id = 1; id <= count; ++id) {
        const std::string name = Name(id);
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_text(insert, 2, name.data(), (int)name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, group(id));
        sqlite3_bind_double(insert, 4, (id % 1000) + 0.5);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

long LiteQuery(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), db);
    Checksum sum(InOrder(sql));
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER: sum.Value((unsigned long)sqlite3_column_int(statement, i)); break;
            case SQLITE_FLOAT: sum.Value((unsigned long)(long)sqlite3_column_double(statement, i)); break;
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(statement, i);
                sum.Text(text, sqlite3_column_bytes(statement, i));
                break;
            }
            default: break;
            }
        }
        sum.EndRow();
    }
    sqlite3_finalize(statement);
    return sum.Result();
}

// ---------------------------------------------------------------------------

void Print(const char* what, double ours, double lite)
{
    printf("%-40s %10.3f %10.3f %8.2f\n", what, ours, lite, ours / lite);
    fflush(stdout);
}

// `check(side)`, when given, runs after each timing and gives the
// checksum that the two sides must agree on instead of the timed work's.
void Best(const char* what, const std::function<void(int)>& prepare, const std::function<long()>& ours,
          const std::function<long()>& lite, const std::function<long(int)>& check = {})
{
    if (gFilter.size() && std::string(what).find(gFilter) == std::string::npos) return;
    long oursSum = 0, liteSum = 0;
    double oursBest = 1e9, liteBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (turn + round) % 2;
            prepare(side);
            const double start = Now();
            long sum = side == 0 ? ours() : lite();
            const double t = Now() - start;
            if (check) sum = check(side);
            if (round > 0 && sum != (side == 0 ? oursSum : liteSum)) {
                fprintf(stderr, "%s: %s gave another result in round %d\n", what, side == 0 ? "ours" : "SQLite",
                        round + 1);
                exit(1);
            }
            (side == 0 ? oursSum : liteSum) = sum;
            double& best = side == 0 ? oursBest : liteBest;
            if (t < best) best = t;
        }
    }
    if (oursSum != liteSum) {
        fprintf(stderr, "%s: results differ (%ld against %ld)\n", what, oursSum, liteSum);
        exit(1);
    }
    Print(what, oursBest, liteBest);
}

void SQLLines()
{
    const std::string oursPath = gFolder + "/olddb_bench_sql.db", litePath = gFolder + "/olddb_bench_sql.sqlite";
    // The tables the queries read, made once on each side.
    DatabaseObject* ours = OurDatabase(oursPath);
    sqlite3* lite = LiteDatabase(litePath);
    auto group = [](int id) { return id % 100; };
    auto parent = [](int id) { return 1 + (int)((id * 613L) % kJoinRows); };
    for (const char* table : {"big", "a", "b"}) {
        OurExecute(ours, Create(table, kOurTable));
        Check(sqlite3_exec(lite, Create(table, kLiteTable).c_str(), nullptr, nullptr, nullptr), lite);
    }
    stringStorage* big = Text("big");
    stringStorage* a = Text("a");
    stringStorage* b = Text("b");
    for (int id = 1; id <= kRows; ++id) OurInsert(ours, big, id, group(id), -1);
    for (int id = 1; id <= kJoinRows; ++id) {
        OurInsert(ours, a, id, 0, -1);
        OurInsert(ours, b, id, 0, parent(id));
    }
    databaseCommit(ours);
    LiteInsertAll(lite, "big", kRows, group);
    LiteInsertAll(lite, "a", kJoinRows, [](int) { return 0; });
    LiteInsertAll(lite, "b", kJoinRows, parent);

    // Inserts into a new table each round.
    int round = 0;
    std::string table;
    Best(
        "insert 10,000 rows in one transaction",
        [&](int side) {
            table = "ins" + std::to_string(round++);
            if (side == 0) {
                OurExecute(ours, Create(table.c_str(), kOurTable));
                databaseCommit(ours);
            } else {
                Check(sqlite3_exec(lite, Create(table.c_str(), kLiteTable).c_str(), nullptr, nullptr, nullptr), lite);
            }
        },
        [&] {
            stringStorage* name = Text(table);
            for (int id = 1; id <= kInserts; ++id) OurInsert(ours, name, id, group(id), -1);
            databaseCommit(ours);
            stringStorage::RemoveReference(name);
            return (long)kInserts;
        },
        [&] {
            LiteInsertAll(lite, table.c_str(), kInserts, group);
            return (long)kInserts;
        },
        [&](int side) {
            // What the table holds, read back untimed.
            const std::string sql = "SELECT id, name, grp, v FROM " + table;
            return side == 0 ? OurQuery(ours, sql) : LiteQuery(lite, sql);
        });

    const struct {
        const char* what;
        const char* sql;
    } queries[] = {
        {"filtered SELECT over 100,000 rows", "SELECT id, name FROM big WHERE grp = 7 AND v > 500"},
        {"ORDER BY of 100,000 rows", "SELECT id, name FROM big ORDER BY name"},
        {"join of 1,000 rows with 1,000", "SELECT b.id, a.name FROM b, a WHERE a.id = b.grp"},
        {"GROUP BY over 100,000 rows", "SELECT grp, COUNT(*), SUM(v) FROM big GROUP BY grp"},
    };
    for (const auto& q : queries) {
        Best(
            q.what, [](int) {}, [&] { return OurQuery(ours, q.sql); }, [&] { return LiteQuery(lite, q.sql); });
    }
    stringStorage::RemoveReference(big);
    stringStorage::RemoveReference(a);
    stringStorage::RemoveReference(b);
    RuntimeUnlockObject(&ours->header);
    delete getDBShutdownContext();
    sqlite3_close(lite);
    unlink(oursPath.c_str());
    unlink(litePath.c_str());
}

// ---------------------------------------------------------------------------
// The storage alone: rows of {1: integer key, 2: text}.

const uint8_t kKeyColumns[] = {1};

struct Row {
    int32_t key;
    int32_t pad;
    string text;
};
const tuple kTuples[] = {{1, kColumnInteger, (uint16_t)offsetof(Row, key)},
                         {2, kColumnText, (uint16_t)offsetof(Row, text)}};

// Every row of the table "bench", walked by a table cursor: its key, and its
// text whole (in key order, for comparing what two tables hold) or only its
// length (as the scan reads it), into a checksum.
long OurTableRows(qzdbDatabase* database, bool wholeTexts)
{
    Checksum sum(wholeTexts);
    qzdbCursor* cursor = getTableCursor(database, string("bench"), nullptr, kKeyColumns, 1);
    while (tableCursorNextRow(cursor)) {
        const void* value;
        int type;
        long length;
        tableCursorColumnValue(cursor, 1, &value, &type, &length);
        int32_t key;
        memcpy(&key, value, 4);
        sum.Value((unsigned long)key);
        tableCursorColumnValue(cursor, 2, &value, &type, &length);
        if (wholeTexts)
            sum.Text(value, length);
        else
            sum.Value((unsigned long)length);
        releaseTableCursorColumnValue(cursor);
        sum.EndRow();
    }
    delete cursor;
    return sum.Result();
}

void StorageLines()
{
    std::vector<int> order(kRows);
    for (int i = 0; i < kRows; ++i) order[i] = i * 3 + 1;
    std::mt19937 random(20240601);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<int> probes(kLookups);
    for (int& p : probes) p = order[random() % kRows];

    const std::string oursPath = gFolder + "/olddb_bench.db", litePath = gFolder + "/olddb_bench.sqlite";
    qzdbDatabase* ours = nullptr;
    sqlite3* lite = nullptr;
    auto fresh = [&](int side) {
        delete ours;
        ours = nullptr;
        if (lite) sqlite3_close(lite);
        lite = nullptr;
        if (side == 0) {
            unlink(oursPath.c_str());
            ours = createDatabase(oursPath.c_str());
            ours->createTable(string("bench"));
            ours->commitTransaction();
        } else {
            lite = LiteDatabase(litePath);
            Check(sqlite3_exec(lite, "CREATE TABLE bench (k INTEGER PRIMARY KEY, v TEXT)", nullptr, nullptr, nullptr),
                  lite);
        }
    };
    auto oursInsert = [&] {
        qzdbEngineError error = {0, string()};
        for (int key : order) {
            Row row;
            row.key = key;
            const std::string text = Name(key);
            row.text.ConstructFromBuffer(text.data(), (long)text.size());
            uint8_t* record;
            long length;
            BuildDatabaseRecord(&row, kTuples, 2, &record, &length);
            if (!lowAddTableRecord(&error, ours, string("bench"), record, length, kKeyColumns, 1, true))
                Fail("ours: insert failed");
            DisposeDatabaseRecord(record);
        }
        if (!ours->commitTransaction()) Fail("ours: commit failed");
        return (long)kRows;
    };
    auto liteInsert = [&] {
        Check(sqlite3_exec(lite, "BEGIN", nullptr, nullptr, nullptr), lite);
        sqlite3_stmt* insert;
        Check(sqlite3_prepare_v2(lite, "INSERT INTO bench VALUES (?, ?)", -1, &insert, nullptr), lite);
        for (int key : order) {
            const std::string text = Name(key);
            sqlite3_bind_int(insert, 1, key);
            sqlite3_bind_text(insert, 2, text.data(), (int)text.size(), SQLITE_TRANSIENT);
            Check(sqlite3_step(insert), lite);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr), lite);
        return (long)kRows;
    };
    // What a table holds, in key order: every key and text.
    auto oursContent = [&] { return OurTableRows(ours, true); };
    auto liteContent = [](sqlite3* db) { return LiteQuery(db, "SELECT k, v FROM bench ORDER BY k"); };
    Best("storage: insert 100,000 rows shuffled", fresh, oursInsert, liteInsert,
         [&](int side) { return side == 0 ? oursContent() : liteContent(lite); });

    // Both sides filled once more for the reads.
    fresh(0);
    oursInsert();
    sqlite3* keep = nullptr;
    {
        qzdbDatabase* filled = ours;
        ours = nullptr;
        fresh(1);
        liteInsert();
        keep = lite;
        lite = nullptr;
        ours = filled;
    }
    if (oursContent() != liteContent(keep)) Fail("storage: the two sides' tables differ");
    auto oursLookups = [&] {
        struct Found {
            int32_t key;
            int32_t pad;
            string text;
            long* sum;
        };
        long sum = 0;
        Found found = {0, 0, string(), &sum};
        for (int key : probes) {
            Row probe;
            probe.key = key;
            uint8_t* keyBytes;
            long keyLength;
            BuildRecordKey(&probe, kTuples, 1, 1, kKeyColumns, &keyBytes, &keyLength);
            iterateTableRecordsByKey(ours, string("bench"), keyBytes, keyLength, &found, kTuples, 2,
                                     [](void* area, const tuple*, long) {
                                         Found* f = (Found*)area;
                                         *f->sum += f->key + f->text.Length();
                                     },
                                     kKeyColumns, 1);
            DisposeRecordKey(keyBytes);
        }
        return sum;
    };
    auto liteLookups = [&] {
        long sum = 0;
        sqlite3_stmt* lookup;
        Check(sqlite3_prepare_v2(keep, "SELECT k, v FROM bench WHERE k = ?", -1, &lookup, nullptr), keep);
        for (int key : probes) {
            sqlite3_bind_int(lookup, 1, key);
            while (sqlite3_step(lookup) == SQLITE_ROW)
                sum += sqlite3_column_int(lookup, 0) + sqlite3_column_bytes(lookup, 1);
            sqlite3_reset(lookup);
        }
        sqlite3_finalize(lookup);
        return sum;
    };
    Best("storage: 10,000 lookups by key", [](int) {}, oursLookups, liteLookups);
    auto oursScan = [&] { return OurTableRows(ours, false); };
    Best("storage: scan 100,000 rows", [](int) {}, oursScan, [&] { return LiteQuery(keep, "SELECT k, length(v) FROM bench"); });
    delete ours;
    sqlite3_close(keep);
    unlink(oursPath.c_str());
    unlink(litePath.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) gFolder = argv[1];
    if (argc > 2) kRows = atoi(argv[2]);
    if (argc > 3) gFilter = argv[3];
    printf("SQLite %s; best of %d rounds each, the sides taking turns\n", sqlite3_libversion(), kRounds);
    printf("%-40s %10s %10s %8s\n", "", "ours (s)", "SQLite (s)", "ratio");
    SQLLines();
    StorageLines();
    return 0;
}

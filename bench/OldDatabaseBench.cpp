// Times the older built-in database against SQLite on the same machine in
// one run: 100,000 rows with an integer key inserted in one transaction (in
// a shuffled order, committed to the disk), 10,000 lookups by key, and a
// scan of every row. Prints each time and the ratio (ours / SQLite).
//   build/bench/olddb_bench [folder [rows]]
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Common/database/olddb/StreamCursor.h"
#include "Common/database/olddb/TableAccess.h"

namespace {

int kRows = 100000;
const int kLookups = 10000;
const uint8_t kKeyColumns[] = {1};

double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

std::string ValueText(int key)
{
    char text[32];
    snprintf(text, sizeof(text), "name-%07d", key);
    return text;
}

struct Times {
    double insert, lookup, scan;
    long checksum;
};

// One row in value-area form: {1: integer key, 2: text}.
struct Row {
    int32_t key;
    int32_t pad;
    string text;
};
const tuple kTuples[] = {{1, kColumnInteger, (uint16_t)offsetof(Row, key)},
                         {2, kColumnText, (uint16_t)offsetof(Row, text)}};

Times RunOurs(const std::string& path, const std::vector<int>& order, const std::vector<int>& probes)
{
    Times t = {0, 0, 0, 0};
    unlink(path.c_str());
    qzdbDatabase* database = createDatabase(path.c_str());
    database->createTable(string("bench"));
    database->commitTransaction();

    double start = Now();
    qzdbEngineError error = {0, string()};
    for (int key : order) {
        Row row;
        row.key = key;
        std::string text = ValueText(key);
        row.text.ConstructFromBuffer(text.data(), (long)text.size());
        uint8_t* record;
        long length;
        BuildDatabaseRecord(&row, kTuples, 2, &record, &length);
        if (!lowAddTableRecord(&error, database, string("bench"), record, length, kKeyColumns, 1, true)) {
            fprintf(stderr, "insert %d failed\n", key);
            exit(1);
        }
        DisposeDatabaseRecord(record);
    }
    if (!database->commitTransaction()) {
        fprintf(stderr, "commit failed\n");
        exit(1);
    }
    t.insert = Now() - start;

    start = Now();
    struct Found {
        int32_t key;
        int32_t pad;
        string text;
        long* checksum;
    } found = {0, 0, string(), &t.checksum};
    for (int key : probes) {
        Row probe;
        probe.key = key;
        uint8_t* keyBytes;
        long keyLength;
        BuildRecordKey(&probe, kTuples, 1, 1, kKeyColumns, &keyBytes, &keyLength);
        iterateTableRecordsByKey(database, string("bench"), keyBytes, keyLength, &found, kTuples, 2,
                                 [](void* area, const tuple*, long) {
                                     Found* f = (Found*)area;
                                     *f->checksum += f->key + f->text.Length();
                                 },
                                 kKeyColumns, 1);
        DisposeRecordKey(keyBytes);
    }
    t.lookup = Now() - start;

    start = Now();
    qzdbCursor* cursor = getTableCursor(database, string("bench"), nullptr, kKeyColumns, 1);
    long rows = 0;
    while (tableCursorNextRow(cursor)) {
        const void* value;
        int type;
        long length;
        tableCursorColumnValue(cursor, 1, &value, &type, &length);
        int32_t key;
        memcpy(&key, value, 4);
        tableCursorColumnValue(cursor, 2, &value, &type, &length);
        t.checksum += key + length;
        releaseTableCursorColumnValue(cursor);
        ++rows;
    }
    delete cursor;
    t.scan = Now() - start;
    if (rows != kRows) {
        fprintf(stderr, "scan found %ld rows\n", rows);
        exit(1);
    }
    delete database;
    unlink(path.c_str());
    return t;
}

void Check(int status, sqlite3* db)
{
    if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW) {
        fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        exit(1);
    }
}

Times RunSQLite(const std::string& path, const std::vector<int>& order, const std::vector<int>& probes)
{
    Times t = {0, 0, 0, 0};
    unlink(path.c_str());
    sqlite3* db;
    Check(sqlite3_open(path.c_str(), &db), db);
    Check(sqlite3_exec(db, "CREATE TABLE bench (k INTEGER PRIMARY KEY, v TEXT)", nullptr, nullptr, nullptr), db);

    double start = Now();
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert;
    Check(sqlite3_prepare_v2(db, "INSERT INTO bench VALUES (?, ?)", -1, &insert, nullptr), db);
    for (int key : order) {
        std::string text = ValueText(key);
        sqlite3_bind_int(insert, 1, key);
        sqlite3_bind_text(insert, 2, text.data(), (int)text.size(), SQLITE_TRANSIENT);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    t.insert = Now() - start;

    start = Now();
    sqlite3_stmt* lookup;
    Check(sqlite3_prepare_v2(db, "SELECT k, v FROM bench WHERE k = ?", -1, &lookup, nullptr), db);
    for (int key : probes) {
        sqlite3_bind_int(lookup, 1, key);
        while (sqlite3_step(lookup) == SQLITE_ROW)
            t.checksum += sqlite3_column_int(lookup, 0) + sqlite3_column_bytes(lookup, 1);
        sqlite3_reset(lookup);
    }
    sqlite3_finalize(lookup);
    t.lookup = Now() - start;

    start = Now();
    sqlite3_stmt* scan;
    Check(sqlite3_prepare_v2(db, "SELECT k, v FROM bench", -1, &scan, nullptr), db);
    while (sqlite3_step(scan) == SQLITE_ROW) t.checksum += sqlite3_column_int(scan, 0) + sqlite3_column_bytes(scan, 1);
    sqlite3_finalize(scan);
    t.scan = Now() - start;
    sqlite3_close(db);
    unlink(path.c_str());
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : "/tmp";
    if (argc > 2) kRows = atoi(argv[2]);
    std::vector<int> order(kRows);
    for (int i = 0; i < kRows; ++i) order[i] = i * 3 + 1;
    std::mt19937 random(20240601);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<int> probes(kLookups);
    for (int& p : probes) p = order[random() % kRows];

    Times ours = RunOurs(folder + "/olddb_bench.db", order, probes);
    Times lite = RunSQLite(folder + "/olddb_bench.sqlite", order, probes);
    if (ours.checksum != lite.checksum) {
        fprintf(stderr, "results differ: %ld against %ld\n", ours.checksum, lite.checksum);
        return 1;
    }
    printf("SQLite %s, %d rows, %d lookups\n", sqlite3_libversion(), kRows, kLookups);
    printf("%-34s %10s %10s %8s\n", "", "ours (s)", "SQLite (s)", "ratio");
    printf("%-34s %10.3f %10.3f %8.2f\n", "insert in one transaction", ours.insert, lite.insert, ours.insert / lite.insert);
    printf("%-34s %10.3f %10.3f %8.2f\n", "look up by key", ours.lookup, lite.lookup, ours.lookup / lite.lookup);
    printf("%-34s %10.3f %10.3f %8.2f\n", "scan every row", ours.scan, lite.scan, ours.scan / lite.scan);
    return 0;
}

// The runtime's SQL layer over the older built-in database compared with
// SQLite on generated tables and statements, for what both dialects share:
// comparisons with constants and of two columns of a row (a number column
// with a text column too, whose texts are numbers or words, either side),
// LIKE (case-sensitive in both), IS NULL, UPPER and LOWER, joins on key
// columns with conditions on either table (ORed across both too), COUNT(*)
// over such joins, ORDER BY and GROUP BY (over numbers, dates and booleans,
// groups in the order of their keys), COUNT, SUM, MIN, MAX, AVG (over
// columns holding NULL, over texts, and over no rows at all), UPDATE and
// DELETE with conditions of
// every kind, NULL written as a value of INSERT and SET. SQLite sorts text
// through the same collation map, registered as a collation; MIN and MAX of
// texts compare bytes in both.
//
// Each seed is a workload; CI runs a few, more run by hand:
//   QZ_OLDDB_DIFF_SEEDS=1-500 build/tests/olddb_diff_tests
#include "tests/Common/database/FakeEngine.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Universal/CollationMap.h"

#include "support/ProgramRun.h"
#include "support/SeedRange.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <random>

extern "C" {
RuntimeObject* newZEFADatabase(RuntimeObject* folderItem);
RuntimeObject* FolderItemFromPath(const char* text);
}

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

int LexoCollation(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (int i = 0; i < lengthA && i < lengthB; ++i)
        if (macLexoMap[x[i]] != macLexoMap[y[i]]) return macLexoMap[x[i]] < macLexoMap[y[i]] ? -1 : 1;
    return lengthA == lengthB ? 0 : lengthA < lengthB ? -1 : 1;
}

std::string Number(double v)
{
    char text[64];
    if (v == floor(v) && fabs(v) < 1e15)
        snprintf(text, sizeof text, "%.0f", v);
    else
        snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Cells equal as texts, or as numbers within rounding.
bool SameCell(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    char* endA;
    char* endB;
    const double x = strtod(a.c_str(), &endA), y = strtod(b.c_str(), &endB);
    if (a.empty() || b.empty() || *endA || *endB) return false;
    return fabs(x - y) <= 1e-9 * std::max(1.0, fabs(x));
}

bool SameRows(const Rows& a, const Rows& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (size_t j = 0; j < a[i].size(); ++j)
            if (!SameCell(a[i][j], b[i][j])) return false;
    }
    return true;
}

std::string Show(const Rows& rows)
{
    std::string out;
    for (const Row& r : rows) {
        for (size_t j = 0; j < r.size(); ++j) out += (j ? "|" : "") + r[j];
        out += "\n";
    }
    return out;
}

// Ours and SQLite's text of one statement.
struct Pair {
    std::string ours, lite;
};

class Workload {
public:
    Workload(unsigned seed, const std::string& folder) : mRandom(seed)
    {
        Held item(FolderItemFromPath((folder + "/ours.db").c_str()));
        mOurs.object = newZEFADatabase(item.object);
        sqlite3_open((folder + "/lite.db").c_str(), &mLite);
        sqlite3_create_collation(mLite, "LEXO", SQLITE_UTF8, nullptr, LexoCollation);
        LiteExec("PRAGMA case_sensitive_like = ON");
    }
    ~Workload() { sqlite3_close(mLite); }

    void Run(int statements)
    {
        // SQLite keeps a date as its text, written so that it sorts as a
        // date, and a boolean as 0 or 1.
        Both({"CREATE TABLE t (id integer, a integer NOT NULL, b integer NOT NULL, s varchar(8), n integer, "
              "d date, f boolean, PRIMARY KEY (id))",
              "CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER NOT NULL, s TEXT COLLATE LEXO, "
              "n INTEGER, d TEXT, f INTEGER)"});
        Both({"CREATE TABLE u (id integer, tid integer NOT NULL, c integer NOT NULL, PRIMARY KEY (id))",
              "CREATE TABLE u (id INTEGER PRIMARY KEY, tid INTEGER NOT NULL, c INTEGER NOT NULL)"});
        for (int i = 1; i <= 40; ++i) InsertT(i);
        for (int i = 1; i <= 60; ++i)
            Both(Same("INSERT INTO u (id, tid, c) VALUES (" + std::to_string(i) + ", " + std::to_string(Pick(45) + 1) +
                      ", " + std::to_string(Pick(7)) + ")"));
        for (int i = 0; i < statements && !::testing::Test::HasFailure(); ++i) {
            switch (Pick(8)) {
            case 0: CompareSet(Select()); break;
            case 1: CompareSet(Pick(4) ? Join() : CountedSelfJoin()); break;
            case 2: CompareOrdered(Ordered()); break;
            case 3: CompareAggregate(); break;
            case 4: CompareOrdered(Grouped()); break;
            case 5: Change(true); break;
            case 6: Change(false); break;
            default: InsertT(100 + mNextId++); break;
            }
        }
    }

private:
    int Pick(int n) { return (int)(mRandom() % (unsigned)n); }

    static Pair Same(const std::string& text) { return {text, text}; }

    void LiteExec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(mLite, sql.c_str(), nullptr, nullptr, &error)) << sql << ": " << error;
    }

    void Both(const Pair& p)
    {
        databaseSQLExecute(mOurs.db(), S(p.ours.c_str()));
        ASSERT_EQ(0, databaseErrorCodeGetter(mOurs.db(), 0))
            << p.ours << ": " << Take(databaseErrorStringGetter(mOurs.db(), 0));
        LiteExec(p.lite);
    }

    void InsertT(int id)
    {
        // Words, and texts that are numbers, which a number column reads as such.
        static const char* words[] = {"a", "A", "b", "B", "ab", "aB", "Ab", "ba", "abc", "z", "Z", "_x", "",
                                      "3", "10", "-2", "0"};
        const int wordCount = (int)(sizeof words / sizeof words[0]);
        std::string columns = "id, a, b", values = std::to_string(id) + ", " + std::to_string(Pick(6)) + ", " +
                                                   std::to_string(Pick(6));
        // A column left out or written NULL is NULL; '' is a text.
        if (Pick(5)) {
            columns += ", s";
            values += Pick(8) ? std::string(", '") + words[Pick(wordCount)] + "'" : std::string(", NULL");
        }
        if (Pick(4)) {
            columns += ", n";
            values += Pick(8) ? ", " + std::to_string(Pick(9) - 4) : std::string(", null");
        }
        if (Pick(4)) {
            static const char* dates[] = {"2004-03-01", "1999-12-31", "2004-02-29", "2004-10-02", "0987-01-20"};
            columns += ", d";
            values += Pick(8) ? std::string(", '") + dates[Pick(5)] + "'" : std::string(", NULL");
        }
        // A boolean is a word for the one, 1 or 0 for the other.
        std::string ourValues = values, liteValues = values;
        if (Pick(4)) {
            const int flag = Pick(3);
            columns += ", f";
            ourValues += flag == 2 ? ", NULL" : flag ? ", 'true'" : ", false";
            liteValues += flag == 2 ? ", NULL" : flag ? ", 1" : ", 0";
        }
        Both({"INSERT INTO t (" + columns + ") VALUES (" + ourValues + ")",
              "INSERT INTO t (" + columns + ") VALUES (" + liteValues + ")"});
    }

    // One comparison of a column of t (named with `prefix`) with a
    // constant; with `rows`, also one of two columns of the same row.
    Pair Comparison(const std::string& prefix, bool rows)
    {
        static const char* ops[] = {"=", "<", ">", "<=", ">=", "<>"};
        static const char* texts[] = {"a", "B", "ab", "b", "", "Z"};
        static const char* patterns[] = {"a%", "%b", "_b", "%", "A%", "%a%", "ab", "_"};
        const std::string op = ops[Pick(6)];
        int kind = Pick(rows ? 10 : 8);
        // Inside UPPER() and LOWER() a column cannot be qualified.
        if (!prefix.empty() && (kind == 5 || kind == 6)) kind = 0;
        switch (kind) {
        case 0:
        case 1: {
            const char* column[] = {"a", "b", "n", "id"};
            return Same(prefix + column[Pick(4)] + " " + op + " " + std::to_string(Pick(12) - 3));
        }
        case 2: {
            const std::string t = texts[Pick(6)];
            return {prefix + "s " + op + " '" + t + "'", prefix + "s COLLATE BINARY " + op + " '" + t + "'"};
        }
        case 3:
            return Same(prefix + "s " + (Pick(2) ? "LIKE" : "NOT LIKE") + " '" + patterns[Pick(8)] + "'");
        case 4:
            return Same(prefix + (Pick(2) ? "s" : "n") + (Pick(2) ? " IS NULL" : " IS NOT NULL"));
        case 5: {
            const std::string t = Pick(2) ? "AB" : "B";
            return {"upper(" + prefix + "s) " + op + " '" + t + "'",
                    "upper(" + prefix + "s) COLLATE BINARY " + op + " '" + t + "'"};
        }
        case 6:
            return Same("lower(" + prefix + "s) LIKE '" + patterns[Pick(8)] + "'");
        case 7:
            return Same(prefix + "a " + op + " " + std::to_string(Pick(6)));
        case 8:
            return Same(std::string(Pick(2) ? "a " : "b ") + op + (Pick(2) ? " n" : " a"));
        default: {
            // A number column and the text column, either side.
            const std::string number = Pick(2) ? "a" : "n";
            return Same(Pick(2) ? number + " " + op + " s" : "s " + op + " " + number);
        }
        }
    }

    // comparison [(AND | OR) comparison]... grouped to the right, as ours
    // reads it; SQLite gets the parentheses.
    Pair Chain(const std::vector<Pair>& parts, const std::vector<bool>& ands)
    {
        Pair out = parts.back();
        out.lite = "(" + out.lite + ")";
        for (size_t i = parts.size() - 1; i-- > 0;) {
            const char* join = ands[i] ? " AND " : " OR ";
            out.ours = parts[i].ours + join + out.ours;
            out.lite = "(" + parts[i].lite + ")" + join + "(" + out.lite + ")";
        }
        return out;
    }

    Pair Condition(const std::string& prefix, bool rows)
    {
        std::vector<Pair> parts;
        std::vector<bool> ands;
        const int count = 1 + Pick(3);
        for (int i = 0; i < count; ++i) {
            parts.push_back(Comparison(prefix, rows));
            ands.push_back(Pick(2));
        }
        return Chain(parts, ands);
    }

    Pair Select()
    {
        const Pair c = Condition("", true);
        return {"SELECT id, a, s, n FROM t WHERE " + c.ours, "SELECT id, a, s, n FROM t WHERE " + c.lite};
    }

    // A join on u's tid ANDed before conditions on t (two of its columns
    // compared among them) and then on u, or on both (x.a against y.c),
    // which may be ORed among themselves.
    Pair Join()
    {
        std::vector<Pair> parts = {Same(Pick(2) ? "x.id = y.tid" : "y.tid = x.id")};
        std::vector<bool> ands = {true};
        for (int i = Pick(3); i > 0; --i) {
            parts.push_back(Comparison("x.", true));
            ands.push_back(Pick(3) != 0);
        }
        for (int i = Pick(3); i > 0; --i) {
            const std::string left = Pick(3) ? "y.c" : "x.a";
            const std::string op = Pick(2) ? " < " : " >= ";
            const std::string right = Pick(4) ? std::to_string(Pick(7)) : "y.c";
            parts.push_back(Same(left + op + right));
            ands.push_back(Pick(2));
        }
        const Pair where = Chain(parts, ands);
        // Its rows, their count, or their count per value of a column.
        const int items = Pick(4);
        const std::string select = items == 0   ? "SELECT COUNT(*)"
                                   : items == 1 ? "SELECT x.a, COUNT(*)"
                                                : "SELECT x.id, x.a, y.id, y.c";
        const std::string group = items == 1 ? " GROUP BY x.a" : "";
        return {select + " FROM t x, u y WHERE " + where.ours + group,
                select + " FROM t x, u y WHERE " + where.lite + group};
    }

    // t joined with itself, both sides having every column of the same
    // name: its rows counted, or counted per value of a column.
    Pair CountedSelfJoin()
    {
        const Pair c = Condition("x.", false);
        const bool grouped = Pick(2);
        const std::string select = grouped ? "SELECT x.b, COUNT(*)" : "SELECT COUNT(*)";
        const std::string group = grouped ? " GROUP BY x.b" : "";
        return {select + " FROM t x, t z WHERE x.a = z.b AND " + c.ours + group,
                select + " FROM t x, t z WHERE x.a = z.b AND (" + c.lite + ")" + group};
    }

    Pair Ordered()
    {
        const Pair c = Condition("", true);
        // Keys by name or number; rows equal in the keys follow every
        // selected column, ascending, NULL last. NULL keys come in the
        // order the table gave the rows (its key, id), reversed under DESC,
        // whatever follows.
        const char* keys[] = {"a", "s", "n", "2", "3", "b", "d", "f"};
        const char* named[] = {"a", "s", "n", "a", "s", "b", "d", "f"};
        std::string ours, lite;
        const int count = 1 + Pick(2);
        for (int i = 0; i < count; ++i) {
            const int k = Pick(8);
            const std::string key = keys[k];
            const bool descending = Pick(2);
            ours += (i ? ", " : "") + key + (descending ? " DESC" : "");
            lite += std::string(i ? ", " : "") + key + (descending ? " DESC NULLS FIRST" : " NULLS LAST") +
                    ", CASE WHEN " + named[k] + " IS NULL THEN " + (descending ? "-id" : "id") + " END";
        }
        return {"SELECT id, a, s, n FROM t WHERE " + c.ours + " ORDER BY " + ours,
                "SELECT id, a, s, n FROM t WHERE " + c.lite + " ORDER BY " + lite +
                    ", id NULLS LAST, a NULLS LAST, s NULLS LAST, n NULLS LAST"};
    }

    Pair Grouped()
    {
        const Pair c = Condition("", true);
        // One row per key, in the key's order, NULL last.
        static const char* groups[] = {"a", "b", "d", "f"};
        const std::string group = groups[Pick(4)];
        const std::string select = "SELECT " + group + ", COUNT(*), SUM(a), MAX(b), MIN(a), AVG(n), SUM(n), ";
        return {select + "MAX(s) FROM t WHERE " + c.ours + " GROUP BY " + group,
                select + "MAX(s COLLATE BINARY) FROM t WHERE " + c.lite + " GROUP BY " + group + " ORDER BY " +
                    group + " NULLS LAST"};
    }

    void Change(bool update)
    {
        const Pair c = Condition("", true);
        if (update) {
            std::string set;
            switch (Pick(5)) {
            case 0:
            case 1: set = "a = " + std::to_string(Pick(6)); break;
            case 2: set = std::string("s = '") + (Pick(2) ? "ab" : "Z") + "'"; break;
            case 3: set = Pick(2) ? "s = NULL" : "n = NULL, s = ''"; break;
            default: set = "n = " + std::to_string(Pick(9) - 4); break;
            }
            Both({"UPDATE t SET " + set + " WHERE " + c.ours, "UPDATE t SET " + set + " WHERE " + c.lite});
        } else {
            Both({"DELETE FROM t WHERE " + c.ours, "DELETE FROM t WHERE " + c.lite});
        }
        const Rows ours = OurRows("SELECT id, a, b, s, n FROM t");
        const Rows lite = LiteRows("SELECT id, a, b, s, n FROM t ORDER BY id");
        EXPECT_TRUE(SameRows(ours, lite)) << (update ? "UPDATE " : "DELETE ") << c.ours << "\nours:\n"
                                          << Show(ours) << "SQLite:\n"
                                          << Show(lite);
    }

    // Over NOT NULL columns and over n and s, which hold NULL; over no rows
    // at all too (one row of COUNT 0 and NULLs in both).
    void CompareAggregate()
    {
        const Pair c = Condition("", true);
        const std::string select =
            "SELECT COUNT(*), SUM(a), MIN(b), MAX(a), AVG(b), SUM(n), AVG(n), MIN(n), MAX(n), ";
        const Rows ours = OurRows(select + "MIN(s), MAX(s) FROM t WHERE " + c.ours);
        const Rows lite = LiteRows(select + "MIN(s COLLATE BINARY), MAX(s COLLATE BINARY) FROM t WHERE " + c.lite);
        EXPECT_TRUE(SameRows(ours, lite)) << c.ours << "\nours:\n" << Show(ours) << "SQLite:\n" << Show(lite);
    }

    void CompareSet(const Pair& p)
    {
        Rows ours = OurRows(p.ours), lite = LiteRows(p.lite);
        std::sort(ours.begin(), ours.end());
        std::sort(lite.begin(), lite.end());
        EXPECT_TRUE(SameRows(ours, lite)) << p.ours << "\nours:\n" << Show(ours) << "SQLite:\n" << Show(lite);
    }

    void CompareOrdered(const Pair& p)
    {
        const Rows ours = OurRows(p.ours), lite = LiteRows(p.lite);
        EXPECT_TRUE(SameRows(ours, lite)) << p.ours << "\nours:\n" << Show(ours) << "SQLite:\n" << Show(lite);
    }

    Rows OurRows(const std::string& sql)
    {
        Held rs(databaseSQLSelect(mOurs.db(), S(sql.c_str())));
        EXPECT_NE(nullptr, rs.object) << sql << ": " << Take(databaseErrorStringGetter(mOurs.db(), 0));
        Rows out;
        if (!rs.object) return out;
        DatabaseCursorObject* cursor = rs.rs();
        for (; !cursorEOFGetter(cursor, 0); cursorMoveNext(cursor)) {
            Row row;
            for (int32_t i = 0; i < cursorFieldCount(cursor, 0); ++i) {
                const void* data = nullptr;
                uint8_t type = 0;
                int32_t length = 0;
                cursor->cursorTable->valueOp(cursor->dbCursor, i, &data, &type, &length);
                std::string cell = "NULL";
                // The engine hands out its value where it sits in the row, which
                // need not be aligned for the type.
                if (type == 3) {
                    int32_t value;
                    memcpy(&value, data, sizeof value);
                    cell = std::to_string(value);
                }
                if (type == 7) {
                    double value;
                    memcpy(&value, data, sizeof value);
                    cell = Number(value);
                }
                if (type == 5) cell = std::string(static_cast<const char*>(data), length);
                // Dates as SQLite keeps them, booleans as 0 and 1.
                if (type == 8 && length >= 6) {
                    const uint8_t* bytes = static_cast<const uint8_t*>(data);
                    char text[32];
                    snprintf(text, sizeof text, "%04d-%02d-%02d", (int16_t)(bytes[0] << 8 | bytes[1]),
                             (int16_t)(bytes[2] << 8 | bytes[3]), (int16_t)(bytes[4] << 8 | bytes[5]));
                    cell = text;
                }
                if (type == 12 && length >= 1) cell = *static_cast<const uint8_t*>(data) ? "1" : "0";
                if (cursor->cursorTable->releaseValueOp) cursor->cursorTable->releaseValueOp(cursor->dbCursor);
                row.push_back(cell);
            }
            out.push_back(row);
        }
        return out;
    }

    Rows LiteRows(const std::string& sql)
    {
        Rows out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(mLite, sql.c_str(), -1, &statement, nullptr))
            << sql << ": " << sqlite3_errmsg(mLite);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER: row.push_back(std::to_string(sqlite3_column_int64(statement, i))); break;
                case SQLITE_FLOAT: row.push_back(Number(sqlite3_column_double(statement, i))); break;
                case SQLITE_NULL: row.push_back("NULL"); break;
                default:
                    row.push_back(std::string((const char*)sqlite3_column_text(statement, i),
                                              sqlite3_column_bytes(statement, i)));
                }
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }

    std::mt19937 mRandom;
    Held mOurs;
    sqlite3* mLite = nullptr;
    int mNextId = 0;
};

TEST(OldEngineAgainstSQLite, GivesTheSameRowsOnGeneratedWorkloads)
{
    // Unset: the seeds CI runs.
    SeedRange seeds;
    std::string problem;
    ASSERT_TRUE(SeedsFromEnvironment("QZ_OLDDB_DIFF_SEEDS", {1, 3}, &seeds, &problem)) << problem;
    for (unsigned seed = seeds.first; seed >= seeds.first && seed <= seeds.last; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // In memory: the engine syncs at every commit.
        ScratchFolder folder(MemoryBackedFolder());
        {
            Workload workload(seed, folder.path());
            workload.Run(150);
        }
        delete getDBShutdownContext();
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace

// The join over the older built-in database, its inner tables looked up by
// the join equality, against the same joins opening each inner table again
// for every outer row: generated tables with numbers stored as text and as
// numbers, texts apart only in case, NULLs on either side, repeated values
// on the inner side, an empty inner table, and rows changed while a join is
// being read. Rows and their order must be the same.
#include "CursorRows.h"
#include "FakeEngine.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/OldEngine.h"
#include "Common/database/RuntimeSQLCursors.h"

#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <random>

extern "C" {
RuntimeObject* newZEFADatabase(RuntimeObject* folderItem);
RuntimeObject* FolderItemFromPath(const char* text);
}

namespace {

using Rows = std::vector<std::string>;

// Whether one of the engine's open cursors serves rows read once.
bool LookupOpen(DatabaseObject* db)
{
    for (OldCursorHandle* c = static_cast<OldEngineHandle*>(db->dbDatabase)->cursors; c; c = c->nextOpen)
        if (c->joinRows) return true;
    return false;
}

// A database with the same generated tables for the same seed.
class Tables {
public:
    Tables(const std::string& path, unsigned seed) : mRandom(seed)
    {
        Held item(FolderItemFromPath(path.c_str()));
        mDatabase.object = newZEFADatabase(item.object);
        Exec("CREATE TABLE x (id integer, k integer, s varchar(12), d double, PRIMARY KEY (id))");
        Exec("CREATE TABLE y (id integer, k integer, s varchar(12), d double, c integer, dt date, PRIMARY KEY (id))");
        Exec("CREATE TABLE e (id integer, k integer, PRIMARY KEY (id))");
        for (int i = 1; i <= 30; ++i) Insert("x", i, false);
        for (int i = 1; i <= 40; ++i) Insert("y", i, true);
        databaseCommit(db());
    }

    DatabaseObject* db() { return mDatabase.db(); }
    int Pick(int n) { return (int)(mRandom() % (unsigned)n); }

    void Exec(const std::string& sql)
    {
        databaseSQLExecute(db(), S(sql.c_str()));
        ASSERT_EQ(0, databaseErrorCodeGetter(db(), 0)) << sql << ": " << Take(databaseErrorStringGetter(db(), 0));
    }

    void Insert(const std::string& table, int id, bool inner)
    {
        static const char* texts[] = {"1",   "01", "1.0", "1.5", " 1", "a",        "A",         "ab",
                                      "aB",  "",   "2",   "-0",  "0",  "2020-1-2", "2020-01-02"};
        static const char* numbers[] = {"0", "-0", "1", "1.5", "2", "-1"};
        std::string columns = "id", values = std::to_string(id);
        if (Pick(6)) columns += ", k", values += ", " + std::to_string(Pick(5) - 1);
        if (Pick(6)) columns += ", s", values += std::string(", '") + texts[Pick(15)] + "'";
        if (Pick(6)) columns += ", d", values += std::string(", ") + numbers[Pick(6)];
        if (inner) {
            columns += ", c", values += ", " + std::to_string(Pick(5));
            if (Pick(3)) columns += ", dt", values += Pick(2) ? ", '2020-1-2'" : ", '2021-3-4'";
        }
        Exec("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
    }

    // A change of the inner table while a join is read; the error it leaves.
    std::string Change()
    {
        std::string sql;
        switch (Pick(5)) {
        case 0: Insert("y", 100 + mNext++, true); return "insert";
        case 1: sql = "DELETE FROM y WHERE c = " + std::to_string(Pick(5)); break;
        case 2: sql = "UPDATE y SET k = " + std::to_string(Pick(4)) + " WHERE c = " + std::to_string(Pick(5)); break;
        case 3: sql = "UPDATE y SET id = " + std::to_string(5000 + mNext++) + " WHERE id = " + std::to_string(1 + Pick(40)); break;
        default: databaseRollback(db()); return "rollback";
        }
        databaseSQLExecute(db(), S(sql.c_str()));
        return sql + ": " + std::to_string(databaseErrorCodeGetter(db(), 0));
    }

    // The rows of the join; with `changeAfter` >= 0, the inner table
    // changes once that many rows have been read.
    Rows Join(const std::string& sql, int changeAfter = -1, bool* lookedUp = nullptr)
    {
        Held rs(databaseSQLSelect(db(), S(sql.c_str())));
        if (!rs.object) return {"none: " + Take(databaseErrorStringGetter(db(), 0))};
        Rows out;
        for (DatabaseCursorObject* cursor = rs.rs(); !cursorEOFGetter(cursor, 0); cursorMoveNext(cursor)) {
            out.push_back(CursorRowText(cursor));
            if (lookedUp && LookupOpen(db())) *lookedUp = true;
            if ((int)out.size() == changeAfter) out.push_back(Change());
        }
        return out;
    }

private:
    std::mt19937 mRandom;
    Held mDatabase;
    int mNext = 0;
};

// The two ways of serving the inner tables on two databases made alike.
class JoinLookup : public ::testing::Test {
protected:
    void TearDown() override
    {
        gJoinLookupBudget = kJoinLookupBudget;
        delete getDBShutdownContext();
    }

    // The rows of the join without lookups and with them; `lookedUp` says
    // whether a lookup served. The number of rows.
    static size_t Compare(Tables& slow, Tables& fast, const std::string& sql, int changeAfter, bool* lookedUp)
    {
        gJoinLookupBudget = 0;
        const Rows expected = slow.Join(sql, changeAfter);
        gJoinLookupBudget = kJoinLookupBudget;
        const Rows got = fast.Join(sql, changeAfter, lookedUp);
        EXPECT_EQ(expected, got) << sql;
        return got.size();
    }

    // In memory: the engine syncs at every commit.
    ScratchFolder folder{MemoryBackedFolder()};
};

const char* kColumnsX[] = {"x.k", "x.s", "x.d", "x.id"};
const char* kColumnsY[] = {"y.k", "y.s", "y.d", "y.id", "y.dt"};

TEST_F(JoinLookup, GivesTheRowsOfTheJoinOpenedForEveryOuterRow)
{
    int served = 0, tried = 0, made = 0;
    for (unsigned seed = 1; seed <= 6 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Tables slow(folder / ("slow" + std::to_string(seed)), seed), fast(folder / ("fast" + std::to_string(seed)), seed);
        for (const char* a : kColumnsX) {
            for (const char* b : kColumnsY) {
                std::mt19937 r(seed * 131 + (unsigned)made++);
                std::string where = r() % 2 ? std::string(a) + " = " + b : std::string(b) + " = " + a;
                if (r() % 2) where += " AND y.c < " + std::to_string(r() % 5);
                if (r() % 3 == 0) where += " AND x.k >= 0";
                const std::string sql = r() % 4 ? "SELECT x.id, x.s, y.id, y.s, y.d FROM x, y WHERE " + where
                                                : "SELECT y.id, x.id, x.d FROM y, x WHERE " + where;
                bool lookedUp = false;
                // A lookup is seen serving a row: a join without rows shows none.
                if (Compare(slow, fast, sql, -1, &lookedUp) == 0) continue;
                served += lookedUp;
                ++tried;
            }
        }
    }
    // Nearly every one of them that gives rows is served by a lookup: the
    // others open the inner table once and find no second outer row.
    EXPECT_GE(served, tried * 3 / 4);
}

TEST_F(JoinLookup, FallsBackWhereALookupCannotServe)
{
    const char* joins[] = {
        // Other operators, an equality under OR, two outer values, a
        // function: opened for every outer row.
        "SELECT x.id, y.id FROM x, y WHERE x.k < y.k",
        "SELECT x.id, y.id FROM x, y WHERE x.k = y.k OR y.c = 1",
        "SELECT x.id, y.id FROM x, y WHERE x.k = y.k AND x.s = y.s",
        "SELECT x.id, y.id FROM x, y WHERE upper(y.s) = x.s",
        // An empty inner table, and three tables.
        "SELECT x.id, e.id FROM x, e WHERE x.k = e.k",
        "SELECT x.id, y.id, z.id FROM x, y, x z WHERE x.k = y.k AND y.c = z.id",
    };
    Tables slow(folder / "slow.db", 7), fast(folder / "fast.db", 7);
    for (const char* sql : joins) Compare(slow, fast, sql, -1, nullptr);
    // More rows than the budget holds.
    const std::string sql = "SELECT x.id, y.id FROM x, y WHERE x.k = y.k";
    gJoinLookupBudget = 0;
    const Rows expected = slow.Join(sql);
    gJoinLookupBudget = 100;
    bool lookedUp = false;
    EXPECT_EQ(expected, fast.Join(sql, -1, &lookedUp));
    EXPECT_FALSE(lookedUp);
}

TEST_F(JoinLookup, SeesRowsChangedWhileTheJoinIsRead)
{
    const char* joins[] = {"SELECT x.id, y.id, y.k, y.c FROM x, y WHERE x.k = y.k",
                           "SELECT x.id, y.id, y.c FROM x, y WHERE y.id = x.k AND y.c < 4",
                           "SELECT x.id, y.id, y.s FROM x, y WHERE y.s = x.s"};
    // What each change leaves is rolled back before the next join.
    Tables slow(folder / "slow.db", 9), fast(folder / "fast.db", 9);
    for (int round = 0; round < 24 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int after = 2 + fast.Pick(20);
        slow.Pick(20);
        Compare(slow, fast, joins[round % 3], after, nullptr);
        databaseRollback(slow.db());
        databaseRollback(fast.db());
    }
}

}  // namespace

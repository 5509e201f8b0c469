// A power cut at any moment while a program runs a script of changes and
// commits, on a database in a folder and in a volume file, on a disk that
// keeps only what was synced (support/PowerCutDisk.h). After each cut, with
// what waited for the disk lost, kept, kept up to a torn write or scattered,
// the database opens, every table reads, the indexed table and its
// unindexed twin agree, and the content is what the last COMMIT that
// returned left, or the one under way; and the database takes a commit
// again. The moments are covered within a time budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/PowerCutFiles.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikFileAccess.h"

namespace {

// Seconds each place's cuts may take.
const double kBudgetSeconds = 12;

std::unique_ptr<TovikDatabase> OpenOn(PowerCutDisk& disk, bool inVolume)
{
    PowerCutItem place(disk, inVolume ? "db" : "");
    return OpenTestDatabase(new TovikFileAccess(&place, true));
}

bool RunSQL(TovikDatabase& db, const std::string& sql, std::string* failure)
{
    TovikStatus status;
    db.UpdateClock();
    TovikSQLExecute(string(sql.c_str()), db, &status);
    if (status.State() == kTEStateSuccess)
        return true;
    *failure = sql + ": " + StatusText(status);
    return false;
}

// Twin tables t (an index on each column) and u take the same changes,
// round after round: rows added, made longer (their records move),
// rewritten in place and deleted; a table is dropped and made again under
// its name, a column is added, and some changes are rolled back.
std::vector<std::string> Script()
{
    std::vector<std::string> script = {"CREATE TABLE t (k integer, s varchar)", "CREATE INDEX tk ON t (k)",
                                       "CREATE INDEX ts ON t (s)",
                                       "CREATE TABLE u (k integer, s varchar)", "CREATE TABLE w (k integer)",
                                       "COMMIT"};
    for (int round = 1; round <= 4; ++round) {
        const std::string r = std::to_string(round);
        for (const char* table : {"t", "u"}) {
            const std::string name(table);
            for (int j = 0; j < (round == 1 ? 12 : 3); ++j)
                script.push_back("INSERT INTO " + name + " VALUES (" + std::to_string(round * 10 + j) + ", 'r" + r +
                                 "')");
            script.push_back("UPDATE " + name + " SET s = s + ' and longer in round " + r + "' WHERE k < " +
                             std::to_string(round * 10 + 1));
            script.push_back("UPDATE " + name + " SET s = 'x' WHERE k = " + std::to_string(round * 10 - 8));
            script.push_back("DELETE FROM " + name + " WHERE k = " + std::to_string(round * 10 - 9));
        }
        if (round == 4) {
            // Every row rewritten in place: the journal's notes fill sectors.
            script.push_back("UPDATE t SET s = 'in place'");
            script.push_back("UPDATE u SET s = 'in place'");
        }
        if (round == 2) {
            script.push_back("DROP TABLE w");
            script.push_back("CREATE TABLE w (k integer)");
        }
        if (round == 3) {
            script.push_back("COMMIT");
            script.push_back("INSERT INTO t VALUES (99, 'gone')");
            script.push_back("INSERT INTO u VALUES (99, 'gone')");
            script.push_back("ROLLBACK");
            script.push_back("ALTER TABLE w ADD v varchar");
        }
        script.push_back("INSERT INTO w (k) VALUES (" + r + ")");
        script.push_back("COMMIT");
    }
    return script;
}

// What the database holds, as text ("(none)" before its tables exist);
// `twins` whether t, through its index too, agrees with u.
std::string Content(TovikDatabase& db, std::string* problem, bool* twins)
{
    *twins = true;
    if (!FindTable(db, string("t")))
        return "(none)";
    const std::string t = QueryRows(db, "SELECT k, s FROM t ORDER BY k", problem);
    const std::string u = QueryRows(db, "SELECT k, s FROM u ORDER BY k", problem);
    const std::string indexed = QueryRows(db, "SELECT k, s FROM t WHERE k >= 0 ORDER BY k", problem);
    *twins = t == u && t == indexed;
    // A committed index is there as well: its file is all that says so.
    SimpleVector<string> indexes;
    FindTable(db, string("t"))->GetIndexNames(indexes);
    std::vector<std::string> sorted;
    for (unsigned long i = 0; i < indexes.count; ++i)
        sorted.push_back(Str(indexes.items[i]));
    std::sort(sorted.begin(), sorted.end());
    std::string names;
    for (const std::string& name : sorted)
        names += (names.empty() ? "" : ",") + name;
    return "t " + t + " (" + names + ") | w " + QueryRows(db, "SELECT k FROM w ORDER BY k", problem);
}

// The script's run: the disk's history, each COMMIT's first and last
// change, and the content after each COMMIT (states[0]: before the first).
struct Recorded {
    std::vector<PowerCutDisk::Change> history;
    std::vector<size_t> commitStarts, commitEnds;
    std::vector<std::string> states;
};

void Record(bool inVolume, Recorded* run)
{
    PowerCutDisk disk;
    std::unique_ptr<TovikDatabase> db = OpenOn(disk, inVolume);
    ASSERT_NE(nullptr, db->Schema());
    run->states.push_back("(none)");
    for (const std::string& sql : Script()) {
        const size_t before = disk.History().size();
        std::string failure;
        ASSERT_TRUE(RunSQL(*db, sql, &failure)) << failure;
        if (sql != "COMMIT")
            continue;
        run->commitStarts.push_back(before);
        run->commitEnds.push_back(disk.History().size());
        std::string problem;
        bool twins = true;
        run->states.push_back(Content(*db, &problem, &twins));
        ASSERT_EQ("", problem);
        ASSERT_TRUE(twins);
        ASSERT_EQ(run->commitEnds.back(), disk.History().size()) << "reading changes nothing";
    }
    run->history = disk.History();
}

class PowerCut : public ::testing::TestWithParam<DatabasePlace> {};

TEST_P(PowerCut, AfterACutAtAnyMomentTheDatabaseHoldsWhatTheLastCommitLeftOrTheOneUnderWay)
{
    const bool inVolume = GetParam().inVolume;
    Recorded run;
    Record(inVolume, &run);
    ASSERT_FALSE(HasFatalFailure());
    const size_t commits = run.commitEnds.size();
    size_t cuts = 0;
    const CutCoverage coverage = ForEachCutPoint(run.history, PowerCutDisk::Image(), kBudgetSeconds,
                                                 [&](const PowerCutDisk& disk, size_t point) {
        size_t finished = 0;
        while (finished < commits && run.commitEnds[finished] <= point)
            ++finished;
        const bool underWay = finished < commits && run.commitStarts[finished] < point;
        for (const PowerCutDisk::Cut& cut : disk.CutsToTry(point)) {
            SCOPED_TRACE("cut after change " + std::to_string(point) + " of " + std::to_string(run.history.size()) +
                         ", kind " + std::to_string(cut.kind) + " keep " + std::to_string(cut.keep));
            ++cuts;
            PowerCutDisk after(disk.AfterCut(cut));
            std::unique_ptr<TovikDatabase> db = OpenOn(after, inVolume);
            EXPECT_NE(nullptr, db->Schema()) << StatusText(db->OpenStatus());
            if (!db->Schema())
                return false;
            std::string problem;
            bool twins = true;
            const std::string content = Content(*db, &problem, &twins);
            EXPECT_EQ("", problem) << "every table reads";
            EXPECT_TRUE(twins) << "the indexed table and its twin agree";
            const bool known = content == run.states[finished] || (underWay && content == run.states[finished + 1]);
            EXPECT_TRUE(known) << finished << " commits had returned" << (underWay ? ", one was under way" : "")
                               << "; the database holds " << content;
            // It takes a commit again, which holds.
            std::string failure;
            EXPECT_TRUE(RunSQL(*db, "CREATE TABLE later (k integer)", &failure) &&
                        RunSQL(*db, "INSERT INTO later VALUES (7)", &failure) && RunSQL(*db, "COMMIT", &failure))
                << failure;
            db.reset();
            db = OpenOn(after, inVolume);
            EXPECT_EQ("7", QueryRows(*db, "SELECT k FROM later", &problem)) << problem;
            if (::testing::Test::HasFailure())
                return false;
        }
        return true;
    });
    ReportCutCoverage(coverage, cuts);
}

INSTANTIATE_TEST_SUITE_P(Places, PowerCut, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

}  // namespace

namespace {

// A schema put in place from another database's schema data holds through
// a power cut once the replacement is reported done.
TEST(PowerCutSchema, AReplacedSchemaStaysReplacedAfterACut)
{
    string data;
    {
        PowerCutDisk other;
        std::unique_ptr<TovikDatabase> db = OpenOn(other, false);
        std::string failure;
        ASSERT_TRUE(RunSQL(*db, "CREATE TABLE q (a integer)", &failure) && RunSQL(*db, "COMMIT", &failure))
            << failure;
        TovikStatus status;
        data = db->GetSchemaData(&status);
        ASSERT_EQ(kSuccess, StatusText(status));
    }
    PowerCutDisk disk;
    std::unique_ptr<TovikDatabase> db = OpenOn(disk, false);
    std::string failure;
    ASSERT_TRUE(RunSQL(*db, "CREATE TABLE t (k integer)", &failure) && RunSQL(*db, "COMMIT", &failure)) << failure;
    TovikStatus status;
    db->ReplaceSchemaData(data, &status);
    ASSERT_EQ(kSuccess, StatusText(status));
    for (const PowerCutDisk::Cut& cut : disk.CutsToTry(0)) {
        SCOPED_TRACE("cut kind " + std::to_string(cut.kind));
        PowerCutDisk after(disk.AfterCut(cut));
        std::unique_ptr<TovikDatabase> reopened = OpenOn(after, false);
        std::string problem;
        EXPECT_EQ("q", QueryRows(*reopened, "SELECT DISTINCT TableName FROM _schema WHERE TableName <> '_schema'",
                            &problem))
            << problem;
    }
}

}  // namespace

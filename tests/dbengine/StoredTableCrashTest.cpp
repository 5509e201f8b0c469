// A commit killed at each of its writes (an evenly spread sample where the
// machine is too slow for all of them in the time a test has): a child
// process commits a transaction on a copy of a committed table, in a folder
// or in a volume file, and ends at the Nth change to the files; the table
// is then reopened. Rows the transaction did not touch
// are intact, each touched row is as before or after the commit, the
// indexes agree with the rows, and the table takes commits again.
#include "dbengine/storage/TovikTrans.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "dbengine/DatabasePlaces.h"
#include "dbengine/RowMaking.h"
#include "dbengine/SeamCounter.h"
#include "dbengine/storage/TovikStatus.h"
#include "support/ProgramRun.h"
#include "support/TimeBudget.h"

namespace {

const char kLongName[] = "a name long enough that the record has to move to the end";

struct Table {
    Table(const DatabasePlace& place, const std::string& path) : access(OpenDatabasePlace(place, path))
    {
        table.reset(new TovikTrans(access.get(), string("t")));
        const char* names[] = {"Name", "Age"};
        const TovikValue defaults[] = {Text(""), Int(0)};
        for (uint32_t id = 1; id <= 2; ++id) {
            TovikColumnInfo* column = new TovikColumnInfo;
            column->name = string(names[id - 1]);
            column->columnID = id;
            column->defaultValue = defaults[id - 1];
            table->columns.push_back(column);
        }
        table->LoadMetadata();
        table->RepairIndexes();
    }
    void Add(const char* name, long age)
    {
        OwnedRow row{{1, Text(name)}, {2, Int(age)}};
        table->AddRow(row.values, false);
    }
    // Row ID -> "Name/Age", read without and with the indexes.
    std::map<unsigned long, std::string> Rows(bool useIndexes) const
    {
        SimpleVector<unsigned long> ids;
        table->GetRowIDs(ids);
        std::map<unsigned long, std::string> rows;
        for (unsigned long i = 0; i < ids.count; ++i) {
            TovikValue name, age;
            table->GetValue(ids.items[i], 1, name, useIndexes);
            table->GetValue(ids.items[i], 2, age, useIndexes);
            rows[ids.items[i]] = Str(name.GetString()) + "/" + Str(age.GetString());
        }
        return rows;
    }
    std::unique_ptr<TovikFileAccess> access;
    std::unique_ptr<TovikTrans> table;
};

void Transaction(TovikTrans& table)
{
    OwnedRow age{{2, Int(22)}};
    table.UpdateRow(2, age.values, false);
    OwnedRow name{{1, Text(kLongName)}};
    table.UpdateRow(3, name.values, false);
    table.DeleteRow(4);
    OwnedRow g{{1, Text("G")}, {2, Int(7)}}, h{{1, Text("H")}, {2, Int(8)}};
    table.AddRow(g.values, false);
    table.AddRow(h.values, false);
}

class StoredTableCrash : public ::testing::TestWithParam<DatabasePlace> {};

TEST_P(StoredTableCrash, ACommitKilledAtAnyWriteLeavesOldOrNewRows)
{
    const DatabasePlace& place = GetParam();
    // A crash of the program leaves what the system has of the files
    // whatever the disk does; in memory, waiting for the disk costs nothing.
    ScratchFolder scratch(MemoryBackedFolder());
    const std::string base = scratch / "base";
    {
        Table t(place, base);
        const char* names[] = {"A", "B", "C", "D", "E", "F"};
        for (long i = 0; i < 6; ++i) t.Add(names[i], i + 1);
        SimpleVector<unsigned long> columns;
        columns.push_back(2);
        columns.push_back(0);
        ASSERT_TRUE(t.table->AddIndex(string("byAge"), columns));
        TovikStatus status;
        ASSERT_TRUE(t.table->Commit(&status));
    }
    const std::map<unsigned long, std::string> before = {{1, "A/1"}, {2, "B/2"}, {3, "C/3"},
                                                         {4, "D/4"}, {5, "E/5"}, {6, "F/6"}};
    const std::map<unsigned long, std::string> after = {{1, "A/1"}, {2, "B/22"}, {3, std::string(kLongName) + "/3"},
                                                        {5, "E/5"}, {6, "F/6"}, {7, "G/7"}, {8, "H/8"}};
    // The writes of the commit, counted on a copy.
    long writes = 0;
    {
        const std::string counted = scratch / "counted";
        ASSERT_TRUE(CopyDatabasePlace(place, base, counted));
        Table t(place, counted);
        Transaction(*t.table);
        StartSeamCounter();
        TovikStatus status;
        const bool committed = t.table->Commit(&status);
        StopSeamCounter();
        ASSERT_TRUE(committed);
        writes = SeamChangesSeen();
        ASSERT_GT(writes, 2);
    }
    // The commit ends at each of its writes, and runs whole with one write
    // to spare.
    auto killedAt = [&](long n) {
        SCOPED_TRACE("killed at write " + std::to_string(n) + " of " + std::to_string(writes));
        const std::string run = scratch / ("run" + std::to_string(n));
        ASSERT_TRUE(CopyDatabasePlace(place, base, run));
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            Table t(place, run);
            Transaction(*t.table);
            StartSeamCounter(n, SeamEnd::Exit);
            TovikStatus status;
            bool committed = t.table->Commit(&status);
            _exit(committed ? 3 : 4);
        }
        int code = -1;
        ASSERT_EQ(child, waitpid(child, &code, 0));
        ASSERT_TRUE(WIFEXITED(code));
        ASSERT_NE(4, WEXITSTATUS(code)) << "the commit failed";
        const bool completed = WEXITSTATUS(code) == 3;
        EXPECT_EQ(n > writes, completed) << "the commit makes the writes it made before";

        Table t(place, run);
        const std::map<unsigned long, std::string> rows = t.Rows(false);
        EXPECT_EQ(rows, t.Rows(true)) << "the indexes agree with the records";
        if (completed) {
            EXPECT_EQ(after, rows);
        }
        for (unsigned long id : {1UL, 2UL, 3UL, 5UL, 6UL}) EXPECT_EQ(1u, rows.count(id)) << id;
        for (const auto& row : rows) {
            const bool old = before.count(row.first) && before.at(row.first) == row.second;
            const bool fresh = after.count(row.first) && after.at(row.first) == row.second;
            EXPECT_TRUE(old || fresh) << row.first << " " << row.second;
        }
        // The indexes hold exactly the rows, and nothing of the commit's
        // bookkeeping is left behind.
        SimpleVector<string> names;
        t.access->FindFiles(string("t."), names);
        std::set<std::string> left;
        for (unsigned long i = 0; i < names.count; ++i) left.insert(Str(names.items[i]));
        EXPECT_EQ((std::set<std::string>{"t.byAge.idx", "t.dat", "t.map"}), left);
        // The table takes a commit again.
        t.Add("Z", 99);
        TovikStatus status;
        ASSERT_TRUE(t.table->Commit(&status));
        t.table.reset();
        t.access.reset();
        Table again(place, run);
        EXPECT_EQ(rows.size() + 1, again.Rows(true).size());
    };
    CoverWithinBudget("kill points", EvenlySpreadOrder(1, writes + 1), kSweepSeconds, 3, [&](long n) {
        killedAt(n);
        return !HasFailure();
    });
}

INSTANTIATE_TEST_SUITE_P(Places, StoredTableCrash, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

}  // namespace

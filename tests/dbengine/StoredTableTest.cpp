// Stored tables with pending changes: each scenario makes changes, commits
// or rolls back, closes, reopens the files and checks what they hold, on a
// folder and in a volume file. Then the faults: index files never hold
// uncommitted changes, a failed write fails the commit, and leftover files
// never reach a new table.
#include "dbengine/storage/TovikTrans.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/DatabasePlaces.h"
#include "dbengine/RowMaking.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"

namespace {

// Table "t": Name (ID 1, String), Age (ID 2, Integer, default 18).
void DescribeColumns(TovikTrans& table, bool withCity = false)
{
    struct Described {
        const char* name;
        uint32_t id;
        TovikValue defaultValue;
    };
    // The IDs jump from 2 to 5, so a column's ID and its number differ: City has ID 5 but, as the
    // third column added, number 3.
    const Described described[] = {{"Name", 1, Text("")}, {"Age", 2, Int(18)}, {"City", 5, Text("Oslo")}};
    for (const Described& d : described) {
        if (d.id == 5 && !withCity)
            continue;
        TovikColumnInfo* column = new TovikColumnInfo;
        column->name = string(d.name);
        column->columnID = d.id;
        column->defaultValue = d.defaultValue;
        table.columns.push_back(column);
    }
}

// "id:Name/Age" per row in row-ID order of GetRowIDs, joined by " ".
std::string Rows(const TovikTrans& table, bool useIndexes = true)
{
    // Columns are read by number here, starting at 1, because number 0 is the row ID already
    // written before the colon. QtyColumns counts that one too, so Name and Age make 3 and the
    // loop stops after 2. A value that cannot be read shows as "?" instead of ending the listing.
    SimpleVector<unsigned long> ids;
    table.GetRowIDs(ids);
    std::string text;
    for (unsigned long i = 0; i < ids.count; ++i) {
        text += (i ? " " : "") + std::to_string(ids.items[i]) + ":";
        for (long column = 1; column < table.QtyColumns(); ++column) {
            TovikValue value;
            text += (column > 1 ? "/" : "") +
                    (table.GetValue(ids.items[i], column, value, useIndexes) ? Str(value.GetString()) : "?");
        }
    }
    return text;
}

// Adds a pending row through AddRow, whose values are keyed by column ID, not column number.
// Returns the new row's ID; nothing is stored until the table commits.
long Add(TovikTrans& table, const char* name, long age)
{
    OwnedRow row{{1, Text(name)}, {2, Int(age)}};
    return table.AddRow(row.values, false);
}

// Builds the column list for AddIndex; 0 in it stands for the row ID. Each call refills the same
// static list, so a result holds only until the next call and two of them cannot be used side by
// side.
SimpleVector<unsigned long>& Ids(std::initializer_list<unsigned long> list)
{
    static SimpleVector<unsigned long> ids;
    ids.count = 0;
    for (unsigned long id : list) ids.push_back(id);
    return ids;
}

// The entries an index file holds: "rowID=values" joined by " ", in row ID
// order (a rollback may put an entry back at the end).
std::string IndexFile(TovikFileAccess& access, const char* file)
{
    TovikStream* stream = access.OpenFile(string(file), false, true);
    if (!stream)
        return "(none)";
    // The index is made with no columns of its own; what is listed below comes from the entries
    // loaded from the file.
    SimpleVector<unsigned long> none;
    TovikIndex index(none);
    index.LoadFromFile(stream);
    // The map sorts by row ID, so two files with the same entries in different places give the
    // same text. If a row had two entries, their values would run together under one ID and the
    // comparison would still show it.
    std::map<unsigned long, std::string> entries;
    for (long i = 0; i < index.QtyEntries(); ++i) {
        const TovikIndexEntry* entry = index.GetEntry(i);
        std::string& text = entries[entry->rowID];
        // An index on Age and the row ID gives "1=30/1" for row 1 with age 30.
        for (unsigned long k = 0; k < entry->values.count; ++k)
            text += (k ? "/" : "") + Str(entry->values.items[k]->GetString());
    }
    std::string text;
    for (const auto& entry : entries)
        text += (text.empty() ? "" : " ") + std::to_string(entry.first) + "=" + entry.second;
    return text;
}

// Runs each test once per place in kDatabasePlaces. OpenTable opens the container at mPath and
// puts the table on it; a test that needs several databases points mPath elsewhere before opening.
// Leaving the scope of an Opened closes the table and its container, which is how the tests check
// what really reached the files.
class StoredTable : public ::testing::TestWithParam<DatabasePlace> {
protected:
    std::unique_ptr<TovikFileAccess> Open() const { return OpenDatabasePlace(GetParam(), mPath); }
    // The table "t" on a new container, described.
    struct Opened {
        // Declared before the table so that it is destroyed after it: the table works through a
        // plain pointer to this container.
        std::unique_ptr<TovikFileAccess> access;
        std::unique_ptr<TovikTrans> table;
    };
    Opened OpenTable(bool withCity = false) const
    {
        Opened opened;
        opened.access = Open();
        EXPECT_NE(nullptr, opened.access);
        opened.table.reset(new TovikTrans(opened.access.get(), string("t")));
        // The columns are described first because the table does not get them from its files here,
        // and the next unused column ID is worked out from them when the stored metadata is zero.
        DescribeColumns(*opened.table, withCity);
        opened.table->LoadMetadata();
        opened.table->RepairIndexes();
        return opened;
    }
    ScratchFolder mScratch;
    // Initialised from mScratch, which therefore has to be declared above it.
    std::string mPath = mScratch / "db";
};

// One case of the test below. The setup is committed in one opening, the change is made in a
// second, and the outcome is read in a third, so nothing kept in memory can carry over between
// them.
struct Scenario {
    const char* what;
    // Done before the transaction and committed: the starting state.
    std::function<void(TovikTrans&)> setup;
    // Runs in the second opening; it may check pending values itself, and may even commit part of
    // its work.
    std::function<void(TovikTrans&)> change;
    bool commit;
    // What the table lists after reopening, and the next automatic row ID.
    const char* rows;
    // Rolled back IDs are given out again, while IDs used in a committed transaction are not, even
    // if their row was deleted in it.
    unsigned long nextRowID;
};

// Runs each scenario on its own database, through three openings, and compares the rows, the next
// row ID and the absence of pending changes at the end.
TEST_P(StoredTable, ScenariosSurviveCloseAndReopen)
{
    auto none = [](TovikTrans&) {};
    auto two = [](TovikTrans& t) {
        Add(t, "Ann", 30);
        Add(t, "Bob", 40);
    };
    const Scenario scenarios[] = {
        {"rows get IDs 1 and 2, the next is 3", none, two, true, "1:Ann/30 2:Bob/40", 3},
        {"rolled back rows are gone, IDs come back", two,
         [](TovikTrans& t) {
             Add(t, "Cid", 50);
             Add(t, "Dan", 60);
         },
         false, "1:Ann/30 2:Bob/40", 3},
        {"an explicit row ID; the next follows it", none,
         [](TovikTrans& t) {
             // Key 0 sets the row ID itself. The second AddRow with ID 10 is refused with -1 and
             // uses up no ID, so the next automatic one is 11 and the one after reopening is 12.
             OwnedRow row{{0, Int(10)}, {1, Text("Ten")}, {2, Int(10)}};
             EXPECT_EQ(10, t.AddRow(row.values, false));
             EXPECT_EQ(-1, t.AddRow(row.values, false)) << "row 10 exists";
             EXPECT_EQ(11, Add(t, "Eleven", 11));
         },
         true, "10:Ten/10 11:Eleven/11", 12},
        {"added and deleted in one transaction: never written", two,
         [](TovikTrans& t) {
             // This row takes ID 3 and is gone before the commit. The ID still counts as used, so
             // the next one is 4 although no row 3 was ever stored.
             long id = Add(t, "Gone", 1);
             t.DeleteRow((unsigned long)id);
             t.DeleteRow(1);
         },
         true, "2:Bob/40", 4},
        {"update then rollback keeps the stored values", two,
         [](TovikTrans& t) {
             OwnedRow change{{2, Int(99)}};
             t.UpdateRow(1, change.values, false);
             // The pending value is visible to the table that made the change, before the rollback
             // takes it back.
             EXPECT_EQ("1:Ann/99 2:Bob/40", Rows(t));
         },
         false, "1:Ann/30 2:Bob/40", 3},
        {"update, a read of another column, commit: the new value", two,
         [](TovikTrans& t) {
             // Reading the name loads a stored value of a row that has a pending age. That read
             // must not replace the pending 31 with the stored 30, neither for the commit nor for
             // the read after it.
             OwnedRow change{{2, Int(31)}};
             t.UpdateRow(1, change.values, false);
             TovikValue name;
             EXPECT_TRUE(t.GetValue(1, 1, name));
             TovikStatus status;
             EXPECT_TRUE(t.Commit(&status));
             TovikValue age;
             EXPECT_TRUE(t.GetValue(1, 2, age));
             EXPECT_EQ(31, age.GetInteger());
             // A longer text moves the record.
             OwnedRow longer{{1, Text("Annabel Lee of the kingdom by the sea")}};
             // This second update is committed by the test's own Commit, after the one made above.
             // Only the name is given, so the age of 40 has to be carried along to the new record.
             t.UpdateRow(2, longer.values, false);
         },
         true, "1:Ann/31 2:Annabel Lee of the kingdom by the sea/40", 3},
        {"deletion rolled back", two, [](TovikTrans& t) { t.DeleteRow(2); }, false, "1:Ann/30 2:Bob/40", 3},
    };
    int n = 0;
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        // A new path for each scenario, so that rows and IDs of one do not show up in the next.
        mPath = mScratch / ("db" + std::to_string(++n));
        {
            Opened o = OpenTable();
            s.setup(*o.table);
            TovikStatus status;
            ASSERT_TRUE(o.table->Commit(&status));
        }
        {
            Opened o = OpenTable();
            s.change(*o.table);
            TovikStatus status;
            if (s.commit)
                EXPECT_TRUE(o.table->Commit(&status)) << Str(status.Description());
            else
                o.table->Rollback();
        }
        Opened o = OpenTable();
        EXPECT_EQ(s.rows, Rows(*o.table));
        EXPECT_EQ(s.nextRowID, o.table->NextUnusedRowID());
        // Opening a table, with its metadata loaded and its indexes repaired, must not itself
        // count as a change.
        EXPECT_FALSE(o.table->HasChangesToCommit());
    }
}

TEST_P(StoredTable, AColumnAddedLaterReadsItsDefault)
{
    {
        Opened o = OpenTable();
        Add(*o.table, "Ann", 30);
        TovikStatus status;
        ASSERT_TRUE(o.table->Commit(&status));
    }
    // The stored record was written when the table had two columns and has no value for City; the
    // default has to fill in when it is read.
    Opened o = OpenTable(true);
    EXPECT_EQ("1:Ann/30/Oslo", Rows(*o.table));
    // A pending row lacking a column reads its default, as it will once
    // committed.
    OwnedRow row{{1, Text("Bob")}};
    long id = o.table->AddRow(row.values, false);
    TovikValue value;
    // City is asked for by its number 3, not its ID 5.
    ASSERT_TRUE(o.table->GetValue((unsigned long)id, 3, value));
    EXPECT_EQ("Oslo", Str(value.GetString()));
    // With four columns counting the row ID, the valid numbers are 0 to 3; 4 and -1 are refused
    // rather than read as a default.
    EXPECT_FALSE(o.table->GetValue(1, 4, value));
    EXPECT_FALSE(o.table->GetValue(1, -1, value));
    ASSERT_TRUE(o.table->GetValue(1, 0, value));
    EXPECT_EQ(1, value.GetInteger());
    // FindColumnNumber goes from ID to number: 0 stays 0, and 5 becomes 3.
    EXPECT_EQ(0, o.table->FindColumnNumber(0));
    EXPECT_EQ(3, o.table->FindColumnNumber(5));
    EXPECT_EQ("_rowid", Str(o.table->Column(0)->name));
    EXPECT_EQ(4, o.table->QtyColumns());
}

// Stored values read one column at a time, in any order and any number of
// times, and from a record too long to read at once, are the committed ones.
TEST_P(StoredTable, ValuesReadColumnByColumnAreTheStoredOnes)
{
    // The name alone is 100 characters longer than kInMemoryBody, so this row takes the path for
    // records that are not held whole in memory.
    const std::string longName(TovikStorage::kInMemoryBody + 100, 'n');
    {
        Opened o = OpenTable(true);
        Add(*o.table, "Ann", 30);
        Add(*o.table, longName.c_str(), 41);
        // No Name is given here, so row 3 reads the empty default, while rows 1 and 2 lack a City
        // and read "Oslo".
        OwnedRow row{{2, Int(52)}, {5, Text("Rome")}};
        o.table->AddRow(row.values, false);
        TovikStatus status;
        ASSERT_TRUE(o.table->Commit(&status));
    }
    Opened o = OpenTable(true);
    // The null entry stands for longName, which is built at run time.
    const char* const expected[3][3] = {{"Ann", "30", "Oslo"}, {nullptr, "41", "Oslo"}, {"", "52", "Rome"}};
    // The orders cover a lone column, going backwards, repeating a column, and moving back and
    // forth. They all run on one opened table, so each read also meets whatever the reads before
    // it left behind.
    const std::vector<std::vector<long>> orders = {{2}, {2, 1}, {3, 3, 3, 1}, {1, 2, 3, 2}, {3, 1, 2, 1, 3}};
    for (const std::vector<long>& order : orders)
        for (unsigned long row = 1; row <= 3; ++row)
            for (long column : order) {
                SCOPED_TRACE(std::to_string(row) + "/" + std::to_string(column));
                TovikValue value;
                ASSERT_TRUE(o.table->GetValue(row, column, value));
                const char* want = expected[row - 1][column - 1];
                EXPECT_EQ(want ? want : longName, Str(value.GetString()));
                // The type is checked too, since a number read back as text would give the same
                // string.
                EXPECT_EQ(column == 2 ? kTypeInteger : kTypeString, value.GetType());
            }
    EXPECT_FALSE(o.table->HasReadProblem());
}

TEST_P(StoredTable, IndexesAreAddedDroppedAndHoldOnlyCommittedRows)
{
    {
        Opened o = OpenTable();
        Add(*o.table, "Ann", 30);
        Add(*o.table, "Bob", 40);
        // One unknown column makes the whole index be refused, even though column 1 exists.
        EXPECT_FALSE(o.table->AddIndex(string("bad"), Ids({1, 9}))) << "no column 9";
        // Age followed by the row ID, which is why the entries below read "30/1" and "40/2".
        EXPECT_TRUE(o.table->AddIndex(string("byAge"), Ids({2, 0})));
        TovikStatus status;
        ASSERT_TRUE(o.table->Commit(&status));
        EXPECT_FALSE(o.table->HasChangesToCommit());
        EXPECT_TRUE(o.table->AddIndex(string("byName"), Ids({1})));
        EXPECT_FALSE(o.table->HasChangesToCommit()) << "an index alone is no change to commit";
        // Nothing is pending in the rows, yet this commit is still made; the next opening has to
        // find both indexes.
        ASSERT_TRUE(o.table->Commit(&status));
    }
    EXPECT_EQ("1=30/1 2=40/2", IndexFile(*Open(), "t.byAge.idx"));
    {
        // Pending changes reach the indexes in memory only: closing without
        // a commit leaves the files as they were.
        Opened o = OpenTable();
        SimpleVector<string> names;
        o.table->GetIndexNames(names);
        ASSERT_EQ(2u, names.count);
        Add(*o.table, "Cid", 50);
        OwnedRow older{{2, Int(41)}};
        o.table->UpdateRow(2, older.values, false);
        o.table->DeleteRow(1);
        EXPECT_EQ("2:Bob/41 3:Cid/50", Rows(*o.table));
        // The same listing without the indexes has to agree, which shows that the pending changes
        // reached both the rows and the indexes in memory.
        EXPECT_EQ("2:Bob/41 3:Cid/50", Rows(*o.table, false));
    }
    EXPECT_EQ("1=30/1 2=40/2", IndexFile(*Open(), "t.byAge.idx"));
    {
        // A rollback restores stored rows and gives an added-then-deleted
        // row no entry.
        Opened o = OpenTable();
        // A row added and deleted before the rollback is the awkward case: undoing the deletion
        // must not bring back a row that was never stored.
        long id = Add(*o.table, "Tmp", 1);
        o.table->DeleteRow((unsigned long)id);
        o.table->DeleteRow(1);
        o.table->Rollback();
        EXPECT_FALSE(o.table->ContainsRow((unsigned long)id));
        EXPECT_EQ("1:Ann/30 2:Bob/40", Rows(*o.table));
        // The index was made as "byName"; its name is matched without regard to case. An unknown
        // name returns false.
        EXPECT_TRUE(o.table->DropIndex(string("BYNAME")));
        EXPECT_FALSE(o.table->DropIndex(string("nothing")));
        TovikStatus status;
        ASSERT_TRUE(o.table->Commit(&status));
    }
    std::unique_ptr<TovikFileAccess> access = Open();
    EXPECT_EQ("1=30/1 2=40/2", IndexFile(*access, "t.byAge.idx"));
    EXPECT_FALSE(access->ContainsFile(string("t.byName.idx")));
    SimpleVector<string> files;
    access->FindFiles(string("t."), files);
    // The three are t.dat, t.map and t.byAge.idx.
    EXPECT_EQ(3u, files.count) << "no marker or new file is left";
}

TEST_P(StoredTable, MetadataOfZeroIsRecomputed)
{
    {
        Opened o = OpenTable();
        // An explicit ID of 7 leaves a gap below it, so counting rows would give a wrong next ID;
        // only the largest ID leads to 8.
        OwnedRow row{{0, Int(7)}, {1, Text("Seven")}};
        EXPECT_EQ(7, o.table->AddRow(row.values, false));
        TovikStatus status;
        ASSERT_TRUE(o.table->Commit(&status));
    }
    {
        std::unique_ptr<TovikFileAccess> access = Open();
        // The storage is opened on the data file alone, without the map. The block ends before the
        // table is opened again, so the storage and its container are closed by then.
        TovikStorage storage(access->OpenFile(string("t.dat"), false, false), nullptr);
        string block;
        ASSERT_TRUE(storage.ReadMetadata(&block));
        // The block starts with the largest row ID used, 7, not the next one, 8. Only the first
        // byte is looked at, which holds the low part of the number on a little-endian host.
        EXPECT_EQ(7u, (unsigned char)block.CString()[0]) << "host order";
        ASSERT_TRUE(storage.WriteMetadata(string()));
    }
    Opened o = OpenTable();
    // Both counters are now found anew: row 7 gives 8, and column ID 2 gives 3.
    EXPECT_EQ(8u, o.table->NextUnusedRowID());
    EXPECT_EQ(3u, o.table->NextUnusedColumnID()) << "the largest column ID is 2";
}

TEST_P(StoredTable, ANewTableNeverSeesLeftoverFiles)
{
    {
        Opened o = OpenTable();
        Add(*o.table, "Old", 1);
        EXPECT_TRUE(o.table->AddIndex(string("i"), Ids({1})));
        TovikStatus status;
        ASSERT_TRUE(o.table->Commit(&status));
    }
    std::unique_ptr<TovikFileAccess> access = Open();
    {
        // The last argument makes this a new table, although files of the old "t" are still in the
        // container. It must list no rows and start its IDs at 1.
        TovikTrans fresh(access.get(), string("t"), true);
        DescribeColumns(fresh);
        EXPECT_EQ("", Rows(fresh));
        EXPECT_EQ(1, Add(fresh, "New", 2));
        EXPECT_EQ("1:New/2", Rows(fresh));
        fresh.Rollback();
    }
    {
        TovikTrans fresh(access.get(), string("t"), true);
        DescribeColumns(fresh);
        Add(fresh, "New", 2);
        TovikStatus status;
        ASSERT_TRUE(fresh.Commit(&status));
    }
    // The container is closed so that the check below reads what was committed, not what this one
    // holds.
    access.reset();
    Opened o = OpenTable();
    EXPECT_EQ("1:New/2", Rows(*o.table));
    SimpleVector<string> names;
    o.table->GetIndexNames(names);
    EXPECT_EQ(0u, names.count) << "the old table's index went with it";
}

// The bytes of a file of the container; "(none)" when it is missing.
std::string FileBytes(TovikFileAccess& access, const char* name)
{
    std::unique_ptr<TovikStream> stream(access.OpenFile(string(name), false, true));
    if (!stream)
        return "(none)";
    // An empty file gives "", which stays distinct from the texts for a missing and an unreadable
    // one.
    std::string bytes((size_t)stream->GetLength(), '\0');
    if (!bytes.empty() && (!stream->SeekFromStart(0) || !stream->ReadData(&bytes[0], (long)bytes.size(), nullptr)))
        return "(unreadable)";
    return bytes;
}

// Changes made right after opening, while the indexes' entries still lie
// in their files, read and commit as the same changes made once the
// entries are loaded: the twin tables list the same rows at every step and
// leave the same bytes in every file. Each scenario runs its steps in one
// session, each step committed or rolled back.
TEST_P(StoredTable, ChangesRightAfterOpeningWriteWhatChangesAfterLoadingWrite)
{
    // The change runs once on each twin, so it must do the same to both and keep nothing between
    // calls.
    struct Step {
        std::function<void(TovikTrans&)> change;
        bool commit;
    };
    struct Scenario {
        const char* what;
        std::vector<Step> steps;
        // A rollback leaves a loaded index with the stored rows added back
        // (a deleted row's entry last), which a later commit writes; one
        // awaiting its entries is what its file holds: the entries agree,
        // not their places.
        bool sameIndexBytes;
    };
    auto setAge = [](TovikTrans& t, unsigned long row, long age) {
        OwnedRow change{{2, Int(age)}};
        t.UpdateRow(row, change.values, false);
    };
    const Scenario scenarios[] = {
        {"rows added", {{[](TovikTrans& t) { Add(t, "New", 7); Add(t, "Newer", 8); }, true}}, true},
        {"an indexed value, another one, and a record that moves",
         {{[&](TovikTrans& t) {
               // Age is in byAge, City is in neither index, and Name is in byName, so the three
               // updates touch one index, none, and the other.
               setAge(t, 3, 99);
               OwnedRow city{{5, Text("Rome")}};
               t.UpdateRow(4, city.values, false);
               OwnedRow name{{1, Text("A name long enough to move the record")}};
               t.UpdateRow(5, name.values, false);
           },
           true}}, true},
        {"rows deleted, one added and deleted, one with its own ID",
         {{[](TovikTrans& t) {
               t.DeleteRow(6);
               t.DeleteRow(7);
               t.DeleteRow((unsigned long)Add(t, "Gone", 1));
               OwnedRow row{{0, Int(50)}, {1, Text("Fifty")}, {2, Int(50)}};
               EXPECT_EQ(50, t.AddRow(row.values, false));
           },
           true}}, true},
        {"a row changed twice, one changed then deleted",
         {{[&](TovikTrans& t) {
               setAge(t, 8, 1);
               setAge(t, 8, 2);
               setAge(t, 9, 3);
               t.DeleteRow(9);
           },
           true}}, true},
        {"rolled back, then other changes committed, then more",
         {{[&](TovikTrans& t) {
               setAge(t, 2, 77);
               t.DeleteRow(3);
               Add(t, "Lost", 5);
           },
           false},
          {[&](TovikTrans& t) {
               // Follows a rollback in the same session, so what the rollback restored in the
               // indexes is what these changes build on.
               setAge(t, 4, 44);
               Add(t, "Kept", 6);
           },
           true},
          {[&](TovikTrans& t) {
               setAge(t, 4, 45);
               t.DeleteRow(1);
           },
           true}}, false},
        {"every row deleted, then rows added to the emptied indexes",
         {{[](TovikTrans& t) {
               for (unsigned long row = 1; row <= 12; ++row)
                   t.DeleteRow(row);
           },
           true},
          {[](TovikTrans& t) { Add(t, "First", 1); }, true},
          {[](TovikTrans& t) { Add(t, "Second", 2); }, true}}, true},
    };
    int n = 0;
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        ++n;
        // The first path is the twin whose index entries are loaded beforehand, the second the one
        // left as opened. Both get the same rows and indexes, so any later difference comes from
        // the loading alone.
        const std::string paths[2] = {mScratch / ("loaded" + std::to_string(n)), mScratch / ("cold" + std::to_string(n))};
        for (const std::string& path : paths) {
            mPath = path;
            Opened o = OpenTable(true);
            for (unsigned long row = 1; row <= 12; ++row) {
                // The ages repeat: rows 1 to 5 get 2, 4, 1, 3 and 0, and row 6 gets 2 again. As
                // byAge has no row ID to tell equal ages apart, the order of equal entries is put
                // to the test as well.
                OwnedRow values{{1, Text(("r" + std::to_string(row)).c_str())}, {2, Int((long)(row * 7 % 5))},
                                {5, Text(row % 2 ? "Oslo" : "Bergen")}};
                o.table->AddRow(values.values, false);
            }
            ASSERT_TRUE(o.table->AddIndex(string("byAge"), Ids({2})));
            ASSERT_TRUE(o.table->AddIndex(string("byName"), Ids({1, 0})));
            TovikStatus status;
            ASSERT_TRUE(o.table->Commit(&status));
        }
        Opened twins[2];
        for (int twin = 0; twin < 2; ++twin) {
            mPath = paths[twin];
            twins[twin] = OpenTable(true);
        }
        // Asked for twice, a lookup loads the indexes' entries.
        EXPECT_EQ(nullptr, twins[0].table->KeptKeyLookup(2));
        // The first call returns null and the second a lookup. The other twin is not asked, so it
        // enters the steps with its entries still in the files.
        EXPECT_NE(nullptr, twins[0].table->KeptKeyLookup(2));
        int step = 0;
        for (const Step& st : s.steps) {
            SCOPED_TRACE("step " + std::to_string(++step));
            for (Opened& twin : twins)
                st.change(*twin.table);
            // Compared while the changes are pending, and once more below after the commit or
            // rollback.
            EXPECT_EQ(Rows(*twins[0].table), Rows(*twins[1].table));
            for (Opened& twin : twins) {
                TovikStatus status;
                if (st.commit)
                    EXPECT_TRUE(twin.table->Commit(&status)) << Str(status.Description());
                else
                    twin.table->Rollback();
            }
            EXPECT_EQ(Rows(*twins[0].table), Rows(*twins[1].table));
        }
        // The table goes before the container it uses.
        for (Opened& twin : twins) {
            twin.table.reset();
            twin.access.reset();
        }
        std::unique_ptr<TovikFileAccess> loaded = OpenDatabasePlace(GetParam(), paths[0]);
        std::unique_ptr<TovikFileAccess> cold = OpenDatabasePlace(GetParam(), paths[1]);
        for (const char* file : {"t.dat", "t.map", "t.byAge.idx", "t.byName.idx"}) {
            // After a rollback the index files may differ in the order of entries, so only t.dat
            // and t.map are compared byte by byte; the entries are compared by row ID further
            // down.
            if (s.sameIndexBytes || !EndsWith(string(file), kIndexSuffix)) {
                EXPECT_TRUE(FileBytes(*loaded, file) == FileBytes(*cold, file)) << file;
            }
        }
        for (const char* file : {"t.byAge.idx", "t.byName.idx"})
            EXPECT_EQ(IndexFile(*loaded, file), IndexFile(*cold, file)) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, StoredTable, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

// A write that fails (the file size limit here) fails the commit, with a
// status saying so, in a child process that the limit cannot outlive.
TEST(StoredTableFaults, AFailedWriteFailsTheCommit)
{
    // The first commit is made and closed before the fork, so parent and child share no open
    // container. The child opens its own, runs into the limit and reports through its exit code.
    ScratchFolder scratch;
    const std::string path = scratch / "db";
    {
        std::unique_ptr<TovikFileAccess> access = OpenDatabasePlace(kDatabasePlaces[0], path);
        TovikTrans table(access.get(), string("t"));
        DescribeColumns(table);
        Add(table, "Ann", 30);
        TovikStatus status;
        ASSERT_TRUE(table.Commit(&status));
    }
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        std::unique_ptr<TovikFileAccess> access = OpenDatabasePlace(kDatabasePlaces[0], path);
        TovikTrans table(access.get(), string("t"));
        DescribeColumns(table);
        // Set after the opening. The 200 names of 35 characters come to 7000, well past 4096
        // bytes, so the commit cannot fit.
        FileSizeLimit limit(4096, FileSizeLimit::kThisProcess);
        for (int i = 0; i < 200; ++i) Add(table, "A name long enough to fill the file", i);
        TovikStatus status;
        bool committed = table.Commit(&status);
        bool reported = strcmp(status.State(), kTEInternalSQLError) == 0 && !status.Description().IsEmpty();
        // Ends the child at once, without running destructors or the rest of the test program.
        // Checks made in the child would not reach the parent's results, hence the codes: 0 is the
        // expected failure with a status, 1 a claimed success, 2 a failure without the status.
        _exit(committed ? 1 : reported ? 0 : 2);
    }
    int code = -1;
    ASSERT_EQ(child, waitpid(child, &code, 0));
    // A child ended by a signal, as a write past the limit can do, has no exit code and fails
    // here.
    ASSERT_TRUE(WIFEXITED(code));
    EXPECT_EQ(0, WEXITSTATUS(code)) << "1: reported success, 2: no status";
    // What was committed before is still there.
    std::unique_ptr<TovikFileAccess> access = OpenDatabasePlace(kDatabasePlaces[0], path);
    TovikTrans table(access.get(), string("t"));
    DescribeColumns(table);
    TovikValue name;
    // Row 1 was committed before the failed commit and has to read as it did then.
    ASSERT_TRUE(table.GetValue(1, 1, name));
    EXPECT_EQ("Ann", Str(name.GetString()));
}

}  // namespace

#include "dbengine/storage/TovikIndex.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dbengine/StorageTesting.h"
#include "dbengine/storage/TovikKeyLookup.h"

namespace {

SimpleVector<unsigned long>* Columns(std::initializer_list<unsigned long> ids)
{
    static SimpleVector<unsigned long> columns;
    columns.resize(0);
    for (unsigned long id : ids)
        columns.push_back(id);
    return &columns;
}

// Keys that delete themselves.
struct Keys {
    Keys(std::initializer_list<TovikValue> values)
    {
        for (const TovikValue& value : values)
            list.push_back(new TovikValue(value));
    }
    ~Keys()
    {
        for (unsigned long i = 0; i < list.count; ++i)
            delete list.items[i];
    }
    TovikKeyList list;
};

std::string Entries(const TovikIndex& index)
{
    std::string text;
    for (long e = 0; e < index.QtyEntries(); ++e) {
        const TovikIndexEntry* entry = index.GetEntry(e);
        text += std::to_string(entry->rowID) + "=";
        for (unsigned long i = 0; i < entry->values.count; ++i)
            text += (i ? "|" : "") + Describe(*entry->values.items[i]);
        text += "\n";
    }
    return text;
}

std::string ColumnIDs(const TovikIndex& index)
{
    std::string text;
    for (unsigned long i = 0; i < index.GetColumnIDs().count; ++i)
        text += (i ? "," : "") + std::to_string(index.GetColumnIDs().items[i]);
    return text;
}

}  // namespace

TEST(Index, KeepsOneEntryPerRowAndAnswersCoveredColumns)
{
    TovikIndex index(*Columns({1, 2}));
    EXPECT_EQ("1,2", ColumnIDs(index));
    EXPECT_TRUE(index.IsChanged());

    index.Add(Keys{Null(), Int(42)}.list, 1042);
    index.Add(Keys{Null(), Int(45)}.list, 1045);
    TovikValue value;
    ASSERT_TRUE(index.GetColumnValue(1045, 2, value));
    EXPECT_EQ(45, value.GetInteger());
    ASSERT_TRUE(index.GetColumnValue(1045, 1, value));
    EXPECT_TRUE(value.IsNull());
    EXPECT_FALSE(index.GetColumnValue(1045, 3, value)) << "not covered";

    index.Add(Keys{Text("again"), Int(46)}.list, 1045);
    EXPECT_EQ("1042=0:NULL|3:42\n1045=5:again|3:46\n", Entries(index));

    index.Delete(Keys{}.list, 1045);
    EXPECT_FALSE(index.GetColumnValue(1045, 2, value));
    ASSERT_TRUE(index.GetColumnValue(1042, 2, value));
    EXPECT_EQ(42, value.GetInteger());
    index.Delete(Keys{}.list, 1045);
    EXPECT_EQ(1, index.QtyEntries());
}

// Entries are written in their order, their values tagged with the column
// IDs; an index without entries keeps its columns in a placeholder record.
TEST(Index, GoldenFilesRoundTrip)
{
    MemoryDisk disk;
    {
        TovikIndex index(*Columns({1, 2}));
        ASSERT_TRUE(index.SaveToFile(new MemoryFile(&disk, "t.i.idx")));
        EXPECT_FALSE(index.IsChanged());
    }
    EXPECT_EQ(Zeros(256) + Hex("'RcSt' FFFFFFFF 0000000D  02 0103 0203  00000000 00000000"),
              disk.files["t.i.idx"]);
    {
        TovikIndex index(*Columns({9}));
        index.LoadFromFile(new MemoryFile(&disk, "t.i.idx"));
        EXPECT_EQ("1,2", ColumnIDs(index));
        EXPECT_EQ(0, index.QtyEntries());
        EXPECT_FALSE(index.IsChanged());
    }

    {
        TovikIndex index(*Columns({1, 2}));
        index.Add(Keys{Text("x"), Int(7)}.list, 5);
        index.Add(Keys{Text(""), Null()}.list, 3);
        disk.files.erase("t.i.idx");
        ASSERT_TRUE(index.SaveToFile(new MemoryFile(&disk, "t.i.idx")));
    }
    EXPECT_EQ(Zeros(256) +
                  Hex("'RcSt' 00000005 00000016  02 0105 0203  00000001 00000001 00000600 'x'"
                      " 00000007") +
                  Hex("'RcSt' 00000003 00000011  02 0105 0200  00000000 00000000 00000000"),
              disk.files["t.i.idx"]);
    TovikIndex index(*Columns({}));
    index.LoadFromFile(new MemoryFile(&disk, "t.i.idx"));
    EXPECT_EQ("1,2", ColumnIDs(index));
    EXPECT_EQ("5=5:x|3:7\n3=5:|0:NULL\n", Entries(index));
}

TEST(Index, LoadingTakesTheFirstRecordOfARowAndSkipsDamage)
{
    struct Case {
        const char* what;
        const char* records;
        const char* columns;
        const char* entries;
        bool changed;
        // The rows FindInFile gives for column 1 = 1 without loading (every
        // row that may hold it), or "damaged".
        const char* found;
    } cases[] = {
        {"empty file", "", "7", "", true, ""},
        {"duplicate row",
         "'RcSt' 00000001 00000007 01 0103 00000001"
         "'RcSt' 00000001 00000007 01 0103 00000002",
         "1", "1=3:1\n", false, "1"},
        {"deleted records",
         "'Trsh' 00000001 00000007 01 0103 00000001"
         "'RcSt' 00000002 00000007 01 0203 00000002",
         "2", "2=3:2\n", false, "2"},
        {"damaged first record", "'RcSt' 00000001 00000007 01 0103 00", "7", "", true, "damaged"},
        {"unknown type", "'RcSt' 00000001 00000009 02 0163 0203 00000007", "7", "", true, "1"},
        {"later record of unknown type",
         "'RcSt' 00000001 00000007 01 0103 00000001"
         "'RcSt' 00000002 00000003 01 0163",
         "1", "1=3:1\n", false, "1 2"},
        {"damaged later record",
         "'RcSt' 00000001 00000007 01 0103 00000001"
         "'RcSt' 00000002 00000009 02 0103 0103 00000002",
         "1", "1=3:1\n", false, "damaged"},
        {"broken tag", "'RcSt' 00000001 00000007 01 0103 00000001 'Junk' 00000002", "1", "1=3:1\n",
         false, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBytes file = Zeros(256) + Hex(c.records);
        TovikIndex index(*Columns({7}));
        testing::internal::CaptureStderr();
        index.LoadFromFile(new MemoryFile(file.data(), file.size()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.columns, ColumnIDs(index));
        EXPECT_EQ(c.entries, Entries(index));
        EXPECT_EQ(c.changed, index.IsChanged());

        TovikKeyRange one;
        one.EqualTo(1);
        SimpleVector<unsigned long> rowIDs;
        std::string found = "damaged";
        if (TovikIndex::FindInFile(new MemoryFile(file.data(), file.size()), 1, one, rowIDs)) {
            found.clear();
            for (unsigned long i = 0; i < rowIDs.count; ++i)
                found += (i ? " " : "") + std::to_string(rowIDs.items[i]);
        }
        EXPECT_EQ(c.found, found);
    }
}

TEST(Index, FailedSaveIsReportedAndTheIndexStaysChanged)
{
    MemoryDisk disk;
    TovikIndex index(*Columns({1}));
    index.Add(Keys{Int(1)}.list, 1);
    disk.failWrites = EIO;
    EXPECT_FALSE(index.SaveToFile(new MemoryFile(&disk, "t.i.idx")));
    EXPECT_TRUE(index.IsChanged());
}

// Deleting most rows in a scattered order, adding more between, keeps the
// entries of the others in the order they were added, in memory and through
// a save and a load; deleted rows are gone and re-added rows go last.
TEST(Index, ManyDeletionsKeepTheEntryOrder)
{
    TovikIndex index(*Columns({1}));
    std::vector<unsigned long> expected;
    for (unsigned long row = 1; row <= 400; ++row) {
        index.Add(Keys{Int((long)row * 10)}.list, row);
        expected.push_back(row);
    }
    for (unsigned long k = 0; k < 400; ++k) {
        unsigned long row = (k * 37) % 400 + 1;  // every row once, scattered
        if (row % 5 == 0)
            continue;
        index.Delete(Keys{}.list, row);
        expected.erase(std::find(expected.begin(), expected.end(), row));
        if (k % 50 == 0) {
            index.Add(Keys{Int((long)row)}.list, row);
            expected.push_back(row);
        }
    }
    std::string want;
    for (unsigned long row : expected)
        want += std::to_string(row) + "=3:" + std::to_string(row % 5 == 0 ? row * 10 : row) + "\n";
    EXPECT_EQ(want, Entries(index));
    TovikValue value;
    EXPECT_FALSE(index.GetColumnValue(2, 1, value));
    ASSERT_TRUE(index.GetColumnValue(5, 1, value));
    EXPECT_EQ(50, value.GetInteger());
    // Every row is found by its ID exactly while it has an entry.
    for (unsigned long row = 1; row <= 400; ++row) {
        const bool listed = std::find(expected.begin(), expected.end(), row) != expected.end();
        ASSERT_EQ(listed, index.GetColumnValue(row, 1, value)) << row;
        if (listed) {
            EXPECT_EQ((long)(row % 5 == 0 ? row * 10 : row), value.GetInteger()) << row;
        }
    }
    // Deleted and added again many times, a row keeps one entry.
    for (int round = 0; round < 300; ++round) {
        index.Delete(Keys{}.list, 5);
        index.Add(Keys{Int(round)}.list, 5);
    }
    ASSERT_TRUE(index.GetColumnValue(5, 1, value));
    EXPECT_EQ(299, value.GetInteger());
    EXPECT_EQ((long)expected.size(), index.QtyEntries());
    index.Delete(Keys{}.list, 5);
    index.Add(Keys{Int(50)}.list, 5);
    expected.erase(std::find(expected.begin(), expected.end(), 5));
    expected.push_back(5);
    want.clear();
    for (unsigned long row : expected)
        want += std::to_string(row) + "=3:" + std::to_string(row % 5 == 0 ? row * 10 : row) + "\n";
    EXPECT_EQ(want, Entries(index));

    MemoryDisk disk;
    ASSERT_TRUE(index.SaveToFile(new MemoryFile(&disk, "t.i.idx")));
    TovikIndex loaded(*Columns({1}));
    loaded.LoadFromFile(new MemoryFile(&disk, "t.i.idx"));
    EXPECT_EQ(want, Entries(loaded));
}

namespace {

// Bytes written to the file since journal event `from`.
size_t BytesWritten(const MemoryDisk& disk, const std::string& file, size_t from)
{
    size_t bytes = 0;
    for (size_t i = from; i < disk.journal.size(); ++i)
        if (disk.journal[i].file == file && !disk.journal[i].cut)
            bytes += disk.journal[i].data.size();
    return bytes;
}

// Once its file is known, an index writes only what changed into it, and
// the file loads as the index is: rows added (also a row deleted and added
// again), changed in place, deleted. A change that does not fit its
// record, or an index left empty, has the file written whole instead.
TEST(Index, ChangesAreWrittenIntoTheFileAndLoadAsTheIndexIs)
{
    MemoryDisk disk;
    TovikIndex index(*Columns({1, 2}));
    for (unsigned long row = 1; row <= 300; ++row)
        index.Add(Keys{Int((long)row), Text(("t" + std::to_string(row % 7)).c_str())}.list, row);
    EXPECT_FALSE(index.CanSaveChanges()) << "a new index has no file yet";
    ASSERT_TRUE(index.SaveToFile(new MemoryFile(&disk, "t.i.idx")));

    std::mt19937 random(5);
    int inPlace = 0;
    for (int round = 0; round < 40; ++round) {
        for (int change = 0; change < 6; ++change) {
            const unsigned long row = random() % 320 + 1;
            switch (random() % 3) {
            case 0:
                index.Delete(Keys{}.list, row);
                break;
            case 1:  // a text of the same length fits the record
                index.Add(Keys{Int((long)random() % 1000), Text(("u" + std::to_string(row % 7)).c_str())}.list, row);
                break;
            default:
                index.Add(Keys{Int((long)row), Text(round == 20 ? "a text too long to fit" : "v1")}.list, row);
                break;
            }
        }
        const size_t from = disk.journal.size();
        if (index.CanSaveChanges()) {
            ++inPlace;
            ASSERT_TRUE(index.SaveChanges(new MemoryFile(&disk, "t.i.idx")));
            EXPECT_LT(BytesWritten(disk, "t.i.idx", from), 6 * 40u) << "only the changed records";
        } else {
            disk.files.erase("t.i.idx");
            ASSERT_TRUE(index.SaveToFile(new MemoryFile(&disk, "t.i.idx")));
        }
        EXPECT_FALSE(index.IsChanged());
        TovikIndex loaded(*Columns({}));
        ASSERT_TRUE(loaded.LoadFromFile(new MemoryFile(&disk, "t.i.idx")));
        ASSERT_EQ(Entries(index), Entries(loaded)) << "round " << round;
        EXPECT_EQ("1,2", ColumnIDs(loaded));
    }
    EXPECT_GT(inPlace, 30);

    // Left without entries, the index is written whole, with its placeholder;
    // its first entry afterwards goes into that file.
    for (unsigned long row = 1; row <= 320; ++row)
        index.Delete(Keys{}.list, row);
    EXPECT_FALSE(index.CanSaveChanges());
    disk.files.erase("t.i.idx");
    ASSERT_TRUE(index.SaveToFile(new MemoryFile(&disk, "t.i.idx")));
    index.Add(Keys{Int(8), Text("w")}.list, 8);
    ASSERT_TRUE(index.CanSaveChanges());
    ASSERT_TRUE(index.SaveChanges(new MemoryFile(&disk, "t.i.idx")));
    TovikIndex loaded(*Columns({}));
    ASSERT_TRUE(loaded.LoadFromFile(new MemoryFile(&disk, "t.i.idx")));
    EXPECT_EQ("8=3:8|5:w\n", Entries(loaded));
}

}  // namespace

#include "dbengine/storage/TovikIndex.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <memory>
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

// A search without loading reads runs of the usual one-Integer records word
// by word and every other record the general way: a long file mixing them,
// with runs across the pieces it is read in, gives every row that may hold
// a value in the range, in file order, and damage anywhere still fails it.
TEST(Index, FindInFileMixesUsualAndOtherRecords)
{
    const unsigned long kColumn = 5;
    FileBytes file = Zeros(256);
    std::vector<std::pair<unsigned long, long>> candidates;  // row, value (or none)
    const long kNoValue = 0x7FFFFFFF;
    std::vector<size_t> usualTags;  // where each usual live record starts
    auto word = [&file](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back((unsigned char)(value >> shift));
    };
    auto header = [&](const char* tag, unsigned long row, uint32_t bodyLength) {
        file.insert(file.end(), tag, tag + 4);
        word((uint32_t)row);
        word(bodyLength);
    };
    std::minstd_rand random(52);
    for (unsigned long row = 1; row <= 30000; ++row) {
        const long value = (long)(random() % 2001) - 1000 + (row % 997 == 0 ? 0x7FFFF000L : 0);
        const unsigned kind = random() % 40;
        if (kind < 30) {  // the usual record
            usualTags.push_back(file.size());
            header("RcSt", row, 7);
            file.insert(file.end(), {1, (unsigned char)kColumn, 3});
            word((uint32_t)value);
            candidates.push_back(std::make_pair(row, value));
        } else if (kind < 33) {  // one tagged deleted
            header("Trsh", row, 7);
            file.insert(file.end(), {1, (unsigned char)kColumn, 3});
            word((uint32_t)value);
        } else if (kind == 33) {  // the placeholder of an empty index
            header("RcSt", 0xFFFFFFFF, 7);
            file.insert(file.end(), {1, (unsigned char)kColumn, 3, 0, 0, 0, 0});
        } else if (kind == 34) {  // another column's Integer: may hold any
            header("RcSt", row, 7);
            file.insert(file.end(), {1, (unsigned char)(kColumn + 1), 3});
            word((uint32_t)value);
            candidates.push_back(std::make_pair(row, kNoValue));
        } else if (kind == 35) {  // two columns
            header("RcSt", row, 13);
            file.insert(file.end(), {2, (unsigned char)(kColumn + 1), 3, (unsigned char)kColumn, 3});
            word(9);
            word((uint32_t)value);
            candidates.push_back(std::make_pair(row, value));
        } else if (kind == 36) {  // spare bytes after the value
            header("RcSt", row, 10);
            file.insert(file.end(), {1, (unsigned char)kColumn, 3});
            word((uint32_t)value);
            file.insert(file.end(), {0, 0, 0});
            candidates.push_back(std::make_pair(row, value));
        } else if (kind == 37) {  // a Double
            header("RcSt", row, 11);
            file.insert(file.end(), {1, (unsigned char)kColumn, 7, 0x40, 0x45, 0, 0, 0, 0, 0, 0});
            candidates.push_back(std::make_pair(row, kNoValue));
        } else {  // a deleted record of another length
            header("Trsh", row, 3);
            file.insert(file.end(), {1, 9, 0});
        }
    }
    ASSERT_GT(file.size(), 4u * 64 * 1024);

    auto find = [&](const FileBytes& bytes, const TovikKeyRange& range, std::vector<unsigned long>* rows) {
        SimpleVector<unsigned long> rowIDs;
        if (!TovikIndex::FindInFile(new MemoryFile(bytes.data(), bytes.size()), kColumn, range, rowIDs))
            return false;
        rows->assign(rowIDs.items, rowIDs.items + rowIDs.count);
        return true;
    };
    TovikKeyRange all, equal, absent, between, above, empty;
    equal.EqualTo(-7);
    absent.EqualTo(5000);
    between.AtLeast(-20);
    between.AtMost(300);
    above.AtLeast(0x7FFFF000L - 1000);
    empty.AtLeast(10);
    empty.AtMost(9);
    for (const TovikKeyRange* range : {&all, &equal, &absent, &between, &above, &empty}) {
        std::vector<unsigned long> expected, rows;
        for (const std::pair<unsigned long, long>& c : candidates)
            if (c.second == kNoValue || (c.second >= range->low && c.second <= range->high))
                expected.push_back(c.first);
        ASSERT_TRUE(find(file, *range, &rows));
        EXPECT_EQ(expected, rows) << range->low << ".." << range->high;
    }

    // Damage inside a run of usual records: a broken tag, a length past the
    // file's end; or a last record cut short.
    FileBytes damaged = file;
    memcpy(&damaged[usualTags[usualTags.size() / 2]], "Junk", 4);
    std::vector<unsigned long> rows;
    EXPECT_FALSE(find(damaged, all, &rows));
    damaged = file;
    damaged[usualTags[usualTags.size() / 3] + 8] = 0x7F;
    EXPECT_FALSE(find(damaged, all, &rows));
    damaged = file;
    damaged.pop_back();
    EXPECT_FALSE(find(damaged, all, &rows));
}

// A file of nothing but usual records, as an index of one Integer column
// holds, is read in groups of records: a match, a deleted record, a record
// of another form or damage at any place of a group, and in the last few
// records after the groups, is found as record by record.
TEST(Index, FindInFileReadsRunsOfUsualRecordsInGroups)
{
    const unsigned long kColumn = 2;
    const unsigned long kRows = 7000;  // more than one read of the file
    auto word = [](FileBytes& file, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + (size_t)i] = (unsigned char)(value >> (24 - 8 * i));
    };
    FileBytes plain = Zeros(256);
    for (unsigned long row = 1; row <= kRows; ++row) {
        const size_t at = plain.size();
        plain.resize(at + 19);
        memcpy(&plain[at], "RcSt", 4);
        word(plain, at + 4, (uint32_t)row);
        word(plain, at + 8, 7);
        plain[at + 12] = 1;
        plain[at + 13] = (unsigned char)kColumn;
        plain[at + 14] = 3;
        word(plain, at + 15, (uint32_t)(row * 10));
    }
    auto start = [](unsigned long row) { return 256 + (size_t)(row - 1) * 19; };
    auto find = [&](const FileBytes& bytes, long low, long high, std::string* rows) {
        TovikKeyRange range;
        range.AtLeast(low);
        range.AtMost(high);
        SimpleVector<unsigned long> rowIDs;
        if (!TovikIndex::FindInFile(new MemoryFile(bytes.data(), bytes.size()), kColumn, range, rowIDs))
            return false;
        rows->clear();
        for (unsigned long i = 0; i < rowIDs.count; ++i)
            *rows += (i ? " " : "") + std::to_string(rowIDs.items[i]);
        return true;
    };
    std::string rows;
    // Each place in a group of eight, within the groups and at the end.
    for (unsigned long row : {1ul, 2ul, 3ul, 4ul, 5ul, 6ul, 7ul, 8ul, 9ul, 3451ul, 6467ul, 6468ul, 6469ul, 6995ul, kRows}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(find(plain, (long)row * 10, (long)row * 10, &rows));
        EXPECT_EQ(std::to_string(row), rows);
        // A range: the row before (where there is one), the row, the next.
        ASSERT_TRUE(find(plain, (long)row * 10 - 19, (long)row * 10 + 10, &rows));
        std::string around = std::to_string(row);
        if (row > 1)
            around = std::to_string(row - 1) + " " + around;
        if (row < kRows)
            around += " " + std::to_string(row + 1);
        EXPECT_EQ(around, rows);

        // The record deleted: no longer found, and the others still are.
        FileBytes changed = plain;
        memcpy(&changed[start(row)], "Trsh", 4);
        ASSERT_TRUE(find(changed, (long)row * 10, (long)row * 10, &rows));
        EXPECT_EQ("", rows);
        ASSERT_TRUE(find(changed, 10, (long)kRows * 10, &rows));
        EXPECT_EQ(kRows - 1, (unsigned long)std::count(rows.begin(), rows.end(), ' ') + 1);

        // Another column's Integer may hold any value: that row is given
        // for every value asked.
        changed = plain;
        changed[start(row) + 13] = (unsigned char)(kColumn + 1);
        ASSERT_TRUE(find(changed, 5, 5, &rows));
        EXPECT_EQ(std::to_string(row), rows);

        // A broken tag, or a body length that does not fit the file.
        changed = plain;
        memcpy(&changed[start(row)], "Junk", 4);
        EXPECT_FALSE(find(changed, 5, 5, &rows));
        changed = plain;
        word(changed, start(row) + 8, 0x7FFFFFFF);
        EXPECT_FALSE(find(changed, 5, 5, &rows));
    }
    // Deleted records scattered through the file (every fifth row): the
    // groups take them too, and never give a deleted row, its value asked
    // or not; damage among them still fails the search.
    FileBytes scattered = plain;
    for (unsigned long row = 5; row <= kRows; row += 5)
        memcpy(&scattered[start(row)], "Trsh", 4);
    for (unsigned long row : {1ul, 4ul, 5ul, 6ul, 3001ul, 3005ul, 6468ul, 6999ul, kRows}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(find(scattered, (long)row * 10, (long)row * 10, &rows));
        EXPECT_EQ(row % 5 == 0 ? "" : std::to_string(row), rows);
        FileBytes changed = scattered;
        memcpy(&changed[start(row)], "RcSu", 4);
        EXPECT_FALSE(find(changed, 5, 5, &rows));
        changed = scattered;
        changed[start(row) + 13] = (unsigned char)(kColumn + 1);  // may hold any value
        ASSERT_TRUE(find(changed, 5, 5, &rows));
        EXPECT_EQ(row % 5 == 0 ? "" : std::to_string(row), rows);
    }
    ASSERT_TRUE(find(scattered, 0, (long)kRows * 10, &rows));
    EXPECT_EQ(kRows - kRows / 5, (unsigned long)std::count(rows.begin(), rows.end(), ' ') + 1);

    // A value that no row holds, and a range that holds none.
    ASSERT_TRUE(find(plain, 15, 15, &rows));
    EXPECT_EQ("", rows);
    ASSERT_TRUE(find(plain, 30, 20, &rows));
    EXPECT_EQ("", rows);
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

namespace {

// The same changes, on an index loaded from its file and on one awaiting its
// entries (its column list read, the entries left in a copy of the file),
// leave the same bytes in the two files: those the awaiting index writes
// into its file as they are (PrepareChanges, SaveChanges), or, where it
// declines, those it writes once loaded (as the table does). Loading an
// awaiting index applies its changes as the loaded index took them. Rows
// are added (new to the file or not), changed in place, changed beyond
// their record, deleted and added again; the index is emptied and filled
// again.
TEST(Index, ChangesAwaitingTheEntriesWriteWhatTheLoadedIndexWrites)
{
    MemoryDisk loadedDisk, awaitingDisk;
    std::unique_ptr<TovikIndex> loadedMade(new TovikIndex(*Columns({1, 2})));
    TovikIndex& loaded = *loadedMade;
    for (unsigned long row = 1; row <= 300; ++row)
        loaded.Add(Keys{Int((long)row), Text(("t" + std::to_string(row % 7)).c_str())}.list, row);
    ASSERT_TRUE(loaded.SaveToFile(new MemoryFile(&loadedDisk, "t.i.idx")));
    awaitingDisk.files = loadedDisk.files;

    std::mt19937 random(11);
    int prepared = 0, declined = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<TovikIndex> made(new TovikIndex(*Columns({})));
        TovikIndex& awaiting = *made;
        ASSERT_TRUE(awaiting.ReadColumnIDs(new MemoryFile(&awaitingDisk, "t.i.idx")));
        ASSERT_TRUE(awaiting.AwaitsLoad());
        // A twin of the awaiting index, loaded after the changes.
        std::unique_ptr<TovikIndex> twinMade(new TovikIndex(*Columns({})));
        TovikIndex& twin = *twinMade;
        ASSERT_TRUE(twin.ReadColumnIDs(new MemoryFile(&awaitingDisk, "t.i.idx")));
        const int changes = round == 45 ? 400 : 1 + (int)(random() % 8);
        for (int change = 0; change < changes; ++change) {
            const unsigned long row = round == 45 ? (unsigned long)change + 1 : random() % 330 + 1;
            TovikValue value;
            const bool inFile = loaded.GetColumnValue(row, 1, value);
            auto add = [&](const Keys& keys) {
                // A row the file does not hold may be said new.
                const bool fresh = !inFile && random() % 2;
                for (TovikIndex* index : {&loaded, &awaiting, &twin})
                    if (fresh)
                        index->AddNewRow(keys.list, row);
                    else
                        index->Add(keys.list, row);
            };
            switch (round == 45 ? 0 : random() % 4) {
            case 0:
                for (TovikIndex* index : {&loaded, &awaiting, &twin})
                    index->Delete(Keys{}.list, row);
                break;
            case 1:  // a text of the same length fits the record
                add(Keys{Int((long)random() % 1000), Text(("u" + std::to_string(row % 7)).c_str())});
                break;
            case 2:
                add(Keys{Int((long)row), Text(round % 20 == 7 ? "a text too long to fit" : "v1")});
                break;
            default:
                for (TovikIndex* index : {&loaded, &awaiting, &twin})
                    index->Delete(Keys{}.list, row);
                add(Keys{Int((long)row * 3), Text("w")});
                break;
            }
        }
        ASSERT_TRUE(twin.LoadFromFile(new MemoryFile(&awaitingDisk, "t.i.idx")));
        EXPECT_EQ(Entries(loaded), Entries(twin));
        EXPECT_TRUE(awaiting.IsChanged());

        if (loaded.CanSaveChanges()) {
            ASSERT_TRUE(loaded.SaveChanges(new MemoryFile(&loadedDisk, "t.i.idx")));
        } else {
            loadedDisk.files.erase("t.i.idx");
            ASSERT_TRUE(loaded.SaveToFile(new MemoryFile(&loadedDisk, "t.i.idx")));
        }
        if (awaiting.PrepareChanges(new MemoryFile(&awaitingDisk, "t.i.idx"))) {
            ++prepared;
            ASSERT_TRUE(awaiting.CanSaveChanges());
            ASSERT_TRUE(awaiting.SaveChanges(new MemoryFile(&awaitingDisk, "t.i.idx")));
            EXPECT_TRUE(awaiting.AwaitsLoad());
            EXPECT_FALSE(awaiting.IsChanged());
        } else {
            ++declined;
            EXPECT_FALSE(awaiting.CanSaveChanges());
            EXPECT_FALSE(awaiting.SaveToFile(new MemoryFile(&awaitingDisk, "t.i.new"))) << "the entries are unread";
            ASSERT_TRUE(awaiting.LoadFromFile(new MemoryFile(&awaitingDisk, "t.i.idx")));
            if (awaiting.CanSaveChanges()) {
                ASSERT_TRUE(awaiting.SaveChanges(new MemoryFile(&awaitingDisk, "t.i.idx")));
            } else {
                awaitingDisk.files.erase("t.i.idx");
                ASSERT_TRUE(awaiting.SaveToFile(new MemoryFile(&awaitingDisk, "t.i.idx")));
            }
        }
        ASSERT_EQ(loadedDisk.files["t.i.idx"], awaitingDisk.files["t.i.idx"]);
    }
    EXPECT_GT(prepared, 40);
    EXPECT_GT(declined, 2);
}

// An awaiting index declines to write its changes into a file that is not
// as it read it, that shows damage or holds a changed row twice, or that
// its changes would leave without entries or with more trash than entries;
// and it takes back nothing of changes dropped.
TEST(Index, AnAwaitingIndexDeclinesWhatItCannotWriteInPlace)
{
    // Rows 1 to `rows`, one Integer each.
    auto make = [](MemoryDisk& disk, unsigned long rows) {
        TovikIndex index(*Columns({1}));
        for (unsigned long row = 1; row <= rows; ++row)
            index.Add(Keys{Int((long)row)}.list, row);
        return index.SaveToFile(new MemoryFile(&disk, "t.i.idx"));
    };
    struct Case {
        const char* what;
        unsigned long rows;
        // Done to the file after the column list was read.
        void (*spoil)(FileBytes& file);
        void (*change)(TovikIndex& index);
        bool prepared;
    };
    auto deleteRow2 = [](TovikIndex& index) { index.Delete(Keys{}.list, 2); };
    const Case cases[] = {
        {"a row deleted", 5, nullptr, deleteRow2, true},
        {"a row added", 5, nullptr, [](TovikIndex& index) { index.AddNewRow(Keys{Int(6)}.list, 6); }, true},
        {"the file grew since", 5, [](FileBytes& file) { file.push_back(0); }, deleteRow2, false},
        {"a record's tag spoilt", 5, [](FileBytes& file) { file[256 + 19 * 3] = 'x'; }, deleteRow2, false},
        {"row 2 twice", 5,
         [](FileBytes& file) {
             // Row 5's record names row 2.
             file[256 + 19 * 4 + 7] = 2;
         },
         deleteRow2, false},
        {"a new row's spoilt record is not read", 5, [](FileBytes& file) { file[256 + 19 * 3] = 'x'; },
         [](TovikIndex& index) { index.AddNewRow(Keys{Int(6)}.list, 6); }, true},
        {"a value that outgrows its record", 5, nullptr,
         [](TovikIndex& index) { index.Add(Keys{Text("far longer than four bytes")}.list, 3); }, false},
        {"every entry deleted", 3, nullptr,
         [](TovikIndex& index) {
             for (unsigned long row = 1; row <= 3; ++row)
                 index.Delete(Keys{}.list, row);
         },
         false},
        {"more trash than entries", 10000, nullptr,
         [](TovikIndex& index) {
             for (unsigned long row = 1; row <= 8000; ++row)
                 index.Delete(Keys{}.list, row);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDisk disk;
        ASSERT_TRUE(make(disk, c.rows));
        TovikIndex index(*Columns({}));
        ASSERT_TRUE(index.ReadColumnIDs(new MemoryFile(&disk, "t.i.idx")));
        if (c.spoil)
            c.spoil(disk.files["t.i.idx"]);
        const FileBytes before = disk.files["t.i.idx"];
        c.change(index);
        EXPECT_EQ(c.prepared, index.PrepareChanges(new MemoryFile(&disk, "t.i.idx")));
        EXPECT_EQ(c.prepared, index.CanSaveChanges());
        EXPECT_EQ(before, disk.files["t.i.idx"]) << "preparing writes nothing";
        // Dropped, the changes leave the index as its file is.
        index.DropPendingChanges();
        EXPECT_FALSE(index.IsChanged());
        EXPECT_FALSE(index.CanSaveChanges());
        EXPECT_EQ(0, index.QtyPendingChanges());
    }
}

}  // namespace

#include "dbengine/storage/TovikStorage.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "dbengine/StorageTesting.h"
#include "dbengine/storage/TovikDiskFile.h"
#include "dbengine/storage/TovikRecordBody.h"
#include "support/ProgramRun.h"

namespace {

// Row 1 of the golden table: Integer 42, the ASCII String "Hi", Double 1.5.
const char kGoldenRow1[] =
    "'RcSt' 00000001 00000021"          // tag, row ID, body length 33
    " 03  01 03  02 05  03 07"          // three values: column IDs and types
    " 0000002A"                         // 42
    " 00000002 00000002 00000600 'Hi'"  // capacity, length, ASCII, text
    " 3FF8000000000000";                // 1.5

// Row 2: Boolean, a Date in column 300 (a two-byte chunk count), the empty
// String (encoding code 0) and three Binary bytes holding a NUL.
const char kGoldenRow2[] =
    "'RcSt' 00000002 00000034"
    " 04  01 0C  FF2E 08  02 05  04 0E"
    " 01"
    " 0000000A 0000000A '1984-05-06'"
    " 00000000 00000000 00000000"
    " 00000003 00000003 41 00 42";

TovikValue BinaryValue(const char* bytes, long length)
{
    TovikValue value;
    value.SetText(StringFromBytes(bytes, length, kEncodingUnknown), kTypeBinary);
    return value;
}

void AddGoldenRows(TovikStorage& storage)
{
    OwnedRow row1{{1, Int(42)}, {2, Text("Hi")}, {3, Dbl(1.5)}};
    OwnedRow row2{{1, Bool(true)},
                  {300, TypedText("1984-05-06", kTypeDate)},
                  {2, Text("")},
                  {4, BinaryValue("A\0B", 3)}};
    ASSERT_TRUE(storage.AddNewRecord(1, row1.values));
    ASSERT_TRUE(storage.AddNewRecord(2, row2.values));
}

}  // namespace

TEST(RecordFile, ChunkCountsTakeOneByteEach254)
{
    unsigned char bytes[16];
    unsigned char* end = WriteChunk(WriteChunk(WriteChunk(bytes, 100), 300), 600);
    EXPECT_EQ(Hex("64 FF2E FFFF5C"), FileBytes(bytes, end));
    EXPECT_EQ(1, ChunkSize(0));
    EXPECT_EQ(1, ChunkSize(254));
    EXPECT_EQ(2, ChunkSize(255));
    EXPECT_EQ(2, ChunkSize(508));
    EXPECT_EQ(3, ChunkSize(509));
    EXPECT_EQ(Hex("FE"), FileBytes(bytes, WriteChunk(bytes, 254)));
    EXPECT_EQ(Hex("FF01"), FileBytes(bytes, WriteChunk(bytes, 255)));

    FileBytes listing = Hex("64 FF2E FFFF5C FFFF");
    MemoryFile file(listing.data(), listing.size());
    TovikRecordReader in(&file, (long)listing.size());
    unsigned long n = 0;
    ASSERT_TRUE(ByteChunkDecode(in, n));
    EXPECT_EQ(100u, n);
    ASSERT_TRUE(ByteChunkDecode(in, n));
    EXPECT_EQ(300u, n);
    ASSERT_TRUE(ByteChunkDecode(in, n));
    EXPECT_EQ(600u, n);
    EXPECT_FALSE(ByteChunkDecode(in, n)) << "the record ends inside the count";
}

TEST(RecordFile, NewStorageHasNoRecordsAndTakesItsMetadataBlockWithItsFirstWrite)
{
    MemoryDisk disk;
    {
        // Opening writes nothing; the first record goes past the block.
        auto storage = OpenTable(disk, false);
        EXPECT_EQ(0u, disk.files["t.dat"].size());
        EXPECT_FALSE(storage->GoToFirstRecord());
        EXPECT_EQ(0, storage->QtyRows());
        OwnedRow row{{1, Int(7)}};
        ASSERT_TRUE(storage->AddNewRecord(1, row.values));
        EXPECT_EQ(256, storage->GetRecordStart());
    }
    disk.files.erase("t.dat");
    auto storage = OpenTable(disk);
    EXPECT_EQ(0u, disk.files["t.dat"].size());
    EXPECT_FALSE(storage->GoToFirstRecord());
    EXPECT_EQ(0, storage->QtyRows());

    string metadata;
    ASSERT_TRUE(storage->WriteMetadata(string("last ids")));
    ASSERT_TRUE(storage->ReadMetadata(&metadata));
    EXPECT_EQ(256, metadata.Length());
    EXPECT_EQ(Hex("'last ids'") + Zeros(248),
              FileBytes(metadata.CString(), metadata.CString() + 256));
}

// The files our code writes equal, byte for byte, the listings made from the
// record, body and map layouts; and they read back.
TEST(RecordFile, GoldenRecordAndMapFiles)
{
    MemoryDisk disk;
    {
        auto storage = OpenTable(disk);
        AddGoldenRows(*storage);
    }
    EXPECT_EQ(Zeros(256) + Hex(kGoldenRow1) + Hex(kGoldenRow2), disk.files["t.dat"]);
    EXPECT_EQ(Hex("'RMap' 00000002  00000001 00000100  00000002 0000012D 'MEnd'"),
              disk.files["t.map"]);

    auto storage = OpenTable(disk);
    EXPECT_EQ(std::string("1=1:3:42|2:5:Hi|3:7:1.5\n"
                          "2=1:12:TRUE|300:8:1984-05-06@ffff|2:5:|4:14:A\0B@ffff\n",
                          77),
              ScanRows(*storage));
    ASSERT_TRUE(storage->GoToRowID(2, false));
    OwnedRow row;
    ASSERT_TRUE(storage->ReadRecordValues(row.values));
    ASSERT_EQ(4u, row.values.count);
    EXPECT_EQ(3, row.values.items[3]->Text().Length());
    EXPECT_EQ(0, memcmp("A\0B", row.values.items[3]->Text().CString(), 3));
    EXPECT_TRUE(row.values.items[2]->Text().IsEmpty());
    EXPECT_FALSE(row.values.items[2]->IsNull());
}

// Every stored type comes back with its type and payload; texts keep their
// encoding code (dates and binary come back tagged unknown); the engine's
// typed NULL is written as its type's zero, the untyped NULL as a type byte
// alone.
TEST(RecordFile, EveryValueTypeRoundTrips)
{
    TovikValue negativeZero = Dbl(-0.0);
    struct Case {
        TovikValue value;
        const char* read;
    } cases[] = {
        {Int(0), "3:0"},
        {Int(2147483647), "3:2147483647"},
        {Int(-2147483647 - 1), "3:-2147483648"},
        {Bool(false), "12:FALSE"},
        {Bool(true), "12:TRUE"},
        {Dbl(1e300), "7:1.0000000000000001e+300"},
        {negativeZero, "7:-0"},
        {Text(""), "5:"},
        {Text("caf\xC3\xA9", kEncodingUTF8), "5:caf\xC3\xA9@8000100"},
        {Bytes("caf\x8E", 4, kEncodingMacRoman), "5:caf\x8E@0"},
        {Bytes("a\0b\0", 4, kEncodingUTF16), "5:a"},  // checked byte-wise below
        {TypedText("12:34:56", kTypeTime), "9:12:34:56@ffff"},
        {TypedText("1984-05-06 12:34:56", kTypeTimestamp), "10:1984-05-06 12:34:56@ffff"},
        {BinaryValue("", 0), "14:"},
        {Null(kTypeNone), "0:NULL"},
        {Null(kTypeInteger), "3:0"},
        {Null(kTypeString), "5:NULL"},
    };
    MemoryDisk disk;
    {
        auto storage = OpenTable(disk);
        OwnedRow row;
        for (const Case& c : cases)
            row.values.push_back(new TovikValueWithID(c.value, row.values.count + 1));
        ASSERT_TRUE(storage->AddNewRecord(7, row.values));
    }
    auto storage = OpenTable(disk);
    ASSERT_TRUE(storage->GoToRowID(7, false));
    OwnedRow row;
    ASSERT_TRUE(storage->ReadRecordValues(row.values));
    ASSERT_EQ(sizeof cases / sizeof cases[0], row.values.count);
    for (unsigned long i = 0; i < row.values.count; ++i) {
        SCOPED_TRACE(cases[i].read);
        EXPECT_EQ(i + 1, row.values.items[i]->ColumnID());
        if (cases[i].value.GetType() == kTypeString &&
            cases[i].value.Text().GetEncoding() == kEncodingUTF16) {
            string text = row.values.items[i]->Text();
            EXPECT_EQ(kEncodingUTF16, text.GetEncoding());
            EXPECT_EQ(4, text.Length());
            EXPECT_EQ(0, memcmp("a\0b\0", text.CString(), 4));
            continue;
        }
        EXPECT_EQ(cases[i].read, Describe(*row.values.items[i]));
    }
    EXPECT_TRUE(signbit(row.values.items[6]->GetDouble()));
    // Each value read alone is the one the whole read gives.
    for (unsigned long i = 0; i < row.values.count; ++i) {
        SCOPED_TRACE(cases[i].read);
        TovikValue value;
        bool found = false;
        ASSERT_TRUE(storage->ReadRecordValue(i + 1, value, &found));
        EXPECT_TRUE(found);
        EXPECT_EQ(Describe(*row.values.items[i]), Describe(value));
    }
    EXPECT_FALSE(storage->IsDamaged());
}

// A body too long to read at once is read whole only: a value alone is
// declined, and the caller reads the record.
TEST(RecordFile, AValueAloneIsDeclinedForALongBody)
{
    MemoryDisk disk;
    const std::string longText(TovikStorage::kInMemoryBody + 10, 'x');
    {
        auto storage = OpenTable(disk);
        OwnedRow row{{1, Text(longText.c_str())}, {2, Int(5)}};
        ASSERT_TRUE(storage->AddNewRecord(3, row.values));
    }
    auto storage = OpenTable(disk);
    ASSERT_TRUE(storage->GoToRowID(3, false));
    TovikValue value = Int(77);
    bool found = true;
    EXPECT_FALSE(storage->ReadRecordValue(2, value, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(77, value.GetInteger());
}

TEST(RecordFile, AppendMakesTheRecordCurrentAndScansFindIt)
{
    MemoryDisk disk;
    auto storage = OpenTable(disk);
    OwnedRow row{{1, Int(5)}, {2, Text("five")}};
    ASSERT_TRUE(storage->AddNewRecord(1, row.values));
    EXPECT_EQ(1u, storage->GetRowID());
    EXPECT_FALSE(storage->NextRecord());
    ASSERT_TRUE(storage->GoToFirstRecord());
    EXPECT_EQ(1u, storage->GetRowID());
    EXPECT_EQ("1:3:5|2:5:five", CurrentRow(*storage));
    EXPECT_EQ(1, storage->QtyRows());
}

// Values that fit are rewritten in place; a longer text moves the record:
// the new one is appended and the old one tagged "Trsh"; columns not given
// keep their values, new ones are added.
TEST(RecordFile, UpdateInPlaceOrByMovingTheRecord)
{
    MemoryDisk disk;
    auto storage = OpenTable(disk);
    OwnedRow first{{1, Int(1)}, {2, Text("abcdef")}, {3, Dbl(2.5)}};
    OwnedRow second{{1, Int(2)}};
    ASSERT_TRUE(storage->AddNewRecord(1, first.values));
    ASSERT_TRUE(storage->AddNewRecord(2, second.values));

    ASSERT_TRUE(storage->GoToRowID(1, false));
    long start = storage->GetRecordStart();
    OwnedRow integer{{1, Int(100)}};
    ASSERT_TRUE(storage->UpdateRecord(integer.values));
    OwnedRow shorter{{2, Text("ab")}};
    ASSERT_TRUE(storage->UpdateRecord(shorter.values));
    ASSERT_TRUE(storage->GoToRowID(1, false));
    EXPECT_EQ(start, storage->GetRecordStart());
    EXPECT_EQ("1:3:100|2:5:ab|3:7:2.5", CurrentRow(*storage))
        << "spare bytes after a shorter body are ignored";
    ASSERT_TRUE(storage->FlushToDisk());
    size_t length = disk.files["t.dat"].size();

    OwnedRow longer{{2, Text("a much longer text")}, {4, Int(4)}};
    ASSERT_TRUE(storage->UpdateRecord(longer.values));
    ASSERT_TRUE(storage->FlushToDisk());
    EXPECT_EQ(Hex("'Trsh'"), FileBytes(disk.files["t.dat"].begin() + start,
                                       disk.files["t.dat"].begin() + start + 4));
    EXPECT_EQ((long)length, storage->GetRecordStart());
    EXPECT_EQ(3, storage->QtyRows()) << "a moved row is listed again";
    EXPECT_EQ("2=1:3:2\n1=1:3:100|2:5:a much longer text|3:7:2.5|4:3:4\n", ScanRows(*storage));
    ASSERT_TRUE(storage->GoToRowID(1, false));
    EXPECT_EQ((long)length, storage->GetRecordStart());

    storage.reset();
    storage = OpenTable(disk);
    ASSERT_TRUE(storage->GoToRowID(1, false));
    EXPECT_EQ((long)length, storage->GetRecordStart()) << "the saved map points at the new record";
}

// The kept list of live rows is what a walk of the file finds after every
// kind of write: appends, updates in place and by moving, deletions.
TEST(RecordFile, KeptLiveRowIDsFollowEveryWrite)
{
    MemoryDisk disk;
    auto storage = OpenTable(disk);
    auto walk = [&storage]() {
        std::vector<unsigned long> ids;
        for (bool more = storage->GoToFirstRecord(); more; more = storage->NextRecord())
            ids.push_back(storage->GetRowID());
        return ids;
    };
    auto kept = [&storage]() {
        const SimpleVector<unsigned long>& ids = storage->LiveRowIDs();
        return std::vector<unsigned long>(ids.items, ids.items + ids.count);
    };
    auto go = [&storage](unsigned long id) { return storage->GoToRowID(id, true); };
    OwnedRow shortText{{1, Text("ab")}};
    OwnedRow longText{{1, Text("a text too long for the record it replaces")}};
    const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
        {"append 1", [&] { return storage->AddNewRecord(1, shortText.values); }},
        {"append 2", [&] { return storage->AddNewRecord(2, shortText.values); }},
        {"append 3", [&] { return storage->AddNewRecord(3, shortText.values); }},
        {"update 1 in place", [&] { return go(1) && storage->UpdateRecord(shortText.values); }},
        {"move 1 to the end", [&] { return go(1) && storage->UpdateRecord(longText.values); }},
        {"delete 3", [&] { return go(3) && storage->DeleteRecord(); }},
        {"append 4", [&] { return storage->AddNewRecord(4, shortText.values); }},
    };
    EXPECT_TRUE(kept().empty());
    size_t longest = 0;
    for (const auto& write : writes) {
        ASSERT_TRUE(write.second()) << write.first;
        const std::vector<unsigned long> found = kept();
        EXPECT_EQ(walk(), found) << write.first;
        EXPECT_EQ(walk(), kept()) << write.first << ": a walk leaves the kept list as it was";
        longest = std::max(longest, found.size());
    }
    EXPECT_EQ(3u, longest);
    storage.reset();
    storage = OpenTable(disk);
    EXPECT_EQ(walk(), kept()) << "after reopening";
}

// Rows read again right after a walk (as a scan reads them, in the walk's
// order, and in reverse) read as a fresh opening of the same files reads
// them: with nothing written since the walk, and after each kind of write,
// made at once or held back first.
TEST(RecordFile, RowsReadAfterAWalkReadAsAFreshOpeningReadsThem)
{
    OwnedRow shortText{{1, Text("ab")}};
    OwnedRow longText{{1, Text("a text too long for the record it replaces")}};
    const std::vector<std::pair<const char*, std::function<bool(TovikStorage&)>>> writes = {
        {"nothing", [](TovikStorage&) { return true; }},
        {"append 7", [&](TovikStorage& s) { return s.AddNewRecord(7, shortText.values); }},
        {"update 2 in place", [&](TovikStorage& s) { return s.GoToRowID(2, true) && s.UpdateRecord(shortText.values); }},
        {"move 2 to the end", [&](TovikStorage& s) { return s.GoToRowID(2, true) && s.UpdateRecord(longText.values); }},
        {"delete 4", [&](TovikStorage& s) { return s.GoToRowID(4, true) && s.DeleteRecord(); }},
        {"metadata", [](TovikStorage& s) { return s.WriteMetadata(string("changed")); }},
    };
    // Each row asked for both ways, with where its record lies and what it
    // holds; rows 0 and 8 are unknown.
    auto reads = [](TovikStorage& storage, std::vector<unsigned long> order) {
        order.insert(order.begin(), 0);
        order.push_back(8);
        std::string text;
        for (unsigned long id : order)
            for (bool skipDeleted : {false, true}) {
                text += std::to_string(id) + (skipDeleted ? " live: " : ": ");
                text += storage.GoToRowID(id, skipDeleted)
                            ? std::to_string(storage.GetRecordStart()) + "-" +
                                  std::to_string(storage.GetRecordEnd()) + " " + CurrentRow(storage)
                            : std::string("none");
                text += "\n";
            }
        return text;
    };
    for (bool held : {false, true})
        for (const auto& write : writes) {
            SCOPED_TRACE(std::string(write.first) + (held ? ", held" : ""));
            MemoryDisk disk;
            {
                auto storage = OpenTable(disk);
                for (unsigned long id = 1; id <= 6; ++id) {
                    OwnedRow row{{1, Int((long)id)}, {2, Text("abcdef")}};
                    ASSERT_TRUE(storage->AddNewRecord(id, row.values));
                }
                ASSERT_TRUE(storage->GoToRowID(5, true) && storage->DeleteRecord());
            }
            auto storage = OpenTable(disk);
            const SimpleVector<unsigned long>& live = storage->LiveRowIDs();
            std::vector<unsigned long> order(live.items, live.items + live.count);
            ASSERT_EQ((std::vector<unsigned long>{1, 2, 3, 4, 6}), order);
            if (held)
                storage->HoldOverwrites(storage->FileLength());
            ASSERT_TRUE(write.second(*storage));
            if (held) {
                ASSERT_TRUE(storage->WriteHeldWrites());
            }
            ASSERT_TRUE(storage->FlushToDisk());
            auto fresh = OpenTable(disk);
            const std::string expected = reads(*fresh, order);
            EXPECT_EQ(expected, reads(*storage, order));
            std::reverse(order.begin(), order.end());
            EXPECT_EQ(reads(*fresh, order), reads(*storage, order));
            EXPECT_FALSE(storage->IsDamaged());
        }
}

TEST(RecordFile, DeletedRecordsAreSkippedButReachedByRowIDUntilTheMapIsRebuilt)
{
    MemoryDisk disk;
    {
        auto storage = OpenTable(disk);
        for (unsigned long id = 1; id <= 3; ++id) {
            OwnedRow row{{1, Int((long)id * 10)}};
            ASSERT_TRUE(storage->AddNewRecord(id, row.values));
        }
        ASSERT_TRUE(storage->GoToRowID(2, false));
        ASSERT_TRUE(storage->DeleteRecord());
        EXPECT_EQ("1=1:3:10\n3=1:3:30\n", ScanRows(*storage));
        EXPECT_EQ(3, storage->QtyRows());
        ASSERT_TRUE(storage->GoToRowID(2, false));
        EXPECT_EQ("1:3:20", CurrentRow(*storage));
        OwnedRow longer{{2, Text("never brought back")}};
        EXPECT_FALSE(storage->UpdateRecord(longer.values));
        EXPECT_FALSE(storage->GoToRowID(2, true));
    }
    {
        auto storage = OpenTable(disk);
        ASSERT_TRUE(storage->GoToRowID(2, false)) << "the saved map still lists the row";
        EXPECT_EQ(3, storage->QtyRows());
    }
    disk.files["t.map"] =
        Hex("'Drty'") + FileBytes(disk.files["t.map"].begin() + 4, disk.files["t.map"].end());
    auto storage = OpenTable(disk);
    EXPECT_EQ(2, storage->QtyRows()) << "a rebuilt map lists live records only";
    EXPECT_FALSE(storage->GoToRowID(2, false));
    EXPECT_TRUE(storage->GoToRowID(3, false));
}

// The map is marked "Drty" before the first append after opening or saving,
// and "RMap" again at the next flush. A map that is dirty, short or missing
// is rebuilt from the records.
TEST(RecordFile, MapIsMarkedDirtyBeforeAppendsAndRebuiltWhenNotCurrent)
{
    MemoryDisk disk;
    {
        auto storage = OpenTable(disk);
        OwnedRow row{{1, Int(1)}};
        ASSERT_TRUE(storage->AddNewRecord(1, row.values));
        EXPECT_EQ(Hex("'Drty'"), disk.files["t.map"]);
        ASSERT_TRUE(storage->FlushToDisk());
        EXPECT_EQ(Hex("'RMap' 00000001 00000001 00000100 'MEnd'"), disk.files["t.map"]);
        ASSERT_TRUE(storage->AddNewRecord(2, row.values));
        EXPECT_EQ(Hex("'Drty'"),
                  FileBytes(disk.files["t.map"].begin(), disk.files["t.map"].begin() + 4));
    }
    const FileBytes map = disk.files["t.map"];
    ASSERT_EQ(Hex("'RMap' 00000002 00000001 00000100 00000002 00000113 'MEnd'"), map);

    struct Damage {
        const char* what;
        FileBytes map;
    } damages[] = {
        {"dirty", Hex("'Drty'") + FileBytes(map.begin() + 4, map.end())},
        {"short list", FileBytes(map.begin(), map.end() - 5)},
        {"no end tag", FileBytes(map.begin(), map.end() - 4) + Hex("'MEnX'")},
        {"count beyond the file", Hex("'RMap' 7FFFFFFF 00000001 00000100 'MEnd'")},
        {"negative count", Hex("'RMap' FFFFFFFF 'MEnd'")},
        {"empty", FileBytes()},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        disk.files["t.map"] = damage.map;
        {
            auto storage = OpenTable(disk);
            EXPECT_EQ(2, storage->QtyRows());
            EXPECT_TRUE(storage->GoToRowID(2, false));
            EXPECT_TRUE(storage->GoToRowID(1, false));
        }
        EXPECT_EQ(map, disk.files["t.map"]) << "rebuilt and saved";
    }
    std::unique_ptr<TovikStorage> storage(
        new TovikStorage(new MemoryFile(&disk, "t.dat"), nullptr));
    EXPECT_EQ(2, storage->QtyRows());
    EXPECT_TRUE(storage->GoToRowID(2, false));
}

// A map entry that leads to no record of its row is not believed: the row
// is looked for by scanning, and no other row's record is returned.
TEST(RecordFile, MapPositionsThatLeadElsewhereFallBackToTheScan)
{
    MemoryDisk disk;
    {
        auto storage = OpenTable(disk);
        AddGoldenRows(*storage);
    }
    disk.files["t.map"] =
        Hex("'RMap' 00000003  00000001 0000012D  00000002 00000010  00000003 00000100 'MEnd'");
    auto storage = OpenTable(disk);
    ASSERT_TRUE(storage->GoToRowID(1, false));
    EXPECT_EQ(256, storage->GetRecordStart());
    ASSERT_TRUE(storage->GoToRowID(2, false));
    EXPECT_EQ(0x12D, storage->GetRecordStart());
    EXPECT_FALSE(storage->GoToRowID(3, false));
}

// After opening, a few rows are found through a binary search of the map
// where it lies. Whatever that search cannot trust (a listing of a record
// since moved or deleted, row IDs listed out of order) is found as the whole
// map finds it: each row's last listing.
TEST(RecordFile, RowsLookedUpAfterOpeningAreFoundAtTheirLastListing)
{
    struct Case {
        const char* what;
        std::vector<unsigned long> rowIDs;  // in the order of adding
    } cases[] = {
        {"ascending", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"out of order", {12, 3, 7, 1, 11, 5, 9, 2, 10, 4, 8, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDisk disk;
        std::vector<std::pair<unsigned long, long>> starts;  // row ID, record start
        {
            auto storage = OpenTable(disk);
            for (unsigned long id : c.rowIDs) {
                OwnedRow row{{1, Int((long)id)}};
                ASSERT_TRUE(storage->AddNewRecord(id, row.values));
            }
            // Row 4 moves (listed again further on), row 9 is deleted.
            ASSERT_TRUE(storage->GoToRowID(4, true));
            OwnedRow longer{{2, Text("moved to the end of the file")}};
            ASSERT_TRUE(storage->UpdateRecord(longer.values));
            ASSERT_TRUE(storage->GoToRowID(9, true));
            ASSERT_TRUE(storage->DeleteRecord());
            for (unsigned long id = 1; id <= 12; ++id) {
                ASSERT_TRUE(storage->GoToRowID(id, false));
                starts.push_back(std::make_pair(id, storage->GetRecordStart()));
            }
        }
        // Each row from a fresh opening, so each is among the first lookups.
        for (const std::pair<unsigned long, long>& row : starts) {
            auto storage = OpenTable(disk);
            ASSERT_TRUE(storage->GoToRowID(row.first, false)) << row.first;
            EXPECT_EQ(row.second, storage->GetRecordStart()) << row.first;
            EXPECT_EQ(row.first != 9, storage->GoToRowID(row.first, true)) << row.first;
            EXPECT_FALSE(storage->IsDamaged());
        }
        auto storage = OpenTable(disk);
        EXPECT_FALSE(storage->GoToRowID(13, false)) << "a row the map does not list";
        EXPECT_EQ("1:3:4|2:5:moved to the end of the file", (storage->GoToRowID(4, true), CurrentRow(*storage)));
    }
}

// Damaged record files stop the scan with the storage's error line, read
// values only as far as the record holds them, and never read or allocate
// beyond the file.
// Rebuilding the map cuts away a record that runs past the end of the file
// only when it is an unfinished append; a record whose length was damaged,
// with records after it, keeps the file as it is.
TEST(RecordFile, RebuildCutsOnlyAnUnfinishedAppend)
{
    MemoryDisk disk;
    long starts[4] = {};
    {
        auto storage = OpenTable(disk);
        for (unsigned long id = 1; id <= 3; ++id) {
            OwnedRow row{{1, Int((long)id)}, {2, Text("some text")}};
            ASSERT_TRUE(storage->AddNewRecord(id, row.values));
            starts[id] = storage->GetRecordStart();
        }
        starts[0] = (long)disk.files["t.dat"].size();
    }
    const FileBytes whole = disk.files["t.dat"];
    const FileBytes dirty = Hex("'Drty'");

    struct Case {
        const char* what;
        FileBytes file;
        size_t kept;       // the record file's length after opening
        const char* rows;  // what a scan finds
    } cases[] = {
        {"last record cut short",
         FileBytes(whole.begin(), whole.begin() + starts[3] + 15),
         (size_t)starts[3],
         "1=1:3:1|2:5:some text\n2=1:3:2|2:5:some text\n"},
        // Row 2 reads its values as far as its damaged length lets it.
        {"damaged length before a record", whole, whole.size(),
         "1=1:3:1|2:5:some text\n2=1:3:2|2:5:some text\n"},
    };
    // The second case: row 2's length reaches past the end of the file.
    cases[1].file[starts[2] + 8] = 0x10;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        disk.files["t.dat"] = c.file;
        disk.files["t.map"] = dirty;
        testing::internal::CaptureStderr();
        {
            auto storage = OpenTable(disk);
            EXPECT_EQ(c.rows, ScanRows(*storage));
            OwnedRow row{{1, Int(9)}};
            EXPECT_TRUE(storage->AddNewRecord(9, row.values));
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.kept + 12 + 7, disk.files["t.dat"].size());
        EXPECT_TRUE(std::equal(c.file.begin(), c.file.begin() + c.kept,
                               disk.files["t.dat"].begin()));
        auto storage = OpenTable(disk);
        EXPECT_TRUE(storage->GoToRowID(9, false)) << "the later append is found";
        EXPECT_EQ("1:3:9", CurrentRow(*storage));
    }
}

TEST(RecordFile, DamagedRecordsAreReportedNotFollowed)
{
    struct Case {
        const char* what;
        const char* record;
        bool found;          // GoToFirstRecord
        const char* error;   // the error line, or ""
        bool readsWhole;     // ReadRecordValues
        const char* values;  // what it read
    } cases[] = {
        {"unknown tag", "'XXXX' 00000001 00000002 01 01", false, "TovikStorage error 1\n", false,
         ""},
        {"zero body", "'RcSt' 00000001 00000000", false, "TovikStorage error 1\n", false, ""},
        {"negative body", "'RcSt' 00000001 FFFFFFFF 00", false, "TovikStorage error 1\n", false,
         ""},
        {"body past 2 GiB", "'RcSt' 00000001 7FFFFFF0 00", false, "TovikStorage error 1\n", false,
         ""},
        {"header cut", "'RcSt' 0000", false, "TovikStorage error 2\n", false, ""},
        {"body cut", "'RcSt' 00000001 00000064 01 01 03 0000", true, "", false, "1:3:NULL"},
        {"count beyond the record", "'RcSt' 00000001 00000006 FF00 0103 0105", true, "", false,
         "1:3:NULL|1:5:NULL"},
        {"count ends inside", "'RcSt' 00000001 00000002 FFFF", true, "", false, ""},
        {"text longer than its capacity",
         "'RcSt' 00000001 00000011 01 01 05 00000001 00000002 00000600 'ab'", true, "", false,
         "1:5:NULL"},
        {"text longer than the record",
         "'RcSt' 00000001 0000000F 01 01 0E 7FFFFFFF 7FFFFFFF 'abcd'", true, "", false,
         "1:14:NULL"},
        {"capacity beyond the record", "'RcSt' 00000001 0000000D 01 01 0E 7FFFFFFF 00000002 'ab'",
         true, "", false, "1:14:ab@ffff"},
        {"unknown type reads no payload", "'RcSt' 00000001 00000009 02 01 63 02 03 00000007", true,
         "", true, "1:99:NULL|2:3:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBytes file = Zeros(256) + Hex(c.record);
        TovikStorage storage(new MemoryFile(file.data(), file.size()), nullptr);
        testing::internal::CaptureStderr();
        bool found = storage.GoToFirstRecord();
        std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.found, found);
        EXPECT_EQ(c.error, error);
        if (!found)
            continue;
        OwnedRow row;
        row.values.push_back(new TovikValueWithID(Int(1), 9));  // reused or deleted
        EXPECT_EQ(c.readsWhole, storage.ReadRecordValues(row.values));
        EXPECT_EQ(c.values, Describe(row.values));
        // One value read alone is the first of its column that the whole
        // read gives (a column the record lacks is not found), and finds
        // the same damage.
        for (unsigned long id : {1UL, 2UL, 9UL}) {
            SCOPED_TRACE(id);
            TovikStorage alone(new MemoryFile(file.data(), file.size()), nullptr);
            ASSERT_TRUE(alone.GoToFirstRecord());
            TovikValue value = Int(77);
            bool found = true;
            ASSERT_TRUE(alone.ReadRecordValue(id, value, &found));
            std::string expected = "77";
            for (unsigned long i = row.values.count; i-- > 0;)
                if (row.values.items[i]->ColumnID() == id)
                    expected = Describe(*row.values.items[i]);
            EXPECT_EQ(expected != "77", found);
            EXPECT_EQ(expected, found ? Describe(value) : std::to_string(value.GetInteger()));
            EXPECT_EQ(storage.IsDamaged(), alone.IsDamaged());
        }
        EXPECT_FALSE(storage.NextRecord());
        OwnedRow update{{1, Int(2)}};
        EXPECT_FALSE(storage.UpdateRecord(update.values)) << "what it holds is not known";
    }
}

// A stream whose store fails: the writes land in its buffer, and the flush
// reports the failure; the map never claims records the store lacks.
TEST(RecordFile, FailedWritesAreReported)
{
    MemoryDisk disk;
    auto storage = OpenTable(disk);
    OwnedRow row{{1, Int(1)}};
    ASSERT_TRUE(storage->AddNewRecord(1, row.values));
    ASSERT_TRUE(storage->FlushToDisk());
    const FileBytes saved = disk.files["t.map"];
    disk.failWrites = ENOSPC;
    EXPECT_FALSE(storage->AddNewRecord(2, row.values)) << "the map cannot be marked first";
    EXPECT_EQ(saved, disk.files["t.map"]);
    disk.failWrites = 0;
    ASSERT_TRUE(storage->AddNewRecord(2, row.values));
    disk.failWrites = ENOSPC;
    EXPECT_FALSE(storage->FlushToDisk());
    EXPECT_EQ(Hex("'Drty'"),
              FileBytes(disk.files["t.map"].begin(), disk.files["t.map"].begin() + 4));
    disk.failWrites = 0;
    EXPECT_TRUE(storage->FlushToDisk());
    EXPECT_EQ(Hex("'RMap' 00000002 00000001 00000100 00000002 00000113 'MEnd'"),
              disk.files["t.map"]);
}

// The files' offsets are 32-bit signed: appending past 2 GiB fails and
// leaves the file as it was; a longer file is not read at all.
TEST(RecordFile, OffsetsPast2GiBFailCleanly)
{
    ScratchFolder folder;
    std::string path = folder / "big.dat";
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(0, ftruncate(descriptor, 0x7FFFFFE0));
    close(descriptor);
    {
        testing::internal::CaptureStderr();  // the zeros read as a broken record
        TovikStorage storage(TovikDiskFile::Open(path.c_str(), true), nullptr);
        OwnedRow row{{1, Text("twenty bytes or more")}};
        EXPECT_FALSE(storage.AddNewRecord(1, row.values));
        OwnedRow small{{1, Bool(true)}};
        EXPECT_TRUE(storage.AddNewRecord(1, small.values)) << "a record that fits";
        testing::internal::GetCapturedStderr();
    }
    struct stat status;
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(0x7FFFFFE0 + 12 + 4, status.st_size);

    ASSERT_EQ(0, truncate(path.c_str(), 0x80000010LL));
    {
        testing::internal::CaptureStderr();
        TovikStorage storage(TovikDiskFile::Open(path.c_str(), true), nullptr);
        EXPECT_FALSE(storage.GoToFirstRecord());
        OwnedRow row{{1, Int(1)}};
        EXPECT_FALSE(storage.AddNewRecord(1, row.values));
        testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(0x80000010LL, status.st_size);
}

namespace {

// A flush writes into the map only the entries it lacks (with the count
// and the end tag), and the map so written loads as it is and leads every
// row, a moved one too, to its live record, where a map rebuilt from the
// records leads.
TEST(RecordFile, MapSavesWriteOnlyNewEntries)
{
    MemoryDisk disk;
    {
        auto storage = OpenTable(disk);
        for (unsigned long row = 1; row <= 1000; ++row) {
            OwnedRow values{{1, Int((long)row)}};
            ASSERT_TRUE(storage->AddNewRecord(row, values.values));
        }
        ASSERT_TRUE(storage->FlushToDisk());
        const size_t from = disk.journal.size();
        OwnedRow values{{1, Int(1001)}};
        ASSERT_TRUE(storage->AddNewRecord(1001, values.values));
        ASSERT_TRUE(storage->FlushToDisk());
        size_t written = 0;
        for (size_t i = from; i < disk.journal.size(); ++i)
            if (disk.journal[i].file == "t.map")
                written += disk.journal[i].data.size();
        EXPECT_LT(written, 40u);
        ASSERT_TRUE(storage->GoToRowID(5, true));
        OwnedRow longer{{2, Text("a text that moves the record")}};
        ASSERT_TRUE(storage->UpdateRecord(longer.values));
        ASSERT_TRUE(storage->FlushToDisk());
    }
    const FileBytes map = disk.files["t.map"];
    ASSERT_EQ(Hex("'RMap' 000003EA"), FileBytes(map.begin(), map.begin() + 8)) << "1002 entries, row 5 twice";
    auto loaded = OpenTable(disk);
    EXPECT_EQ(map, disk.files["t.map"]) << "loaded, not rebuilt";
    disk.files["t.map"] = Hex("'Drty'");
    auto rebuilt = OpenTable(disk);
    for (unsigned long row = 1; row <= 1001; ++row) {
        ASSERT_TRUE(loaded->GoToRowID(row, true)) << row;
        ASSERT_TRUE(rebuilt->GoToRowID(row, true)) << row;
        EXPECT_EQ(rebuilt->GetRecordStart(), loaded->GetRecordStart()) << row;
    }
    ASSERT_TRUE(loaded->GoToRowID(5, true));
    EXPECT_EQ("1:3:5|2:5:a text that moves the record", CurrentRow(*loaded));
    EXPECT_FALSE(loaded->IsDamaged());
}

}  // namespace

namespace {

// Rows appended after opening, while the map's pairs are not filed yet,
// are found and saved as they are once every pair is filed: a twin storage
// that files its pairs first (walking its rows) ends with the same map and
// finds each row at the same record. Each round opens the files again and
// looks up a few rows, as a statement after opening does; a row moves
// twice, and the last round appends more rows than are kept apart.
TEST(RecordFile, RowsAppendedAfterOpeningAreFoundAndSavedAsWhenEveryRowIsFiled)
{
    MemoryDisk disks[2];
    for (MemoryDisk& disk : disks) {
        auto storage = OpenTable(disk);
        for (unsigned long row = 1; row <= 300; ++row) {
            OwnedRow values{{1, Int((long)row)}};
            ASSERT_TRUE(storage->AddNewRecord(row, values.values));
        }
    }
    unsigned long next = 301;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto cold = OpenTable(disks[0]);
        auto filed = OpenTable(disks[1]);
        EXPECT_EQ(next - 1, filed->LiveRowIDs().count);
        const unsigned long added = round == 3 ? 5000 : 3;
        for (TovikStorage* storage : {cold.get(), filed.get()}) {
            for (unsigned long row = next; row < next + added; ++row) {
                OwnedRow values{{1, Int((long)row)}};
                ASSERT_TRUE(storage->AddNewRecord(row, values.values));
            }
            // A stored row moves, and an appended one twice.
            for (unsigned long row : {(unsigned long)(7 + round), next}) {
                ASSERT_TRUE(storage->GoToRowID(row, true)) << row;
                OwnedRow longer{{2, Text(std::string(20 + 10 * round, 'm').c_str())}};
                ASSERT_TRUE(storage->UpdateRecord(longer.values)) << row;
                OwnedRow longest{{2, Text(std::string(80 + 10 * round, 'n').c_str())}};
                if (row == next)
                    ASSERT_TRUE(storage->UpdateRecord(longest.values)) << row;
            }
        }
        EXPECT_EQ(filed->QtyRows(), cold->QtyRows());
        for (unsigned long row : {next + added - 1, next, (unsigned long)(7 + round), 1UL}) {
            long coldAt = -1, filedAt = -1;
            ASSERT_TRUE(cold->FindPosition(row, &coldAt)) << row;
            ASSERT_TRUE(filed->FindPosition(row, &filedAt)) << row;
            EXPECT_EQ(filedAt, coldAt) << row;
        }
        next += added;
        const size_t from = disks[0].journal.size();
        ASSERT_TRUE(cold->FlushToDisk());
        ASSERT_TRUE(filed->FlushToDisk());
        size_t written = 0;
        for (size_t i = from; i < disks[0].journal.size(); ++i)
            if (disks[0].journal[i].file == "t.map")
                written += disks[0].journal[i].data.size();
        EXPECT_LT(written, 8 * (added + 3) + 40) << "only the rows appended";
        EXPECT_EQ(disks[1].files["t.map"], disks[0].files["t.map"]);
        EXPECT_FALSE(cold->IsDamaged());
    }
    EXPECT_EQ(disks[1].files["t.dat"], disks[0].files["t.dat"]);
    auto cold = OpenTable(disks[0]);
    auto filed = OpenTable(disks[1]);
    for (unsigned long row = 1; row < next; ++row) {
        ASSERT_TRUE(cold->GoToRowID(row, true)) << row;
        ASSERT_TRUE(filed->GoToRowID(row, true)) << row;
        EXPECT_EQ(filed->GetRecordStart(), cold->GetRecordStart()) << row;
    }
    EXPECT_FALSE(cold->IsDamaged());
}

}  // namespace

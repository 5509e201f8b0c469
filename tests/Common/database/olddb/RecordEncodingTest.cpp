// The bytes of rows and keys of the older database file, against vectors
// written out by hand from its format, and values read back exactly.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>

#include "Common/database/olddb/OldDatabaseFormat.h"
#include "Universal/CollationMap.h"
#include "support/AlertRecorder.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

const Bytes kNoKeyColumns;
// The fill functions below put their value in column 1. One that sets column 2 instead leaves this
// key column without a value, which is how the NULL key is made.
const Bytes kFirstColumn = {1};

// The fill members are lambdas that capture nothing, so they convert to plain function pointers.
// The key is hex text that Hex turns into the expected bytes.
struct KeyCase {
    const char* name;
    void (*fill)(TestRow&);
    const char* key;
};

// A key field opens with 01 when the column has a value and is a lone 00 when it has none.
// Integers are big-endian with the sign bit flipped: -1 is FFFF and becomes 7FFF, 0 becomes 8000.
// A float with a clear sign bit gets it set (1.0f, 3F800000, gives BF800000); a negative one has
// all its bits inverted (-1.0f, BF800000, gives 407FFFFF). Text goes through macLexoMap and ends
// in 00.
const KeyCase kKeyCases[] = {
    {"smallint -1", [](TestRow& r) { r.SmallInt(1, -1); }, "01 7F FF"},
    {"smallint 0", [](TestRow& r) { r.SmallInt(1, 0); }, "01 80 00"},
    {"smallint min", [](TestRow& r) { r.SmallInt(1, -32768); }, "01 00 00"},
    {"integer -1", [](TestRow& r) { r.Integer(1, -1); }, "01 7F FF FF FF"},
    {"integer 5", [](TestRow& r) { r.Integer(1, 5); }, "01 80 00 00 05"},
    {"long text id", [](TestRow& r) { r.LongText(1, 7); }, "01 80 00 00 07"},
    {"long binary id", [](TestRow& r) { r.LongBinary(1, -7); }, "01 7F FF FF F9"},
    {"float -1", [](TestRow& r) { r.Float(1, -1.0f); }, "01 40 7F FF FF"},
    {"float 1", [](TestRow& r) { r.Float(1, 1.0f); }, "01 BF 80 00 00"},
    {"float -0", [](TestRow& r) { r.Float(1, -0.0f); }, "01 7F FF FF FF"},
    {"float +0", [](TestRow& r) { r.Float(1, 0.0f); }, "01 80 00 00 00"},
    {"double -1", [](TestRow& r) { r.Double(1, -1.0); }, "01 40 0F FF FF FF FF FF FF"},
    {"double 2", [](TestRow& r) { r.Double(1, 2.0); }, "01 C0 00 00 00 00 00 00 00"},
    {"text a", [](TestRow& r) { r.Text(1, "a"); }, "01 4F 00"},
    {"text B", [](TestRow& r) { r.Text(1, "B"); }, "01 58 00"},
    {"text A", [](TestRow& r) { r.Text(1, "A"); }, "01 48 00"},
    {"empty text", [](TestRow& r) { r.Text(1, ""); }, "01 00"},
    {"binary", [](TestRow& r) { r.Binary(1, std::string("\x00\xFF", 2)); }, "01 00 FF 00"},
    {"date", [](TestRow& r) { r.Date(1, 2004, 2, 30); }, "01 07 D4 00 02 00 1E"},
    {"time", [](TestRow& r) { r.Time(1, 12, 30, 15); }, "01 00 0C 00 1E 00 0F"},
    {"boolean", [](TestRow& r) { r.Boolean(1, 1); }, "01 01"},
    {"absent column", [](TestRow& r) { r.Integer(2, 9); }, "00"},
    {"type without encoding", [](TestRow& r) { r.Untyped(1, 10); }, "00"},
};

}  // namespace

// Both ways to a key must agree byte for byte: the one made from values about to be searched for
// or inserted, and the one made from a record already in a leaf. If they differed, a search would
// miss rows that are there.
TEST(OldDbRecordEncoding, KeyFieldsOfEveryType)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        TestRow row;
        c.fill(row);
        EXPECT_EQ(Hex(c.key), row.Key(kFirstColumn));
        // A stored row gives the same key as its value-area form.
        Bytes record = row.Record();
        const uint8_t* key;
        long length;
        bool mustFree;
        // The 1 is the number of key columns. The key has to be put together from the row's
        // entries, so it comes back in memory of its own, with mustFree set, and the caller
        // disposes of it.
        ASSERT_TRUE(StoredRecordKey(record.data(), kTableLeafBlock, kFirstColumn.data(), 1, &key, &length, &mustFree));
        EXPECT_EQ(Hex(c.key), BytesOf(key, length));
        EXPECT_TRUE(mustFree);
        DisposeRecordKey(const_cast<uint8_t*>(key));
    }
}

TEST(OldDbRecordEncoding, KeysOrderLikeTheirValues)
{
    // Each lambda fills a fresh row, so no column of one key carries over into the next.
    auto key = [](void (*fill)(TestRow&)) {
        TestRow row;
        fill(row);
        return row.Key(kFirstColumn);
    };
    // Tests for less than zero, so it relies on the sign of the comparison and not on its size.
    auto below = [](const Bytes& a, const Bytes& b) {
        return CompareRecordKeys(a.data(), (long)a.size(), b.data(), (long)b.size()) < 0;
    };
    // NULL sorts first; "A" < "a" < "B"; negatives below positives.
    EXPECT_TRUE(below(key([](TestRow& r) { r.Integer(2, 0); }), key([](TestRow& r) { r.Integer(1, INT_MIN); })));
    // The map gives A 48, a 4F and B 58 in hex, so case decides between equal letters but does not
    // put capitals ahead of other letters, as plain byte order would.
    EXPECT_TRUE(below(key([](TestRow& r) { r.Text(1, "A"); }), key([](TestRow& r) { r.Text(1, "a"); })));
    EXPECT_TRUE(below(key([](TestRow& r) { r.Text(1, "a"); }), key([](TestRow& r) { r.Text(1, "B"); })));
    // The closing 00 makes this work: after the same 01 4F 59, "ab" has its 00 where "abc" has the
    // mapped c.
    EXPECT_TRUE(below(key([](TestRow& r) { r.Text(1, "ab"); }), key([](TestRow& r) { r.Text(1, "abc"); })));
    // Inverting the bits turns the order of negatives round: -2.5 is C004... and becomes 3FFB...,
    // below -1.0, which becomes 400F....
    EXPECT_TRUE(below(key([](TestRow& r) { r.Double(1, -2.5); }), key([](TestRow& r) { r.Double(1, -1.0); })));
    EXPECT_TRUE(below(key([](TestRow& r) { r.Double(1, -0.0); }), key([](TestRow& r) { r.Double(1, 0.0); })));
    // A NaN with a clear sign bit sorts above the numbers: 7FC00000 becomes FFC00000, while 3.0f
    // becomes C0400000.
    EXPECT_TRUE(below(key([](TestRow& r) { r.Float(1, 3.0f); }), key([](TestRow& r) { r.FloatBits(1, 0x7FC00000); })));
    EXPECT_TRUE(below(key([](TestRow& r) { r.SmallInt(1, -5); }), key([](TestRow& r) { r.SmallInt(1, 4); })));
}

TEST(OldDbRecordEncoding, CompoundKeysAndPrefixes)
{
    TestRow row;
    // The columns are added in the order 0, 2, 1, and column 1 is no key column. The key takes its
    // fields in the order of the key column list and leaves out the 3.
    row.Integer(0, 5).Text(2, "id").Integer(1, 3);
    Bytes columns = {0, 2};
    EXPECT_EQ(Hex("01 80 00 00 05 01 77 5F 00"), row.Key(columns));

    Bytes a = Hex("01 02 03"), b = Hex("01 02"), c = Hex("01 03");
    // KeyHasPrefix looks at no more of the key than the prefix is long, so 0 means "begins with
    // it" and not "equal". Otherwise the sign tells on which side of the prefix the key lies: 01
    // 02 03 is below the prefix 01 03, and a key shorter than the prefix it agrees with is below
    // it too. An empty prefix fits, even with a null pointer.
    EXPECT_EQ(0, KeyHasPrefix(a.data(), 3, b.data(), 2));
    EXPECT_EQ(0, KeyHasPrefix(a.data(), 3, a.data(), 3));
    EXPECT_EQ(-1, KeyHasPrefix(b.data(), 2, a.data(), 3));
    EXPECT_EQ(-1, KeyHasPrefix(a.data(), 3, c.data(), 2));
    EXPECT_EQ(1, KeyHasPrefix(c.data(), 2, a.data(), 3));
    EXPECT_EQ(0, KeyHasPrefix(a.data(), 3, nullptr, 0));
    // Here length counts: of two keys that agree as far as the shorter goes, the shorter sorts
    // first.
    EXPECT_EQ(-1, CompareRecordKeys(b.data(), 2, a.data(), 3));
    EXPECT_EQ(1, CompareRecordKeys(a.data(), 3, b.data(), 2));
    EXPECT_EQ(0, CompareRecordKeys(a.data(), 3, a.data(), 3));
}

// Without key columns a row's key is its row id. The record holds the id big-endian at offset 6,
// but the key has its bytes reversed, so key order is not numeric order: 256 (00 01 00 00) sorts
// before 1 (01 00 00 00).
TEST(OldDbRecordEncoding, RowIdKeysRunLeastSignificantByteFirst)
{
    TestRow row;
    row.Integer(1, 1);
    Bytes record = row.Record();
    auto keyOf = [&](uint32_t id) {
        nstorelong(record.data() + 6, id);
        const uint8_t* key;
        long length;
        bool mustFree;
        StoredRecordKey(record.data(), kTableLeafBlock, nullptr, 0, &key, &length, &mustFree);
        // The bytes are copied out before the key is disposed of, so the returned value does not
        // point into released memory.
        Bytes out = BytesOf(key, length);
        DisposeRecordKey(const_cast<uint8_t*>(key));
        return out;
    };
    Bytes one = keyOf(1), big = keyOf(256);
    EXPECT_EQ(Hex("01 00 00 00"), one);
    EXPECT_EQ(Hex("00 01 00 00"), big);
    EXPECT_LT(CompareRecordKeys(big.data(), 4, one.data(), 4), 0);
}

TEST(OldDbRecordEncoding, ContentsAndIndexKeys)
{
    const uint8_t* key;
    long length;
    bool mustFree;
    // A contents record has the root block at offset 10, the length of the name at 14 (here 8) and
    // the name itself from 18. Its total length is 18 + 8 = 26, the 1A in front.
    Bytes contents = Hex("00 1A 41 00 00 01 00 00 00 03 00 00 00 03 00 00 00 08 73 79 73 24 62 6C 6F 62");
    ASSERT_TRUE(StoredRecordKey(contents.data(), kContentsLeafBlock, nullptr, 0, &key, &length, &mustFree));
    // The key is 01 01, the mapped name and a closing 00. The block type alone selects this form,
    // so no key columns are passed.
    Bytes expected = {0x01, 0x01};
    for (size_t i = 18; i < contents.size(); ++i) expected.push_back(macLexoMap[contents[i]]);
    expected.push_back(0x00);
    EXPECT_EQ(expected, BytesOf(key, length));
    DisposeRecordKey(const_cast<uint8_t*>(key));

    // An index entry holds its child block at offset 8 (here 4) and a finished key from offset 12
    // to its end: 15 - 12 = 3 bytes.
    Bytes entry = Hex("00 0F 41 00 00 02 00 09 00 00 00 04 01 58 00");
    const uint8_t* indexKey;
    ASSERT_TRUE(StoredRecordKey(entry.data(), kIndexBlock, nullptr, 0, &indexKey, &length, &mustFree));
    // The key is a pointer into the entry itself. It must not be disposed of, and it is good only
    // as long as the entry's bytes stay where they are.
    EXPECT_FALSE(mustFree);
    EXPECT_EQ(entry.data() + 12, indexKey);
    EXPECT_EQ(3, length);
}

TEST(OldDbRecordEncoding, EveryValueFormOfARow)
{
    TestRow row;
    // An entry is the column number, the type and the value, with a four-byte length ahead of text
    // and binary. The 10-byte header and 73 bytes of entries make 83, or 53 in hex. Column 12 has
    // a type without an encoding and leaves no entry. February 30 is stored as given, since dates
    // are not checked.
    row.SmallInt(1, -2)
        .Integer(2, 0x01020304)
        .Text(3, "hi")
        .Float(4, 1.5f)
        .Double(5, -2.5)
        .Date(6, 2004, 2, 30)
        .Time(7, 12, 30, 15)
        .Boolean(8, 1)
        .Binary(9, std::string("\x00\xFF", 2))
        .LongText(10, 7)
        .LongBinary(11, 0x01000000)
        .Untyped(12, 10);
    EXPECT_EQ(Hex("00 53 00 00 00 00 00 00 00 00"
                  "01 02 FF FE"
                  "02 03 01 02 03 04"
                  "03 05 00 00 00 02 68 69"
                  "04 06 3F C0 00 00"
                  "05 07 C0 04 00 00 00 00 00 00"
                  "06 08 07 D4 00 02 00 1E"
                  "07 09 00 0C 00 1E 00 0F"
                  "08 0C 01"
                  "09 0E 00 00 00 02 00 FF"
                  "0A 0F 00 00 00 07"
                  "0B 10 01 00 00 00"),
              row.Record());
}

TEST(OldDbRecordEncoding, CatalogRows)
{
    // "sys$tables": {table id, name}, keyed by the name.
    TestRow table;
    table.Integer(0, 5).Text(1, "People");
    EXPECT_EQ(Hex("00 1C 00 00 00 00 00 00 00 00 00 03 00 00 00 05 01 05 00 00 00 06 50 65 6F 70 6C 65"),
              table.Record());
    EXPECT_EQ(Hex("01 99 65 90 9A 82 65 00"), table.Key(Bytes{1}));
    // "sys$fields": {table id, position, name, NULL allowed, type, key
    // position}, keyed by table id and name.
    TestRow field;
    // The entries take 6 + 6 + 10 + 4 + 4 + 4 = 34 bytes, which with the header gives 44, or 2C in
    // hex.
    field.Integer(0, 5).Integer(1, 0).Text(2, "name").SmallInt(3, 0).SmallInt(4, kColumnText).SmallInt(5, 1);
    EXPECT_EQ(Hex("00 2C 00 00 00 00 00 00 00 00"
                  "00 03 00 00 00 05 01 03 00 00 00 00 02 05 00 00 00 04 6E 61 6D 65"
                  "03 02 00 00 04 02 00 05 05 02 00 01"),
              field.Record());
    EXPECT_EQ(Hex("01 80 00 00 05 01 87 4F 84 65 00"), field.Key(Bytes{0, 2}));
}

TEST(OldDbRecordEncoding, ValuesReadBackExactly)
{
    // The bit patterns include -0, quiet and signaling NaNs and an infinity. They are set as bits
    // because passing a signaling NaN around as a float may change it.
    const uint32_t kFloatBits[] = {0xBF800000, 0x80000000, 0x7FC00001, 0x7F800001, 0xFF800000};
    const uint64_t kDoubleBits[] = {0x8000000000000000ull, 0x7FF8000000000001ull, 0x7FF0000000000001ull,
                                    0xC004000000000000ull};
    for (uint32_t bits : kFloatBits)
        for (uint64_t dbits : kDoubleBits) {
            TestRow row;
            row.SmallInt(1, -32768).Integer(2, INT_MIN).FloatBits(3, bits).DoubleBits(4, dbits).Text(5, "")
                .Binary(6, std::string("\0a\0", 3)).Date(7, -1, 13, -32768).Boolean(8, 0).LongText(9, -1);
            Bytes record = row.Record();
            int type;
            const void* value;
            long length;
            FindRecordColumn(record.data(), 1, &type, &value, &length);
            ASSERT_EQ(kColumnSmallInt, type);
            // Numbers come back in the machine's own byte order, although the record holds them
            // big-endian. The date further down does not: its six bytes stay as stored.
            EXPECT_EQ(-32768, *(const int16_t*)value);
            FindRecordColumn(record.data(), 2, &type, &value, &length);
            EXPECT_EQ(INT_MIN, *(const int32_t*)value);
            FindRecordColumn(record.data(), 3, &type, &value, &length);
            ASSERT_EQ(4, length);
            // Compared as bytes, because a NaN is unequal to itself and -0 equals +0, so == would
            // fail on the one and miss a change in the other.
            EXPECT_EQ(0, memcmp(&bits, value, 4));  // NaN payloads and -0 survive
            FindRecordColumn(record.data(), 4, &type, &value, &length);
            ASSERT_EQ(8, length);
            EXPECT_EQ(0, memcmp(&dbits, value, 8));
            FindRecordColumn(record.data(), 5, &type, &value, &length);
            EXPECT_EQ(kColumnText, type);
            EXPECT_EQ(0, length);
            EXPECT_EQ(std::string("\0a\0", 3), ColumnText(record, 6));
            FindRecordColumn(record.data(), 7, &type, &value, &length);
            EXPECT_EQ(Hex("FF FF 00 0D 80 00"), BytesOf(value, length));  // big-endian, as stored
            FindRecordColumn(record.data(), 8, &type, &value, &length);
            EXPECT_EQ(kColumnBoolean, type);
            EXPECT_EQ(0, *(const uint8_t*)value);
            FindRecordColumn(record.data(), 9, &type, &value, &length);
            EXPECT_EQ(kColumnLongText, type);
            EXPECT_EQ(-1, *(const int32_t*)value);
            // A column the row has no entry for is reported as type 0, which is how NULL reads.
            FindRecordColumn(record.data(), 10, &type, &value, &length);
            EXPECT_EQ(0, type);
        }
}

// A row the engine could not have written is damage: the walk ends and
// says so, its key cannot be made, and nothing puts up the alert (the
// statement that meets it reports the damage instead).
TEST(OldDbRecordEncoding, DamagedRowsEndTheWalkAndSaySo)
{
    // Must be in place before the first damaged record is read, as the count at the end covers the
    // whole test.
    AlertRecorder alerts;
    struct Case {
        const char* what;
        const char* hex;
    };
    // Column 5 is looked up in each. The first text claims 9 bytes where 2 are left; the second
    // claims FFFFFFFF, which would wrap round in a careless sum. An entry of type 0A has no known
    // size, so nothing after it can be reached. In the last, the spare byte is itself a 5 but has
    // no type behind it.
    const Case cases[] = {
        {"an entry that runs past the record", "00 12 41 00 00 01 00 00 00 01 05 05 00 00 00 09 41 42"},
        {"a text longer than the record", "00 10 41 00 00 01 00 00 00 01 05 05 FF FF FF FF"},
        {"an entry of a type with no encoding", "00 10 41 00 00 01 00 00 00 01 01 0A 00 00 07 03"},
        {"a byte left over after the last entry", "00 11 41 00 00 01 00 00 00 01 01 03 00 00 00 07 05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes record = Hex(c.hex);
        int type;
        const void* value;
        long length;
        EXPECT_FALSE(FindRecordColumn(record.data(), 5, &type, &value, &length));
        EXPECT_EQ(0, type);
        EXPECT_FALSE(RecordEntriesSound(record.data()));
        const uint8_t keyColumns[] = {5};
        // An absent key column would give the one-byte key 00, so -1 keeps a damaged row from
        // passing for one with a NULL key.
        EXPECT_EQ(-1, WriteStoredRecordKey(record.data(), kTableLeafBlock, keyColumns, 1, nullptr, -1));
    }
    // A column found before the damage is found.
    const Bytes late = Hex("00 10 41 00 00 01 00 00 00 01 01 03 00 00 00 07");
    int type;
    const void* value;
    long length;
    // The lookup stops at column 1 and does not reach the bad entry 02 0A behind it. The record is
    // a temporary that ends with this statement, so a value pointing into it must not be read
    // afterwards.
    EXPECT_TRUE(FindRecordColumn(Hex("00 12 41 00 00 01 00 00 00 01 01 03 00 00 00 07 02 0A").data(), 1, &type,
                                 &value, &length));
    EXPECT_EQ(kColumnInteger, type);
    EXPECT_TRUE(RecordEntriesSound(late.data()));
    // A column twice, as an INSERT that named it twice once stored it: the
    // row reads its first entry and is no damage, unless an entry is not
    // of its column's type.
    const Bytes twice = Hex("00 16 41 00 00 01 00 00 00 01 01 03 00 00 00 07 01 03 00 00 00 08");
    EXPECT_TRUE(RecordEntriesSound(twice.data()));
    ASSERT_TRUE(FindRecordColumn(twice.data(), 1, &type, &value, &length));
    int32_t first;
    memcpy(&first, value, 4);
    EXPECT_EQ(7, first);
    // Indexed by column number, which is one byte in a record, so 256 places cover any entry.
    uint8_t columnTypes[256] = {};
    columnTypes[1] = kColumnInteger;
    EXPECT_TRUE(RecordEntriesSound(twice.data(), columnTypes));
    columnTypes[1] = kColumnText;
    EXPECT_FALSE(RecordEntriesSound(twice.data(), columnTypes));
    // A block of no stream type the engine writes has no keys.
    EXPECT_EQ(-1, WriteStoredRecordKey(late.data(), 0x7777, nullptr, 0, nullptr, -1));
    EXPECT_EQ(0u, alerts.count());
}

TEST(OldDbRecordEncoding, CollationMapIsAPermutation)
{
    bool seen[256] = {};
    // 256 bytes mapped onto 256 places fill them all only if no two share one. Were two bytes to
    // share a value, different names would get equal keys.
    for (int b = 0; b < 256; ++b) seen[macLexoMap[b]] = true;
    for (int b = 0; b < 256; ++b) EXPECT_TRUE(seen[b]) << b;
    EXPECT_EQ(72, macLexoMap[(unsigned char)'A']);
    EXPECT_EQ(79, macLexoMap[(unsigned char)'a']);
    EXPECT_EQ(88, macLexoMap[(unsigned char)'B']);
    EXPECT_EQ(89, macLexoMap[(unsigned char)'b']);
}

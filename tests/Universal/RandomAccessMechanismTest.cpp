// Typed values over a stream, byte for byte: both byte orders, doubles,
// length-prefixed strings, encoded integers, lines and the scramble. Disk
// files and memory streams share the typed operations, so every table runs
// over both.
#include "Universal/FileIO/MemoryStreams.h"
#include "Universal/FileIO/UnixDataFile.h"
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <functional>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// A fresh, empty stream: an anonymous disk file, or a memory stream.
template <class Stream>
void Open(Stream&)
{
}
// The specialisation has to be declared before Scratch<UnixDataFile> uses Open, or the empty
// primary template would be instantiated for it. Memory streams can be written without any opening
// step.
template <>
void Open(UnixDataFile& file)
{
    EXPECT_TRUE(file.CreateTemporaryFile(string()));
}

template <class Stream>
struct Scratch {
    Stream file;
    Scratch() { Open(file); }
    // Rewinds and reads the raw bytes, past the typed operations under test. It leaves the
    // position at the end, so a caller must seek before reading again.
    Bytes Contents()
    {
        const int length = file.GetLength();
        Bytes bytes(length > 0 ? length : 0);
        EXPECT_TRUE(file.SeekFromStart(0));
        int count = 0;
        // An empty vector's data() may be null, so an empty stream is not read at all.
        if (length > 0) {
            EXPECT_TRUE(file.ReadData(bytes.data(), length, &count));
        }
        EXPECT_EQ(count, length > 0 ? length : 0);
        return bytes;
    }
    // Writes at the current position, so it suits a fresh stream; the rewind lets the typed reads
    // begin at the first byte.
    void Fill(const Bytes& bytes)
    {
        EXPECT_TRUE(file.WriteData(bytes.data(), (int)bytes.size()));
        EXPECT_TRUE(file.SeekFromStart(0));
    }
};

template <class Stream>
class RandomAccessMechanismTest : public ::testing::Test {
};
typedef ::testing::Types<UnixDataFile, FileHandle> StreamKinds;
TYPED_TEST_SUITE(RandomAccessMechanismTest, StreamKinds);

TYPED_TEST(RandomAccessMechanismTest, WritesTypedValuesByteForByte)
{
    const std::string longText(300, 'x');
    // Each row brings its own write call, made through the common base class. Integers keep their
    // low bytes: WriteByte(0x1FE) stores FE, and WriteShort(0x10203) stores 03 02 in little-endian
    // order. A double is reversed only when the stream is big-endian and swapDoubles is set;
    // either one alone leaves 1.0 as 00 .. F0 3F.
    struct Case {
        const char* what;
        std::function<bool(RandomAccessMechanism&)> write;
        bool big, swapDoubles;
        Bytes expected;
    } cases[] = {
        {"byte", [](RandomAccessMechanism& s) { return s.WriteByte(0x1FE); }, false, false, {0xFE}},
        {"short", [](RandomAccessMechanism& s) { return s.WriteShort(0x10203); }, false, false, {0x03, 0x02}},
        {"short big", [](RandomAccessMechanism& s) { return s.WriteShort(0x0203); }, true, false, {0x02, 0x03}},
        {"long", [](RandomAccessMechanism& s) { return s.WriteLong(0x01020304); }, false, false, {4, 3, 2, 1}},
        {"long big", [](RandomAccessMechanism& s) { return s.WriteLong(0x01020304); }, true, false, {1, 2, 3, 4}},
        {"double", [](RandomAccessMechanism& s) { return s.WriteDouble(1.0); }, false, false, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"double big, not swapped", [](RandomAccessMechanism& s) { return s.WriteDouble(1.0); }, true, false,
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"double swapped but little", [](RandomAccessMechanism& s) { return s.WriteDouble(1.0); }, false, true,
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"double big and swapped", [](RandomAccessMechanism& s) { return s.WriteDouble(1.0); }, true, true,
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"empty pstring", [](RandomAccessMechanism& s) { return s.WritePString(string()); }, false, false, {0}},
        {"pstring", [](RandomAccessMechanism& s) { return s.WritePString(string("ab")); }, true, false, {2, 'a', 'b'}},
        {"line", [](RandomAccessMechanism& s) { return s.WriteLine(string("abc")); }, false, false, {'a', 'b', 'c', 0x0A}},
        {"empty line", [](RandomAccessMechanism& s) { return s.WriteLine(string()); }, false, false, {0x0A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stream for each row, so neither bytes nor byte-order settings carry over.
        Scratch<TypeParam> scratch;
        if (c.big) scratch.file.SetBigEndian();
        scratch.file.swapDoubles = c.swapDoubles;
        EXPECT_TRUE(c.write(scratch.file));
        EXPECT_EQ(scratch.Contents(), c.expected);
    }

    Scratch<TypeParam> scratch;
    EXPECT_TRUE(scratch.file.WritePString(string(longText.c_str())));
    const Bytes bytes = scratch.Contents();
    // One length byte plus 255 of the 300 characters, as a single byte can announce no more. The
    // assertion also guards the index below.
    ASSERT_EQ(bytes.size(), 256u) << "cut at 255 bytes";
    EXPECT_EQ(bytes[0], 0xFF);
}

TYPED_TEST(RandomAccessMechanismTest, EncodedIntegersTakeOneToFiveBytesAndReadBack)
{
    // The first byte holds six bits of the magnitude, the sign in 0x40 and a "more follows" flag
    // in 0x80; later bytes hold seven bits each, lowest first. So 64 is 80 01: six zero bits with
    // the flag, then 64 >> 6 = 1. INT_MIN is written without the sign bit, as the magnitude 2^31,
    // which already is INT_MIN when taken as a 32-bit integer.
    const struct {
        int value;
        Bytes expected;
    } cases[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {64, {0x80, 0x01}},
        {-1, {0x41}},
        {-64, {0xC0, 0x01}},
        {8192, {0x80, 0x80, 0x01}},
        {134217728, {0x80, 0x80, 0x80, 0x80, 0x01}},
        {INT_MAX, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {INT_MIN, {0x80, 0x80, 0x80, 0x80, 0x10}},
        {-INT_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Scratch<TypeParam> scratch;
        EXPECT_TRUE(scratch.file.WriteEncodedInt(c.value));
        EXPECT_EQ(scratch.Contents(), c.expected);
        ASSERT_TRUE(scratch.file.SeekFromStart(0));
        // Starts with a number that is not in the table, so a read that stores nothing is noticed.
        int back = 12345;
        EXPECT_TRUE(scratch.file.ReadEncodedInt(back));
        EXPECT_EQ(back, c.value);
    }

    Scratch<TypeParam> cut;
    // Both bytes carry the "more follows" flag, so the value has no last byte.
    cut.Fill({0x80, 0x80});
    int value = 0;
    EXPECT_FALSE(cut.file.ReadEncodedInt(value)) << "the stream ends inside the value";
}

TYPED_TEST(RandomAccessMechanismTest, ReadsFollowTheByteOrderAndFailOnShortValues)
{
    Scratch<TypeParam> scratch;
    // Laid out as a four-byte integer, the eight bytes of 1.0 in big-endian order, and two single
    // bytes, 14 in all.
    scratch.Fill({1, 2, 3, 4, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xAB, 9});
    scratch.file.SetBigEndian();
    scratch.file.swapDoubles = 1;
    int n = 0;
    EXPECT_TRUE(scratch.file.ReadLong(n));
    EXPECT_EQ(n, 0x01020304);
    double d = 0;
    EXPECT_TRUE(scratch.file.ReadDouble(d));
    EXPECT_EQ(d, 1.0);
    unsigned char byte = 0;
    EXPECT_TRUE(scratch.file.ReadByte(byte));
    EXPECT_EQ(byte, 0xAB);
    short s = 0;
    EXPECT_FALSE(scratch.file.ReadShort(s)) << "one byte of two";
    EXPECT_EQ(s, 0x0900) << "what arrived is kept, in the stream's order";
    // The failed ReadShort used up the last byte; it does not step back.
    EXPECT_FALSE(scratch.file.ReadByte(byte)) << "at the end";

    scratch.file.SetLittleEndian();
    ASSERT_TRUE(scratch.file.SeekFromStart(0));
    EXPECT_TRUE(scratch.file.ReadShort(s));
    EXPECT_EQ(s, 0x0201);
    ASSERT_TRUE(scratch.file.SeekFromStart(12));
    // Only AB 09 remain from offset 12. The variable still held 0x01020304, so the result 0x09AB
    // shows that the missing bytes are cleared, not left over.
    EXPECT_FALSE(scratch.file.ReadLong(n));
    EXPECT_EQ(n, 0x09AB);
}

TYPED_TEST(RandomAccessMechanismTest, LengthPrefixedStringsFailUnlessWhole)
{
    Scratch<TypeParam> scratch;
    // Three strings: "abc", an empty one, and one that announces more than is there. The text is
    // reset to "before" ahead of each failing read to show that failure empties it.
    scratch.Fill({3, 'a', 'b', 'c', 0, 4, 'x', 'y'});
    string text("before");
    EXPECT_TRUE(scratch.file.ReadPString(text));
    EXPECT_STREQ(text.CString(), "abc");
    // The stream stores only a length and bytes, so nothing tells the reader which encoding they
    // are in.
    EXPECT_EQ(text.GetEncoding(), kEncodingUnknown);
    EXPECT_TRUE(scratch.file.ReadPString(text));
    EXPECT_TRUE(text.IsEmpty());
    text = string("before");
    EXPECT_FALSE(scratch.file.ReadPString(text)) << "four bytes announced, two there";
    EXPECT_TRUE(text.IsEmpty());
    text = string("before");
    EXPECT_FALSE(scratch.file.ReadPString(text)) << "at the end";
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.GetEncoding(), kEncodingASCII);
}

TEST(StreamScramble, RoundTripsAcrossCalls)
{
    UnixDataFile writer, reader;
    // SetEncryption returns the setting it replaces: 0 here, and 1 when the reader is switched off
    // below.
    EXPECT_EQ(writer.SetEncryption(1), 0);
    EXPECT_TRUE(writer.scrambleUsed);
    unsigned char data[] = {'s', 'e', 'c', 'r', 'e', 't', 0, 0};
    const Bytes plain(data, data + sizeof data);
    // Scrambled as 3 + 5 bytes but unscrambled as 5 + 3: the state must carry over from call to
    // call and not depend on where the data is cut. The reader is a separate stream so that it
    // starts from the same state as the writer did.
    writer.ApplyEncryption(data, 3);
    writer.ApplyEncryption(data + 3, 5);
    EXPECT_NE(Bytes(data, data + sizeof data), plain);
    reader.SetEncryption(1);
    reader.ApplyDecryption(data, 5);
    reader.ApplyDecryption(data + 5, 3);
    EXPECT_EQ(Bytes(data, data + sizeof data), plain);
    EXPECT_EQ(reader.SetEncryption(0), 1);
    reader.ApplyDecryption(data, 8);
    EXPECT_EQ(Bytes(data, data + sizeof data), plain) << "off: untouched";
}

// What only the memory streams do: adopt, empty and hand over their block,
// grow past the end with zeros, and scramble what they store.
TEST(FileHandleTest, AdoptsGrowsAndHandsOverItsBlock)
{
    FileHandle stream;
    EXPECT_EQ(stream.ExtractHandle(), nullptr) << "nothing written yet";
    // Seeking past the end is allowed; the write that follows stretches the stream to 3000 + 4
    // bytes.
    ASSERT_TRUE(stream.SeekFromStart(3000));
    ASSERT_TRUE(stream.WriteLong(0x01020304));
    EXPECT_EQ(stream.GetLength(), 3004);
    EXPECT_TRUE(stream.IsEOF());
    ASSERT_TRUE(stream.SeekFromStart(2999));
    unsigned char byte = 1;
    EXPECT_TRUE(stream.ReadByte(byte));
    EXPECT_EQ(byte, 0) << "the gap reads as zeros";
    EXPECT_FALSE(stream.SeekFromStart(-1));

    // Cutting to 3001 keeps only the lowest byte of the little-endian integer, 04. Growing again
    // must not bring the old 03 02 01 back.
    EXPECT_TRUE(stream.SetLength(3001));
    EXPECT_TRUE(stream.SetLength(3004));
    ASSERT_TRUE(stream.SeekFromStart(3000));
    int value = -1;
    EXPECT_TRUE(stream.ReadLong(value));
    EXPECT_EQ(value, 0x04) << "what was cut off comes back as zeros";

    QZ::Handle block = stream.ExtractHandle();
    ASSERT_NE(block, nullptr);
    // The block's size has to match the bytes written, because a stream that adopts it takes its
    // length from there.
    EXPECT_EQ(QZ::GetHandleSize(block), 3004) << "cut to the stream's length";
    EXPECT_EQ(stream.GetLength(), 0);

    FileHandle adopter;
    adopter.Open(block);
    EXPECT_EQ(adopter.GetLength(), 3004);
    EXPECT_EQ(adopter.GetPosition(), 0);
    adopter.Reset();
    EXPECT_EQ(adopter.GetLength(), 0);
    EXPECT_TRUE(adopter.IsEOF());
}

TEST(FileHandleTest, ScramblesOnWriteAndUnscramblesOnRead)
{
    FileHandle stream;
    stream.SetEncryption(1);
    ASSERT_TRUE(stream.WritePString(string("secret")));
    ASSERT_TRUE(stream.WriteEncodedInt(300));
    QZ::Handle block = stream.ExtractHandle();
    ASSERT_NE(block, nullptr);
    const Bytes stored(*block, *block + QZ::GetHandleSize(block));
    // These are the plain bytes: the length-prefixed text, then 300 as AC 04 (low six bits 2C with
    // the flag, then 300 >> 6 = 4).
    EXPECT_NE(stored, (Bytes{6, 's', 'e', 'c', 'r', 'e', 't', 0xAC, 0x04}));

    FileHandle reader;
    reader.Open(block);
    // Must be set before the first read, with the same value the writer used.
    reader.SetEncryption(1);
    string text;
    int value = 0;
    EXPECT_TRUE(reader.ReadPString(text));
    EXPECT_STREQ(text.CString(), "secret");
    EXPECT_TRUE(reader.ReadEncodedInt(value));
    EXPECT_EQ(value, 300);
}

TEST(FilePtrTest, ReadsTypedValuesAndRefusesWrites)
{
    const unsigned char bytes[] = {0x04, 0x03, 0x02, 0x01, 2, 'o', 'k', 0x80};
    FilePtr stream(bytes, sizeof bytes);
    int value = 0;
    EXPECT_TRUE(stream.ReadLong(value));
    EXPECT_EQ(value, 0x01020304);
    string text;
    EXPECT_TRUE(stream.ReadPString(text));
    EXPECT_STREQ(text.CString(), "ok");
    // The last byte, 0x80, announces another one that does not exist.
    EXPECT_FALSE(stream.ReadEncodedInt(value)) << "the value goes on past the end";
    EXPECT_TRUE(stream.IsEOF());

    AlertRecorder alerts;
    EXPECT_FALSE(stream.WriteByte(1));
    EXPECT_TRUE(alerts.firedOnce("../Universal/FileIO/file", 571, "0"));
    // Forgets the first alert, so that the next check counts only the one from SetLength.
    alerts.clear();
    EXPECT_FALSE(stream.SetLength(0));
    EXPECT_TRUE(alerts.firedOnce("../Universal/FileIO/file", 603, "0"));
    EXPECT_EQ(stream.GetLength(), (int)sizeof bytes);
}

}  // namespace

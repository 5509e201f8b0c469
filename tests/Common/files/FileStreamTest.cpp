// The language's file streams through their entry points, as compiled code
// calls them, on files a FolderItem opened or created in a scratch folder:
// line ends across the 1024-byte buffer, UTF-16 lines, reads by count, the
// position, delimiters, closing, typed values in both byte orders, and
// lines and counts larger than memory or the file.
#include "Common/files/FileStreams.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "Common/kernel/FieldAccessors.h"
#include "support/AddressSpaceExhaustion.h"
#include "support/AlertRecorder.h"
#include "tests/Common/files/FileTesting.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

using namespace filetest;

// Gives each test a scratch folder of its own, so fixed names such as out.txt cannot meet between
// tests. The helpers that return a stream hand over a reference, which the tests put in a
// HeldObject.
class FileStreamTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return mFolder / name; }
    // A TextInputStream on a file holding `bytes`.
    RuntimeObject* InputOn(const std::string& bytes, const std::string& name = "in.txt")
    {
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A
        // failed write is reported here and the open is still tried.
        EXPECT_TRUE(WriteTestFile(Path(name), bytes));
        // The item is released when the function returns, while the stream goes on being used: a
        // stream has to work without the test holding its FolderItem.
        HeldObject item(ItemAt(Path(name)));
        return FolderItemOpenTextFile(item);
    }
    // The lines ReadLine gives until EOF (at most `limit`).
    std::vector<std::string> Lines(RuntimeObject* stream, RuntimeObject* encoding = nullptr, size_t limit = 50)
    {
        std::vector<std::string> lines;
        // The limit ends the loop for a stream that never reports EOF, so a fault shows as a wrong
        // list instead of a test that hangs.
        while (!TextInputStreamEOF(stream) && lines.size() < limit)
            lines.push_back(Take(TextInputStreamReadLine(stream, encoding)));
        return lines;
    }
    std::string Written(const std::string& name) const { return ReadTestFile(Path(name)); }

    ScratchFolder mFolder;
};

// Widens ASCII text to two bytes a character, low byte first unless bigEndian is set: "\n" becomes
// 0A 00, or 00 0A. The zero is built with a count, since the literal "\0" alone would make an
// empty string.
std::string Utf16(const std::string& ascii, bool bigEndian = false)
{
    std::string units;
    for (char c : ascii) {
        units += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return units;
}

TEST_F(FileStreamTest, LineEndsAreFoundWhereverTheyFallInTheBuffer)
{
    // 1023 bytes leave one place in a 1024-byte fill. In x1023 + "\r\ny" the CR is at offset 1023,
    // the last of the first fill, and the LF at 1024, the first of the second. The 3000-byte line
    // covers offsets 0 to 2999 and so needs the fills starting at 0, 1024 and 2048.
    const std::string x1023(1023, 'x');
    const std::string long3000(3000, 'L');
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"each kind of end", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"CR last of a fill, LF first of the next", x1023 + "\r\ny", {x1023, "y"}},
        {"CR last of a fill, no LF after", x1023 + "\rz", {x1023, "z"}},
        {"LF last of a fill", x1023 + "\n\nw", {x1023, "", "w"}},
        {"CR CR is two ends", "a\r\rb", {"a", "", "b"}},
        {"empty lines", "\n\n", {"", ""}},
        {"a line over three fills", long3000 + "\r\nend", {long3000, "end"}},
        {"a last line without an end", "first\nlast", {"first", "last"}},
        {"a CR at the very end", "only\r", {"only"}},
    };
    for (const auto& c : cases) {
        HeldObject stream(InputOn(c.bytes));
        ASSERT_NE(stream.object, nullptr) << c.what;
        EXPECT_EQ(Lines(stream), c.lines) << c.what;
        EXPECT_TRUE(TextInputStreamEOF(stream)) << c.what;
        // A read at the end gives an empty text, which looks the same as an empty line. Callers
        // have to ask EOF to tell the two apart.
        EXPECT_EQ(Take(TextInputStreamReadLine(stream, nullptr)), "") << c.what << ": at the end";
    }
}

TEST_F(FileStreamTest, LinesCarryTheirEncodingAndUTF16IsScannedInUnits)
{
    HeldObject utf16(Encoding(kEncodingUTF16));
    // 511 units fill 1022 bytes, so the CR is the buffer's last unit and
    // the LF the next fill's first.
    const std::string x511(511, 'x');
    // In the big-endian row CR and LF are stored as 00 0D 00 0A. Read as little-endian units these
    // are 0D00 and 0A00, neither of which is a line end, so the whole text comes back as one line.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"each kind of end", Utf16("ab\r\ncd\ref\ngh"), {Utf16("ab"), Utf16("cd"), Utf16("ef"), Utf16("gh")}},
        {"CR LF across fills", Utf16(x511 + "\r\ny"), {Utf16(x511), Utf16("y")}},
        {"big-endian text has no line end", Utf16("ab\r\ncd", true), {Utf16("ab\r\ncd", true)}},
    };
    for (const auto& c : cases) {
        HeldObject stream(InputOn(c.bytes));
        std::vector<std::string> lines;
        // The same kind of guard as in Lines(), which is not used here because the encoding of
        // each line is checked along with its bytes.
        while (!TextInputStreamEOF(stream) && lines.size() < 10) {
            std::string line;
            EXPECT_EQ(EncodingOf(TextInputStreamReadLine(stream, utf16), &line), kEncodingUTF16) << c.what;
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.what;
    }

    // Without an argument the stream's Encoding (UTF-8 at first) tags the
    // line; a stream without an Encoding tags it as bytes of no encoding.
    HeldObject stream(InputOn("one\ntwo\n"));
    EXPECT_EQ(EncodingOf(TextInputStreamReadLine(stream, nullptr)), kEncodingUTF8);
    objSetter(stream, offsetof(TextInputStreamObject, encoding), nullptr);
    EXPECT_EQ(EncodingOf(TextInputStreamReadLine(stream, nullptr)), kEncodingUnknown);
}

TEST_F(FileStreamTest, ReadsByCountContinueWhereTheLinesLeftOff)
{
    std::string content = "line1\nabcdefgh";
    HeldObject stream(InputOn(content));
    EXPECT_EQ(Take(TextInputStreamReadLine(stream, nullptr)), "line1");
    EXPECT_EQ(Take(TextInputStreamRead(stream, 5, nullptr)), "abcde") << "from the buffer, not the handle";
    // "line1\n" is 6 bytes and the read took 5 more, so 11. The 14-byte file fits in one buffer
    // fill, so the position must count what was handed out and not where the file handle stands.
    EXPECT_EQ(TextInputStreamGetPosition(stream, 0), 11);
    EXPECT_EQ(Take(TextInputStreamRead(stream, 10, nullptr)), "fgh") << "what is left";
    EXPECT_EQ(Take(TextInputStreamRead(stream, 10, nullptr)), "");
    EXPECT_EQ(Take(TextInputStreamReadAll(stream, nullptr)), "") << "at the end";
    EXPECT_EQ(Take(TextInputStreamRead(stream, 0, nullptr)), "");

    TextInputStreamSetPosition(stream, 0, -5);
    EXPECT_EQ(TextInputStreamGetPosition(stream, 0), 0) << "a negative position is 0";
    // All 14 bytes come back after the move, so setting the position must also discard what was
    // buffered for the old place.
    EXPECT_EQ(Take(TextInputStreamReadAll(stream, nullptr)), content);

    // A read that takes what the buffer holds and the rest from the file.
    std::string big;
    // The letters repeat every 26 bytes, and 1024 is not a multiple of 26 (it leaves 10). A fill
    // that was skipped or read twice would therefore shift the letters and fail the comparison.
    for (int i = 0; i < 3000; ++i) big += char('a' + i % 26);
    HeldObject longer(InputOn(big, "big.txt"));
    EXPECT_EQ(Take(TextInputStreamRead(longer, 1000, nullptr)), big.substr(0, 1000));
    // With a first fill of 1024 bytes, the read of 1000 leaves 24 in the buffer; this one takes
    // those 24 and 1476 from the file, ending at 2500.
    EXPECT_EQ(Take(TextInputStreamRead(longer, 1500, nullptr)), big.substr(1000, 1500));
    EXPECT_EQ(TextInputStreamGetPosition(longer, 0), 2500);
}

TEST_F(FileStreamTest, ACountFarBeyondTheFileReadsWhatIsThere)
{
    // After "01" there are 8 bytes left, while the count asked for below is 256 short of 2 GiB.
    // Getting fewer bytes than asked for is no error, so the last error stays 0.
    HeldObject stream(InputOn("0123456789"));
    EXPECT_EQ(Take(TextInputStreamRead(stream, 2, nullptr)), "01");
    // No memory holds this many bytes: only what the file has is asked for.
    EXPECT_EQ(Take(TextInputStreamRead(stream, 0x7FFFFF00, nullptr)), "23456789");
    EXPECT_EQ(TextInputStreamLastErrorGetter(stream, 0), 0);
}

TEST_F(FileStreamTest, ALineLongerThanMemoryAllowsIsReportedAndSkipped)
{
    // 8 MiB in one line, between two short ones that show where the stream stands before and after
    // it.
    const std::string huge(8 << 20, 'h');
    HeldObject stream(InputOn("short\n" + huge + "\nnext\n"));
    EXPECT_EQ(Take(TextInputStreamReadLine(stream, nullptr)), "short");
    stringStorage* line;
    {
        // The scope holds just the one read. Take and the EXPECT macros allocate memory
        // themselves, so the result is kept as a raw pointer and looked at after the address space
        // is given back.
        AddressSpaceExhaustion exhaustion;
        line = TextInputStreamReadLine(stream, nullptr);
    }
    EXPECT_EQ(Take(line), "");
    EXPECT_EQ(TextInputStreamLastErrorGetter(stream, 0), ENOMEM);
    // The failed read must still consume the long line up to its end. If it stopped where memory
    // ran out, this read would give the rest of the h's.
    EXPECT_EQ(Take(TextInputStreamReadLine(stream, nullptr)), "next") << "the long line was passed over";
}

TEST_F(FileStreamTest, WriteLineEndsEachLineInItsOwnEncoding)
{
    const std::string utf16x = Utf16("x");
    // An empty delimiter stands for the platform's line end. A delimiter with a known encoding is
    // converted to that of the line, so "\r\n" becomes 0D 00 0A 00 after a UTF-16 line, while one
    // tagged kEncodingUnknown is written unchanged as 0D 0A.
    const struct {
        const char* what;
        string delimiter;
        string line;
        std::string bytes;
    } cases[] = {
        {"the platform end of line", string(), Text("x"), "x\n"},
        {"a Delimiter of its own", Text("\r\n"), Text("x"), "x\r\n"},
        {"an empty line", string(), string(), "\n"},
        {"the end of line in UTF-16", string(), Text(utf16x, kEncodingUTF16), utf16x + Utf16("\n")},
        {"a Delimiter brought to UTF-16", Text("\r\n"), Text(utf16x, kEncodingUTF16), utf16x + Utf16("\r\n")},
        {"a Delimiter of raw bytes as it is", Text("\r\n", kEncodingUnknown), Text(utf16x, kEncodingUTF16),
         utf16x + "\r\n"},
    };
    for (const auto& c : cases) {
        // Every case creates the same file again, so the exact comparison also shows that
        // CreateTextFile drops the old content. The append check after the loop builds on what the
        // last case wrote: a new case at the end changes its expected bytes.
        HeldObject item(ItemAt(Path("out.txt")));
        HeldObject stream(FolderItemCreateTextFile(item));
        ASSERT_NE(stream.object, nullptr) << c.what;
        // The field is set by its offset in the object through the kernel's setter, with no entry
        // point of the stream class involved.
        stringSetter(stream, offsetof(TextOutputStreamObject, delimiter), c.delimiter.GetStringStorage());
        TextOutputStreamWriteLine(stream, c.line.GetStringStorage());
        // Closing comes before the file is read back, so that text still buffered in the stream is
        // in the file by then.
        TextOutputStreamClose(stream);
        EXPECT_EQ(Written("out.txt"), c.bytes) << c.what;
    }

    HeldObject item(ItemAt(Path("out.txt")));
    HeldObject stream(FolderItemAppendTextFile(item));
    const string more = Text("more");
    TextOutputStreamWrite(stream, more.GetStringStorage());
    // This stream stays open, so Flush has to bring the text to the file before the comparison.
    TextOutputStreamFlush(stream);
    EXPECT_EQ(Written("out.txt"), utf16x + "\r\nmore") << "Append writes after what was there";
}

TEST_F(FileStreamTest, ClosedStreamsAnswerTheirEndAndKeepTheLastError)
{
    ASSERT_TRUE(WriteTestFile(Path("data"), "ab"));
    HeldObject item(ItemAt(Path("data")));

    HeldObject input(FolderItemOpenTextFile(item));
    TextInputStreamClose(input);
    // A second Close must be harmless, and the stream still has to answer the calls below.
    TextInputStreamClose(input);
    EXPECT_FALSE(TextInputStreamEOF(input)) << "a closed TextInputStream is not at its end";
    EXPECT_EQ(Take(TextInputStreamReadLine(input, nullptr)), "");

    // A read-only stream refuses writes: the error stays after Close.
    HeldObject binary(FolderItemOpenBinaryFile(item, 0));
    BinaryStreamWriteByte(binary, 1);
    // The flush makes the refusal show up even if the write was only buffered and the byte goes
    // out later.
    BinaryStreamFlush(binary);
    // Which error the platform gives is left open. It just has to be nonzero and the same after
    // Close.
    const int32_t error = BinaryStreamLastErrorGetter(binary, 0);
    EXPECT_NE(error, 0);
    BinaryStreamClose(binary);
    EXPECT_EQ(BinaryStreamLastErrorGetter(binary, 0), error);
    EXPECT_TRUE(BinaryStreamEOF(binary)) << "a closed BinaryStream is at its end";
    EXPECT_EQ(BinaryStreamReadByte(binary), 0);
    EXPECT_EQ(Written("data"), "ab");

    HeldObject output(FolderItemAppendTextFile(item));
    TextOutputStreamClose(output);
    // Recording starts after the closes above, so it covers just the four calls below. Three of
    // them report: the closed output's Flush gives obj->mechanism, ReadByte on nil gives stream,
    // and the error getter on nil gives obj.
    AlertRecorder alerts;
    TextOutputStreamFlush(output);
    BinaryStreamFlush(binary);
    BinaryStreamReadByte(nullptr);
    BinaryStreamLastErrorGetter(nullptr, 0);
    ASSERT_EQ(alerts.count(), 3u) << "a closed BinaryStream's Flush does nothing";
    EXPECT_EQ(alerts.alerts()[0].file, "Common/runFileAccess");
    EXPECT_EQ(alerts.alerts()[0].condition, "obj->mechanism");
    EXPECT_EQ(alerts.alerts()[1].condition, "stream");
    EXPECT_EQ(alerts.alerts()[2].condition, "obj");
    EXPECT_EQ(alerts.alerts()[2].message, "No binary stream to get last error code on!");
}

TEST_F(FileStreamTest, EveryTypedValueMakesTheRoundTripInBothByteOrders)
{
    for (int littleEndian = 0; littleEndian <= 1; ++littleEndian) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        HeldObject item(ItemAt(Path("values.bin")));
        HeldObject out(FolderItemCreateBinaryFile(item, nullptr));
        ASSERT_NE(out.object, nullptr);
        // The order is a property of the stream object and is not stored in the file, so the
        // reading stream below has to be given the same value.
        boolSetter(out, offsetof(BinaryStreamObject, littleEndian), littleEndian);
        const string hello = Text("hello");
        const string raw = Text("raw");
        // The values are picked to show mistakes: 200 would read as -56 from a signed byte, -2
        // needs its sign extended, and 0x12345678 and 258 (0x0102) have different bytes at each
        // place. 1.5 is exact in single precision, so it can be compared for equality.
        BinaryStreamWriteByte(out, 200);
        BinaryStreamWriteShort(out, -2);
        BinaryStreamWriteLong(out, 0x12345678);
        BinaryStreamWriteFloat(out, 1.5);
        BinaryStreamWriteDouble(out, -2.25e100);
        // Any nonzero value counts as true: 7 takes one byte and is read back as 1.
        BinaryStreamWriteBoolean(out, 7);
        BinaryStreamWritePString(out, hello.GetStringStorage());
        BinaryStreamWrite(out, raw.GetStringStorage());
        BinaryStreamWriteShort(out, 258);
        // 31 bytes in all. The 6 is the Pascal string's length byte and its five characters; the 3
        // is the raw text, which is written without a length and so must be read back by count.
        EXPECT_EQ(BinaryStreamGetLength(out, 0), 1 + 2 + 4 + 4 + 8 + 1 + 6 + 3 + 2);
        BinaryStreamClose(out);
        const std::string bytes = Written("values.bin");
        EXPECT_EQ(bytes.substr(bytes.size() - 2), littleEndian ? std::string("\x02\x01") : std::string("\x01\x02"));
        // The long starts at offset 3, after the byte and the two bytes of the short.
        EXPECT_EQ(bytes.substr(3, 4), littleEndian ? std::string("\x78\x56\x34\x12") : std::string("\x12\x34\x56\x78"));

        HeldObject in(FolderItemOpenBinaryFile(item, 0));
        boolSetter(in, offsetof(BinaryStreamObject, littleEndian), littleEndian);
        EXPECT_EQ(BinaryStreamReadByte(in), 200);
        EXPECT_EQ(BinaryStreamReadShort(in), -2);
        EXPECT_EQ(BinaryStreamReadLong(in), 0x12345678);
        EXPECT_EQ(BinaryStreamReadFloat(in), 1.5);
        EXPECT_EQ(BinaryStreamReadDouble(in), -2.25e100);
        EXPECT_EQ(BinaryStreamReadBoolean(in), 1);
        EXPECT_EQ(Take(BinaryStreamReadPString(in, nullptr)), "hello");
        EXPECT_EQ(Take(BinaryStreamRead(in, 3, nullptr)), "raw");
        EXPECT_EQ(BinaryStreamReadShort(in), 258);
        EXPECT_TRUE(BinaryStreamEOF(in));
        EXPECT_EQ(BinaryStreamReadLong(in), 0) << "nothing left to read";
        EXPECT_EQ(BinaryStreamReadBoolean(in), 0);
    }
}

// A text read past 2 GiB (a sparse file): PositionB holds no such place and
// reads -1 (EOVERFLOW) instead of another; reads go on at the true place,
// ReadAll gives what is left, and EOF comes at the file's end.
TEST_F(FileStreamTest, ATextReadPastTwoGiBKeepsItsTruePlace)
{
    // The file is 2147483658 bytes long and its last 20 start at 2147483638, still within int32_t.
    // Reading 10 from there ends at 2147483648, one past the largest value the position can hold.
    const long long size = (1LL << 31) + 10;
    ASSERT_TRUE(WriteTestFile(Path("large.txt"), ""));
    // Growing the file with truncate writes no data, so the file system can leave the 2 GiB before
    // the last bytes as a hole.
    ASSERT_EQ(truncate(Path("large.txt").c_str(), (off_t)size), 0);
    {
        FILE* file = fopen(Path("large.txt").c_str(), "r+");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fseeko(file, (off_t)(size - 20), SEEK_SET), 0);
        // The 20 bytes are 10 digits, "line" with its LF (5) and "last!" (5), one piece for each
        // of the three reads below.
        ASSERT_EQ(fwrite("0123456789line\nlast!", 1, 20, file), 20u);
        ASSERT_EQ(fclose(file), 0);
    }
    HeldObject item(ItemAt(Path("large.txt")));
    HeldObject stream(FolderItemOpenTextFile(item));
    ASSERT_NE(stream.object, nullptr);
    TextInputStreamSetPosition(stream, 0, (int32_t)(size - 20));
    EXPECT_EQ(TextInputStreamGetPosition(stream, 0), (int32_t)(size - 20));
    EXPECT_EQ(Take(TextInputStreamRead(stream, 10, nullptr)), "0123456789");
    EXPECT_EQ(TextInputStreamGetPosition(stream, 0), -1) << "past what PositionB holds";
    EXPECT_EQ(TextInputStreamLastErrorGetter(stream, 0), EOVERFLOW);
    EXPECT_EQ(Take(TextInputStreamReadLine(stream, nullptr)), "line");
    EXPECT_FALSE(TextInputStreamEOF(stream));
    EXPECT_EQ(Take(TextInputStreamReadAll(stream, nullptr)), "last!");
    EXPECT_TRUE(TextInputStreamEOF(stream));
    // From the start, ReadAll would need a text of more than 2 GiB: it is
    // refused before anything is read.
    TextInputStreamSetPosition(stream, 0, 0);
    // Compared with nullptr directly, not through Take, which would turn the result into a plain
    // empty text. The error code is what tells this refusal from an empty rest of file.
    EXPECT_EQ(TextInputStreamReadAll(stream, nullptr), nullptr);
    EXPECT_EQ(TextInputStreamLastErrorGetter(stream, 0), EFBIG);
    EXPECT_EQ(TextInputStreamGetPosition(stream, 0), 0);
}

// A value whose bytes the file holds only in part reads as 0, never as
// the part that came (in either byte order).
TEST_F(FileStreamTest, AValueCutShortByTheEndReadsAsZero)
{
    // A common double result lets one table hold integer and floating-point reads; the lambdas
    // capture nothing, so they convert to the function pointer. None of the bytes is zero: a
    // partial value would show, and the strings, built from plain literals, are not cut at a NUL.
    const struct {
        const char* what;
        std::string bytes;
        double (*read)(RuntimeObject*);
    } cases[] = {
        {"ReadShort of 1 byte", "\x7F", [](RuntimeObject* s) { return (double)BinaryStreamReadShort(s); }},
        {"ReadLong of 2 bytes", "\x12\x34", [](RuntimeObject* s) { return (double)BinaryStreamReadLong(s); }},
        {"ReadLong of 3 bytes", "\x12\x34\x56", [](RuntimeObject* s) { return (double)BinaryStreamReadLong(s); }},
        {"ReadSingle of 3 bytes", "\x3F\x80\x01", BinaryStreamReadFloat},
        {"ReadDouble of 7 bytes", "\x3F\xF0\x01\x02\x03\x04\x05", BinaryStreamReadDouble},
    };
    for (int littleEndian = 0; littleEndian <= 1; ++littleEndian) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (littleEndian ? ", little-endian" : ", big-endian"));
            ASSERT_TRUE(WriteTestFile(Path("cut.bin"), c.bytes));
            HeldObject item(ItemAt(Path("cut.bin")));
            HeldObject stream(FolderItemOpenBinaryFile(item, 0));
            ASSERT_NE(stream.object, nullptr);
            boolSetter(stream, offsetof(BinaryStreamObject, littleEndian), littleEndian);
            EXPECT_EQ(c.read(stream), 0.0);
            // The bytes that were too few are consumed too, so a loop that reads until EOF comes
            // to an end.
            EXPECT_TRUE(BinaryStreamEOF(stream));
        }
    }
}

TEST_F(FileStreamTest, BinaryStringsLengthsAndPositions)
{
    // FF FE is -2 with the high byte first and would be -257 with the low byte first, so one read
    // settles the default order.
    ASSERT_TRUE(WriteTestFile(Path("b.bin"), std::string("\xFF\xFE", 2)));
    HeldObject item(ItemAt(Path("b.bin")));
    HeldObject stream(FolderItemOpenBinaryFile(item, 1));
    EXPECT_EQ(BinaryStreamReadShort(stream), -2) << "big-endian unless told";

    // A Pascal string holds at most 255 bytes.
    const std::string long300(300, 'p');
    const string text = Text(long300);
    BinaryStreamSetPosition(stream, 0, 0);
    BinaryStreamWritePString(stream, text.GetStringStorage());
    // A nil string is written as a lone zero length byte, which accounts for the last 1 in the
    // length below.
    BinaryStreamWritePString(stream, nullptr);
    EXPECT_EQ(BinaryStreamGetLength(stream, 0), 1 + 255 + 1);
    BinaryStreamSetPosition(stream, 0, 0);
    HeldObject macRoman(Encoding(kEncodingMacRoman));
    std::string read;
    EXPECT_EQ(EncodingOf(BinaryStreamReadPString(stream, macRoman), &read), kEncodingMacRoman);
    EXPECT_EQ(read, long300.substr(0, 255));
    EXPECT_EQ(Take(BinaryStreamReadPString(stream, nullptr)), "");

    // Read stops at the end of the file.
    BinaryStreamSetPosition(stream, 0, 253);
    EXPECT_EQ(EncodingOf(BinaryStreamRead(stream, 10, nullptr), &read), kEncodingUnknown);
    EXPECT_EQ(read, std::string("ppp\0", 4));
    EXPECT_EQ(Take(BinaryStreamRead(stream, 10, nullptr)), "");

    BinaryStreamSetLength(stream, 0, 3);
    EXPECT_EQ(BinaryStreamGetLength(stream, 0), 3);
    // The file is now 3 bytes long. Going past its end is allowed and changes no length, but EOF
    // is true there.
    BinaryStreamSetPosition(stream, 0, 10);
    EXPECT_EQ(BinaryStreamGetPosition(stream, 0), 10) << "positions are not held to the length";
    EXPECT_TRUE(BinaryStreamEOF(stream));
}

}  // namespace

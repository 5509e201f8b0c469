/*
 * Drives a buffered stream over an in-memory disk and compares two views: what a reader of the
 * stream gets, and the journal of changes that reached the store. The helpers seek before each
 * transfer, so no step depends on where the last one left the position. An empty journal therefore
 * shows that bytes are still pending, and its line order shows the order of hand-over.
 */
#include "dbengine/storage/TovikBufferedStream.h"

#include <gtest/gtest.h>

#include <errno.h>

#include "dbengine/StorageTesting.h"

namespace {

// A short read makes ReadData return false yet still set the count, so the result is trimmed to
// the bytes that arrived. A '?' in it would mean bytes counted but never filled in.
std::string Read(TovikStream& stream, long position, long length, bool* complete = nullptr)
{
    std::string bytes((size_t)length, '?');
    long count = -1;
    EXPECT_TRUE(stream.SeekFromStart(position));
    bool whole = stream.ReadData(&bytes[0], length, &count);
    if (complete)
        *complete = whole;
    bytes.resize((size_t)(count < 0 ? 0 : count));
    return bytes;
}

bool Write(TovikStream& stream, long position, const std::string& bytes)
{
    return stream.SeekFromStart(position) && stream.WriteData(bytes.data(), (long)bytes.size());
}

// One line per change: "write 0+11" is 11 bytes at offset 0, while a cut shows its offset alone.
std::string Journal(const MemoryDisk& disk)
{
    std::string text;
    for (const MemoryDisk::Event& event : disk.journal)
        text += (event.cut ? "cut " : "write ") + std::to_string(event.offset) +
                (event.cut ? "" : "+" + std::to_string(event.data.size())) + "\n";
    return text;
}

}  // namespace

// Writes that continue or overlap the pending range reach the store as one
// write at the flush; reads see them before that.
TEST(BufferedStream, PendingWritesAreReadBackAndHandedOverTogether)
{
    MemoryDisk disk;
    MemoryFile file(&disk, "f");
    ASSERT_TRUE(Write(file, 0, "hello"));
    ASSERT_TRUE(Write(file, 5, " world"));
    // Falls inside the pending bytes 0 to 10, so it replaces one of them and the length stays 11.
    ASSERT_TRUE(Write(file, 0, "J"));
    EXPECT_EQ("Jello world", Read(file, 0, 11));
    EXPECT_EQ(11, file.GetLength());
    EXPECT_EQ("", Journal(disk));
    ASSERT_TRUE(file.FlushToDisk());
    EXPECT_EQ("write 0+11\n", Journal(disk));
    EXPECT_EQ(Hex("'Jello world'"), disk.files["f"]);
}

// A write before the pending range, or after a gap, hands the range over
// first: the store never holds a later write without an earlier one.
TEST(BufferedStream, WriteOrderIsKept)
{
    MemoryDisk disk;
    MemoryFile file(&disk, "f");
    ASSERT_TRUE(Write(file, 0, "0123456789"));
    ASSERT_TRUE(file.FlushToDisk());
    ASSERT_TRUE(Write(file, 10, "appended"));
    // Offset 2 lies before the pending range 10 to 17, which goes out first as 10+8. The write at
    // 30 then pushes out 2+1.
    ASSERT_TRUE(Write(file, 2, "T"));
    ASSERT_TRUE(Write(file, 30, "gap"));
    ASSERT_TRUE(file.FlushToDisk());
    EXPECT_EQ("write 0+10\nwrite 10+8\nwrite 2+1\nwrite 30+3\n", Journal(disk));
    bool complete = false;
    // The explicit length keeps the embedded zeros: 18 bytes written, 12 zeros for offsets 18 to
    // 29, then 3 more make 33.
    EXPECT_EQ(std::string("01T3456789appended\0\0\0\0\0\0\0\0\0\0\0\0gap", 33),
              Read(file, 0, 40, &complete));
    EXPECT_FALSE(complete) << "the read ended at the end of the file";
}

TEST(BufferedStream, LargeTransfersLengthsAndRefusals)
{
    MemoryDisk disk;
    MemoryFile file(&disk, "f", TovikBufferedStream::kWindowSize);
    std::string large((size_t)file.WindowSize() + 7, 'L');
    ASSERT_TRUE(Write(file, 3, "abc"));
    // Larger than the window, so it reaches the store without a flush, but only after the pending
    // "abc" that it overwrites.
    ASSERT_TRUE(Write(file, 1, large));
    EXPECT_EQ("write 3+3\nwrite 1+65543\n", Journal(disk));
    EXPECT_EQ(large, Read(file, 1, (long)large.size()));
    EXPECT_EQ(std::string(1, '\0') + "LL", Read(file, 0, 3));

    ASSERT_TRUE(Write(file, 0, "xyz"));
    ASSERT_TRUE(file.SetLength(2));
    EXPECT_EQ("xy", Read(file, 0, 10));
    // Growing again must show zeros, not the "z" cut off at length 2.
    ASSERT_TRUE(file.SetLength(4));
    EXPECT_EQ(std::string("xy\0\0", 4), Read(file, 0, 10));
    EXPECT_FALSE(file.SetLength(-1));

    EXPECT_FALSE(file.SeekFromStart(-1));
    // Seeking far past the 4-byte file is allowed; the write is what fails, as it would end 2
    // bytes beyond the limit.
    ASSERT_TRUE(file.SeekFromStart(kMaxStreamLength - 2));
    EXPECT_FALSE(file.WriteData("four", 4)) << "past 2 GiB";
    EXPECT_EQ(EFBIG, file.LastError());
    EXPECT_TRUE(file.IsEOF());

    ASSERT_TRUE(file.Close());
    EXPECT_FALSE(file.WriteData("x", 1));
    EXPECT_EQ(-1, file.GetLength());
    EXPECT_FALSE(file.Close());
}

// Bytes read in place are those ReadData reads, pending writes included,
// and only where the window holds them all; otherwise nothing moves and
// ReadData reads them.
TEST(BufferedStream, ReadInPlaceOnlyWhereTheWindowHoldsTheBytes)
{
    MemoryDisk disk;
    disk.files["f"] = Hex("'0123456789abcdefghij'");
    MemoryFile file(&disk, "f", 16);
    // Reports the position too: success advances it by the length, a refusal leaves it where the
    // seek put it.
    auto inPlace = [&file](long position, long length) {
        EXPECT_TRUE(file.SeekFromStart(position));
        const unsigned char* bytes = file.ReadInPlace(length);
        const std::string text = bytes ? std::string((const char*)bytes, (size_t)length) : "none";
        return text + " at " + std::to_string(file.GetPosition());
    };
    EXPECT_EQ("none at 2", inPlace(2, 3)) << "nothing read yet";
    // Fills the 16-byte window from offset 2, so it holds 2 to 17; a read of 15 to 19 is refused
    // though the file has those bytes.
    EXPECT_EQ("234", Read(file, 2, 3));
    EXPECT_EQ("56 at 7", inPlace(5, 2));
    EXPECT_EQ("none at 1", inPlace(1, 2)) << "before the window";
    EXPECT_EQ("none at 15", inPlace(15, 5)) << "past the window's end";
    EXPECT_EQ("none at 4", inPlace(4, 0));
    ASSERT_TRUE(Write(file, 6, "XY"));
    EXPECT_EQ("5XY8 at 9", inPlace(5, 4)) << "a pending write";
    ASSERT_TRUE(file.SetLength(8));
    EXPECT_EQ("none at 6", inPlace(6, 3)) << "past the end of the file";
    // Ends exactly at the new length, 6 + 2 = 8, so it is still served.
    EXPECT_EQ("XY at 8", inPlace(6, 2));
}

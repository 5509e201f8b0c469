// A file of a volume as a stream: its logical length, positions inside and
// past the blocks, and the length written back into the object header.
#include "Universal/VirtualVolumes/VFile.h"

#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "VolumeFixtures.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

class VFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mVolume = VHFSVolume::Create(new MemoryVolumeFile(mBytes), true);
        mRef = mVolume->CreateFile(mVolume->GetRoot(), string("f"), 0x54455854);
        mFile = mVolume->OpenFile(mRef);
        ASSERT_NE(mFile, nullptr);
    }
    void TearDown() override
    {
        delete mFile;
        delete mVolume;
    }
    double StoredLength() { return mVolume->GetFileInfo(mRef).length; }
    std::string Read(int count)
    {
        std::string bytes((size_t)count, '\0');
        int read = -1;
        EXPECT_TRUE(mFile->ReadData(&bytes[0], count, &read));
        bytes.resize((size_t)(read < 0 ? 0 : read));
        return bytes;
    }

    std::string mBytes;
    VHFSVolume* mVolume = nullptr;
    VFileRef mRef;
    VFile* mFile = nullptr;
};

// The object header holds the new length as soon as the write is done, as
// a file system holds a file's: what is written after it may depend on it.
TEST_F(VFileTest, WritingExtendsTheLengthWhichTheHeaderHoldsAtOnce)
{
    EXPECT_EQ(mFile->GetLength(), 0);
    EXPECT_EQ(mFile->GetPosition(), 0);
    EXPECT_TRUE(mFile->IsEOF());
    EXPECT_TRUE(mFile->WriteData("0123456789", 10));
    EXPECT_EQ(mFile->GetPosition(), 10);
    EXPECT_EQ(mFile->GetLength(), 10);
    EXPECT_EQ(StoredLength(), 10);
    ASSERT_TRUE(mFile->SeekFromStart(4));
    EXPECT_TRUE(mFile->WriteData("ab", 2));
    EXPECT_EQ(mFile->GetPosition(), 6) << "the handle stayed with the data";
    EXPECT_TRUE(mFile->WriteData(std::string(2000, 'z').data(), 2000));
    EXPECT_EQ(StoredLength(), 2006);
    EXPECT_TRUE(mFile->Close());
    EXPECT_FALSE(mFile->Close());
    EXPECT_EQ(StoredLength(), 2006);
    char byte;
    EXPECT_FALSE(mFile->ReadData(&byte, 1, nullptr)) << "closed";
    EXPECT_FALSE(mFile->WriteData("x", 1));
    EXPECT_FALSE(mFile->SeekFromStart(0));
}

// A stream that only reads changes no byte of the volume file, whatever
// length the header holds: one it cannot take (negative, or past what a
// stream holds) was once written over with the length it took.
TEST_F(VFileTest, AStreamThatOnlyReadsLeavesTheHeaderAsItFoundIt)
{
    ASSERT_TRUE(mFile->WriteData("0123456789", 10));
    ASSERT_TRUE(mFile->Close());
    for (const double stored : {10.0, -8.0, 5e9}) {
        SCOPED_TRACE(stored);
        VFileInfo info = mVolume->GetFileInfo(mRef);
        info.length = stored;
        ASSERT_TRUE(mVolume->SetFileInfo(info));
        ASSERT_TRUE(mVolume->mBlockStore->FlushToDisk());
        const std::string before = mBytes;
        VFile* file = mVolume->OpenFile(mRef);
        ASSERT_NE(nullptr, file);
        char bytes[16];
        int read = -1;
        EXPECT_TRUE(file->ReadData(bytes, sizeof bytes, &read));
        file->FlushToDisk();
        EXPECT_EQ(0, file->lastError);
        EXPECT_TRUE(file->Close());
        delete file;
        EXPECT_TRUE(before == mBytes) << "reading changed the volume file";
        EXPECT_EQ(stored, mVolume->GetFileInfo(mRef).length);
    }
}

TEST_F(VFileTest, ReadsStopAtTheLogicalLength)
{
    mFile->WriteData("0123456789", 10);
    ASSERT_TRUE(mFile->SeekFromStart(5));
    EXPECT_EQ(Read(20), "56789");
    EXPECT_TRUE(mFile->IsEOF());
    EXPECT_EQ(Read(4), "") << "at the end: nothing, and true";
    int read = 7;
    char buffer[4];
    EXPECT_TRUE(mFile->ReadData(buffer, -1, &read));
    EXPECT_EQ(read, 0);
}

TEST_F(VFileTest, PositionsPastTheLengthInsideTheBlocksAreAccepted)
{
    mFile->WriteData("0123456789", 10);
    ASSERT_TRUE(mFile->SeekFromStart(500));
    EXPECT_EQ(Read(10), "") << "past the length";
    EXPECT_TRUE(mFile->WriteData("abc", 3));
    EXPECT_EQ(mFile->GetLength(), 503);
    ASSERT_TRUE(mFile->SeekFromStart(10));
    EXPECT_EQ(Read(490), std::string(490, '\0')) << "the new block was zeros";
    EXPECT_EQ(Read(3), "abc");

    const int position = mFile->GetPosition();
    EXPECT_FALSE(mFile->SeekFromStart(5000)) << "beyond the block chain";
    EXPECT_EQ(mFile->GetPosition(), position);
    EXPECT_TRUE(mFile->SeekFromStart(0));
    EXPECT_EQ(Read(3), "012") << "and the stream still works";
}

TEST_F(VFileTest, SettingTheLengthChangesOnlyTheLength)
{
    mFile->WriteData(std::string(3000, 'x').data(), 3000);
    mFile->FlushToDisk();  // the block map stored with the file's blocks
    const size_t size = mBytes.size();
    EXPECT_TRUE(mFile->SetLength(0));
    EXPECT_EQ(StoredLength(), 0);
    EXPECT_TRUE(mFile->Close());
    EXPECT_EQ(StoredLength(), 0);
    EXPECT_EQ(mBytes.size(), size) << "the blocks stay";
}

// What a shortened file left in its blocks never reappears: the gap a write
// past the end opens reads as zeros.
TEST_F(VFileTest, AWritePastTheEndOfAShortenedFileZeroesTheGap)
{
    mFile->WriteData("abcdef", 6);
    ASSERT_TRUE(mFile->SetLength(2));
    ASSERT_TRUE(mFile->SeekFromStart(4));
    EXPECT_TRUE(mFile->WriteData("Z", 1));
    EXPECT_EQ(mFile->GetLength(), 5);
    EXPECT_EQ(mFile->GetPosition(), 5);
    ASSERT_TRUE(mFile->SeekFromStart(0));
    EXPECT_EQ(Read(10), std::string("ab\0\0Z", 5));

    ASSERT_TRUE(mFile->SeekFromStart(0));
    ASSERT_TRUE(mFile->WriteData(("a" + std::string(2999, 'y')).data(), 3000));
    ASSERT_TRUE(mFile->SetLength(1));
    ASSERT_TRUE(mFile->SeekFromStart(1200));
    EXPECT_TRUE(mFile->WriteData("Q", 1)) << "a gap longer than one piece of zeros";
    ASSERT_TRUE(mFile->SeekFromStart(0));
    EXPECT_EQ(Read(1300), "a" + std::string(1199, '\0') + "Q");
}

TEST_F(VFileTest, AfterAFlushWritingGoesOnAtTheStreamsPosition)
{
    mFile->WriteData("head", 4);
    mFile->FlushToDisk();
    EXPECT_EQ(StoredLength(), 4);
    mFile->WriteData("tail", 4);
    mFile->Close();
    EXPECT_EQ(StoredLength(), 8);
    VFile* again = mVolume->OpenFile(mRef);
    std::string bytes(8, '\0');
    int count = 0;
    again->ReadData(&bytes[0], 8, &count);
    EXPECT_EQ(bytes, "headtail");
    delete again;
}

// A write or flush of the volume file that fails (a full or failing disk)
// fails the stream's write, flush or close, with its last error: a caller
// never takes it for success.
TEST_F(VFileTest, AFailedWriteOrFlushOfTheVolumeFileIsTheStreamsFailure)
{
    MemoryVolumeFile* disk = static_cast<MemoryVolumeFile*>(mVolume->mBlockStore->mDiskFile);
    const struct {
        const char* what;
        void (*fail)(MemoryVolumeFile* disk, VFile* file);
        bool (*operation)(VFile* file);
    } cases[] = {
        {"the volume file's flush fails",
         [](MemoryVolumeFile* disk, VFile*) { disk->failFlushes = true; },
         [](VFile* file) {
             file->FlushToDisk();
             return file->lastError == 0;
         }},
        {"the block map cannot be written back",
         [](MemoryVolumeFile* disk, VFile* file) {
             // New blocks change the map; its writing back fails.
             ASSERT_TRUE(file->WriteData(std::string(3000, 'm').data(), 3000));
             disk->failWritesFrom = disk->writes;
         },
         [](VFile* file) {
             file->FlushToDisk();
             return file->lastError == 0;
         }},
        {"a write fails",
         [](MemoryVolumeFile* disk, VFile*) { disk->failWritesFrom = disk->writes; },
         [](VFile* file) { return file->WriteData("more", 4) || file->lastError == 0; }},
        {"the length cannot be written back at the close",
         [](MemoryVolumeFile* disk, VFile* file) {
             // A length this stream changed and has not written back.
             file->mLength += 10;
             file->mUnflushed = true;
             disk->failWritesFrom = disk->writes;
         },
         [](VFile* file) { return file->Close() || file->lastError == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(mFile->WriteData("0123456789", 10));
        mFile->FlushToDisk();
        ASSERT_EQ(0, mFile->lastError);
        c.fail(disk, mFile);
        EXPECT_FALSE(c.operation(mFile));
        disk->failFlushes = false;
        disk->failWritesFrom = -1;
        mFile->lastError = 0;
    }
}

TEST_F(VFileTest, TypedValuesFollowTheStreamsByteOrder)
{
    mFile->SetBigEndian();
    mFile->swapDoubles = 1;
    EXPECT_TRUE(mFile->WriteLong(0x01020304));
    EXPECT_TRUE(mFile->WriteDouble(1.0));
    mFile->SetLittleEndian();
    EXPECT_TRUE(mFile->WriteLong(0x01020304));
    mFile->SeekFromStart(0);
    EXPECT_EQ(Read(16), std::string("\x01\x02\x03\x04\x3F\xF0\0\0\0\0\0\0\x04\x03\x02\x01", 16));
    mFile->SeekFromStart(0);
    mFile->SetBigEndian();
    int value = 0;
    double real = 0;
    EXPECT_TRUE(mFile->ReadLong(value));
    EXPECT_TRUE(mFile->ReadDouble(real));
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(real, 1.0);
    mFile->SeekFromStart(14);
    EXPECT_FALSE(mFile->ReadLong(value)) << "two bytes left";

    // A double whose bytes turned round look like a signalling NaN keeps
    // every bit.
    const uint64_t bits = 0x3FF000000000F47Full;
    double odd;
    memcpy(&odd, &bits, 8);
    mFile->SeekFromStart(0);
    EXPECT_TRUE(mFile->WriteDouble(odd));
    mFile->SeekFromStart(0);
    EXPECT_EQ(Read(8), std::string("\x3F\xF0\0\0\0\0\xF4\x7F", 8));
    mFile->SeekFromStart(0);
    double back = 0;
    EXPECT_TRUE(mFile->ReadDouble(back));
    EXPECT_EQ(memcmp(&back, &bits, 8), 0);
}

}  // namespace

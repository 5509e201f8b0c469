// The block store: the exact bytes of a new volume, files as chains of
// blocks, handles and positions, reuse of freed blocks, the block map kept
// in the metadata file, and volumes that are refused or damaged.
#include "Universal/VirtualVolumes/VFSCore.h"

#include "VolumeFixtures.h"
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Checks the block store by laying its raw bytes beside what its calls return. The volumes run
// over a string in memory, so a test can parse that string, copy it at a chosen moment, patch it
// and open it again as another volume. One helper walks the raw blocks without asking the volume,
// two read and write through a handle of their own, and one decodes the stored map through the
// metadata file. Deleting a volume writes a changed map, so the order of copying and deleting
// decides which bytes a test sees. The last test compares two block maps directly, with no volume.
struct Block {
    uint32_t start, owner, sequence;
    double length, next;
};

// Every block of the volume file, walked from offset 8 by their lengths.
std::vector<Block> Blocks(const std::string& bytes)
{
    std::vector<Block> blocks;
    // A block starts with 28 bytes: magic, owner and sequence of 4 each, then length and next of 8
    // each. The walk goes on only while a whole header fits.
    for (size_t start = 8; start + 28 <= bytes.size();) {
        const Block block = {(uint32_t)start, BigLongAt(bytes, start + 4), BigLongAt(bytes, start + 8),
                             BigDoubleAt(bytes, start + 12), BigDoubleAt(bytes, start + 20)};
        // 32 is the header's 28 bytes plus the 4 of the trailer, the least a block can be.
        // Stopping below it also keeps a length of 0 from holding the walk at one place for ever.
        if (BigLongAt(bytes, start) != kBlockMagic || block.length < 32) break;
        blocks.push_back(block);
        start += (size_t)block.length;
    }
    return blocks;
}

// Reads through a handle of its own, so positions of other open handles do not matter. A step that
// fails gives an empty string, never a partly filled one.
std::string ReadAll(VFSVolume* volume, uint32_t idnum, double count, double from = 0)
{
    const int16_t handle = volume->OpenFile(idnum);
    std::string bytes((size_t)count, '\0');
    // ReadFileData takes the wanted count here and leaves the count it read, which then sets the
    // size of the result.
    double read = count;
    const bool done = handle >= 0 && volume->SetFilePosition(handle, from) &&
                      volume->ReadFileData(handle, &read, &bytes[0]);
    volume->CloseFile(handle);
    bytes.resize(done ? (size_t)read : 0);
    return bytes;
}

// Overwrites from position at, by default the file's start, and does not append. The handle is
// closed after a failure too, since a file with an open handle cannot be deleted.
bool WriteAt(VFSVolume* volume, uint32_t idnum, const std::string& bytes, double at = 0)
{
    const int16_t handle = volume->OpenFile(idnum);
    const bool done = handle >= 0 && volume->SetFilePosition(handle, at) &&
                      volume->WriteFileData(handle, bytes.data(), (double)bytes.size());
    volume->CloseFile(handle);
    return done;
}

// The stored block map as the metadata file holds it: start -> owner.
std::map<uint32_t, uint32_t> StoredMap(VFSVolume* volume)
{
    std::map<uint32_t, uint32_t> owners;
    // The metadata file's data is the 4-byte counter, the 4-byte size of the map, then the map
    // from position 8. The size is therefore read at position 4.
    const std::string size = ReadAll(volume, kMetadataIDnum, 4, 4);
    if (size.size() != 4) return owners;
    const std::string stored = ReadAll(volume, kMetadataIDnum, BigLongAt(size, 0), 8);
    // The map opens with 8 bytes of its own, and each entry takes 12, beginning with start and
    // owner. A map of 5 entries is 8 + 5 * 12 = 68 bytes, with entries at 8, 20, 32, 44 and 56.
    for (size_t at = 8; at + 12 <= stored.size(); at += 12) owners[BigLongAt(stored, at)] = BigLongAt(stored, at + 4);
    return owners;
}

TEST(VFSCoreTest, ANewVolumeIsItsHeaderAndTheMetadataBlock)
{
    std::string bytes;
    MemoryVolumeFile stream(bytes);
    // With false the volume does not own the stream, which lives on the stack here. It still
    // closes it, as the count of closes at the end shows.
    VFSVolume* volume = VFSVolume::Create(&stream, false);
    ASSERT_TRUE(volume->IsValid());
    const unsigned char expected[48] = {
        'V', 'F', 'S', 'v', 0, 0, 0, 3,                          // magic, version
        'B', 'l', 'k', 'S', 0, 0, 0, 1, 0, 0, 0, 0,              // metadata block: owner 1, sequence 0
        0x40, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // length 40, no next block
        0, 0, 0, 2, 0, 0, 0, 0, 'B', 'l', 'k', 'E'};             // counter 2, map size 0, trailer
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), 48));
    // The counter is the first data of the metadata block: 8 bytes of volume header plus 28 of
    // block header.
    EXPECT_EQ(volume->mNextIDPos, 36);

    // Number 1 belongs to the metadata file, so the first file made is 2. It gets a block at once,
    // before anything is written to it.
    EXPECT_EQ(volume->CreateFile(), 2u);
    ASSERT_EQ(bytes.size(), 48u + 1024u);
    EXPECT_EQ(BigLongAt(bytes, 36), 3u) << "the counter";
    EXPECT_EQ(BigLongAt(bytes, 48), kBlockMagic);
    EXPECT_EQ(BigLongAt(bytes, 52), 2u);
    EXPECT_EQ(BigLongAt(bytes, 56), 0u);
    EXPECT_EQ(BigDoubleAt(bytes, 60), 1024);
    EXPECT_EQ(BigDoubleAt(bytes, 68), 0);
    // The trailer fills the last 4 bytes of the block, so 1024 bytes hold 1024 - 28 - 4 = 992 of
    // data.
    EXPECT_EQ(BigLongAt(bytes, 48 + 1020), kBlockTrailer);
    EXPECT_EQ(volume->CreateFile(), 3u) << "numbers are handed out in turn";
    delete volume;
    EXPECT_EQ(stream.closes, 1) << "the volume closes its stream";
}

TEST(VFSCoreTest, AFileOfManyBlocksIsAChainAndReadsBackAcrossTheBoundaries)
{
    std::string bytes;
    MemoryVolumeFile stream(bytes);
    VFSVolume* volume = VFSVolume::Create(&stream, false);
    const uint32_t idnum = volume->CreateFile();
    // 2000 bytes fill two blocks of 992 and put 16 into a third.
    const std::string data = Pattern(2000, 1);
    ASSERT_TRUE(WriteAt(volume, idnum, data));
    std::vector<Block> blocks = Blocks(bytes);
    ASSERT_EQ(blocks.size(), 4u) << "metadata and three blocks of 992 data bytes";
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(blocks[i + 1].owner, idnum);
        EXPECT_EQ(blocks[i + 1].sequence, i);
        // A link is the next block's offset in the volume file, not its index, and 0 ends the
        // chain.
        EXPECT_EQ(blocks[i + 1].next, i < 2 ? blocks[i + 2].start : 0);
    }
    EXPECT_EQ(ReadAll(volume, idnum, 2000), data);
    // Crosses one boundary: 692 bytes come from the first block, from 300 to 991, and 808 from the
    // second.
    EXPECT_EQ(ReadAll(volume, idnum, 1500, 300), data.substr(300, 1500));

    // A large file, written and read in pieces at odd positions.
    const uint32_t large = volume->CreateFile();
    const std::string big = Pattern(300000, 2);
    const int16_t handle = volume->OpenFile(large);
    // 7001 is 7 * 992 + 57, so each piece starts 57 bytes further into a block than the one
    // before. The last of the 43 pieces has only 5958 bytes.
    for (size_t at = 0; at < big.size(); at += 7001)
        ASSERT_TRUE(volume->WriteFileData(handle, big.data() + at, (double)std::min<size_t>(7001, big.size() - at)));
    // 991, 992 and 993 lie around the first boundary, and a read of 1000 at 299000 ends exactly
    // with the data.
    const size_t positions[] = {0, 991, 992, 993, 123456, 299000};
    for (size_t at : positions) {
        std::string piece(1000, '\0');
        // Set again for each read, because the call overwrites it with what it read.
        double count = 1000;
        ASSERT_TRUE(volume->SetFilePosition(handle, (double)at));
        ASSERT_TRUE(volume->ReadFileData(handle, &count, &piece[0]));
        EXPECT_EQ(piece, big.substr(at, 1000)) << at;
    }
    volume->CloseFile(handle);
    EXPECT_EQ(ReadAll(volume, idnum, 2000), data) << "the first file is untouched";

    // Positions: the end of the chain's data is the last one accepted.
    const int16_t small = volume->OpenFile(idnum);
    // The limit is the room in the blocks, not the bytes written: 2976 is accepted though the file
    // was given only 2000.
    EXPECT_TRUE(volume->SetFilePosition(small, 3 * 992));
    EXPECT_FALSE(volume->SetFilePosition(small, 3 * 992 + 1));
    EXPECT_TRUE(volume->SetFilePosition(small, 5));
    EXPECT_FALSE(volume->SetFilePosition(small, -1));
    double count = 10;
    char buffer[10];
    ASSERT_TRUE(volume->ReadFileData(small, &count, buffer));
    // The bytes come from position 5, so the refused seek to -1 left the position where it was.
    EXPECT_EQ(std::string(buffer, 10), data.substr(5, 10));
    volume->CloseFile(small);
    delete volume;
}

TEST(VFSCoreTest, FreedBlocksAreReusedInMapOrderAndClearedForTheirNewOwner)
{
    std::string bytes;
    MemoryVolumeFile stream(bytes);
    VFSVolume* volume = VFSVolume::Create(&stream, false);
    const uint32_t first = volume->CreateFile();
    ASSERT_TRUE(WriteAt(volume, first, std::string(2000, 'A')));
    const size_t length = bytes.size();

    const int16_t open = volume->OpenFile(first);
    EXPECT_FALSE(volume->DeleteFile(first)) << "an open file is not deleted";
    volume->CloseFile(open);
    ASSERT_TRUE(volume->DeleteFile(first));
    // Freed blocks keep their magic and length, so the walk still passes over them and counts
    // four.
    std::vector<Block> blocks = Blocks(bytes);
    ASSERT_EQ(blocks.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(blocks[i].owner, 0u) << "freed on disk";
        EXPECT_EQ(blocks[i].sequence, i - 1) << "the sequence stays";
    }
    EXPECT_EQ(volume->OpenFile(first), -1) << "a deleted file is gone";

    const uint32_t second = volume->CreateFile();
    EXPECT_EQ(second, first + 1) << "numbers are never reused";
    ASSERT_TRUE(WriteAt(volume, second, "0123456789"));
    EXPECT_EQ(bytes.size(), length) << "the freed block was taken";
    // Index 0 is the metadata block, so this is the freed block with the lowest start.
    EXPECT_EQ(Blocks(bytes)[1].owner, second);
    // The old owner's bytes are gone past the new file's end.
    EXPECT_EQ(ReadAll(volume, second, 992), "0123456789" + std::string(982, '\0'));
    // From position 10, 982 bytes fill the first block up to 992 and the other 10 fall into the
    // next one.
    ASSERT_TRUE(WriteAt(volume, second, std::string(992, 'B'), 10)) << "grows into the next freed block";
    EXPECT_EQ(bytes.size(), length);
    // The second block starts at position 992 of the file. Past the 10 new bytes it must read as
    // zeros, not as the old owner's letters.
    EXPECT_EQ(ReadAll(volume, second, 992, 992), std::string(10, 'B') + std::string(982, '\0'));
    delete volume;
}

TEST(VFSCoreTest, TheStoredMapListsEveryBlockIncludingItsOwn)
{
    std::string bytes;
    MemoryVolumeFile* stream = new MemoryVolumeFile(bytes);
    // With true the volume owns the stream and deletes it. The string outlives both and is what
    // the next volume opens.
    VFSVolume* volume = VFSVolume::Create(stream, true);
    std::vector<uint32_t> files;
    for (int i = 0; i < 300; ++i) {
        files.push_back(volume->CreateFile());
        ASSERT_TRUE(WriteAt(volume, files.back(), Pattern(100 + 7 * (size_t)i, (unsigned)i)));
    }
    // Every third file is freed only after all are made, so the map holds free entries, with owner
    // 0, among the used ones.
    for (size_t i = 0; i < files.size(); i += 3) ASSERT_TRUE(volume->DeleteFile(files[i]));
    delete volume;  // writes the map: 300 entries need blocks of their own

    volume = new VFSVolume(new MemoryVolumeFile(bytes), true);
    ASSERT_TRUE(volume->IsValid());
    const std::map<uint32_t, uint32_t> stored = StoredMap(volume);
    const std::vector<Block> blocks = Blocks(bytes);
    size_t metadataBlocks = 0;
    for (const Block& block : blocks) {
        if (block.start == 8) continue;  // never listed
        if (block.owner == kMetadataIDnum) ++metadataBlocks;
        // Stops the test when the block is absent, since at() on the next line would throw for a
        // missing key.
        ASSERT_TRUE(stored.count(block.start)) << block.start;
        EXPECT_EQ(stored.at(block.start), block.owner) << block.start;
    }
    // 300 files with at least a block each need 300 * 12 = 3600 bytes of entries, more than the
    // 2976 that three blocks hold.
    EXPECT_GE(metadataBlocks, 3u);
    // Each block but the one at 8 was found above, so equal sizes also rule out entries for blocks
    // that do not exist.
    EXPECT_EQ(stored.size(), blocks.size() - 1);

    // New files after reopening take only blocks that really are free.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(WriteAt(volume, volume->CreateFile(), Pattern(1500, 999)));
    // Checks files 1, 4, 7 and so on, none of them among the deleted 0, 3, 6. A used block handed
    // to a new file would show here as foreign bytes.
    for (size_t i = 1; i < files.size(); i += 3)
        EXPECT_EQ(ReadAll(volume, files[i], 100 + 7 * (double)i), Pattern(100 + 7 * i, (unsigned)i)) << i;
    delete volume;
    volume = new VFSVolume(new MemoryVolumeFile(bytes), true);
    ASSERT_TRUE(volume->IsValid());
    EXPECT_EQ(StoredMap(volume).size(), Blocks(bytes).size() - 1);
    delete volume;
}

TEST(VFSCoreTest, AVolumeNeverFlushedHasItsMapRebuiltAndWrittenOnceABlockChanges)
{
    std::string bytes;
    MemoryVolumeFile stream(bytes);
    VFSVolume* volume = VFSVolume::Create(&stream, false);
    const uint32_t idnum = volume->CreateFile();
    // Three blocks hold 2976 bytes, so 3000 need a fourth. With the metadata block that makes the
    // five entries expected below.
    ASSERT_TRUE(WriteAt(volume, idnum, Pattern(3000, 5)));
    // Must be taken before the delete, which would store the map. The copy is a separate string,
    // so what the delete writes does not reach it.
    std::string copy = bytes;  // as if the program had stopped here
    delete volume;
    EXPECT_EQ(BigLongAt(copy, 40), 0u) << "no stored map yet";
    const std::string stopped = copy;

    VFSVolume* reopened = new VFSVolume(new MemoryVolumeFile(copy), true);
    ASSERT_TRUE(reopened->IsValid());
    // Rebuilt from the five blocks (the metadata block included), and
    // nothing written while the volume is only read.
    EXPECT_EQ(reopened->mBlockMap->mEntries.count, 5u);
    EXPECT_EQ(ReadAll(reopened, idnum, 3000), Pattern(3000, 5));
    EXPECT_TRUE(reopened->FlushToDisk());
    EXPECT_EQ(copy, stopped) << "reading and flushing change no byte";
    // The first block added writes the map back at the next flush; doing
    // so gave the metadata file a block of its own, listed too.
    EXPECT_EQ(reopened->CreateFile(), idnum + 1);
    EXPECT_TRUE(reopened->FlushToDisk());
    // Seven entries give 8 + 12 * 7 = 92 bytes. They are the five rebuilt ones, the new file's
    // block and the block the map itself needed. A rebuilt map thus lists the block at 8 as well,
    // unlike one kept since the volume was made.
    EXPECT_EQ(BigLongAt(copy, 40), 8u + 12 * reopened->mBlockMap->mEntries.count);
    EXPECT_EQ(reopened->mBlockMap->mEntries.count, 7u);
    // No block was free, so the map's block was appended, after that of the new file.
    EXPECT_EQ(Blocks(copy).back().owner, kMetadataIDnum);
    delete reopened;
    const std::string flushed = copy;
    // Opening and closing with no change to the blocks must not store the map again.
    delete new VFSVolume(new MemoryVolumeFile(copy), true);
    EXPECT_EQ(copy, flushed) << "a stored map is taken as it is";
}

TEST(VFSCoreTest, VolumesOfAnotherFormatAreRefused)
{
    std::string fresh;
    {
        MemoryVolumeFile stream(fresh);
        delete VFSVolume::Create(&stream, false);
    }
    // Each case replaces one 4-byte field of a good volume: the magic at 0, the version at 4, the
    // metadata block's magic at 8 or its owner at 12. Both wrong magics differ from the right one
    // only in the last byte, by one.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        bool valid;
    } cases[] = {
        {"wrong magic", 0, 0x56465377, false},
        {"version 4", 4, 4, false},
        {"version 0", 4, 0, false},
        {"metadata block of another owner", 12, 2, false},
        {"metadata block without its magic", 8, 0x426C6B54, false},
        {"version 2", 4, 2, true},
    };
    for (const Case& c : cases) {
        std::string bytes = fresh;
        PutBigLong(bytes, c.offset, c.value);
        // Declared before the volume, because the stream may still set it while the volume is
        // being destroyed.
        bool deleted = false;
        VFSVolume volume(new MemoryVolumeFile(bytes, &deleted), true);
        EXPECT_EQ(volume.IsValid(), c.valid) << c.what;
        // Offsets below 8 are the volume header. For those refusals the stream must be gone
        // already, while the volume object still exists.
        if (c.offset < 8 && !c.valid) {
            EXPECT_TRUE(deleted) << c.what << ": an owned stream is let go at once";
        }
    }

    // Version 1 kept the headers' doubles in the host's order.
    std::string old = fresh;
    PutBigLong(old, 4, 1);
    const double length = 40;
    // Offset 20 is the metadata block's length, at 8 + 12. Its link needs no change, as a zero has
    // the same bytes in either order.
    memcpy(&old[20], &length, 8);
    // The pointer is kept to look at swapDoubles, and is good only until the volume that owns the
    // stream is deleted.
    MemoryVolumeFile* stream = new MemoryVolumeFile(old);
    VFSVolume* volume = new VFSVolume(stream, true);
    ASSERT_TRUE(volume->IsValid());
    EXPECT_EQ(volume->mVersion, 1);
    EXPECT_EQ(stream->swapDoubles, 0);
    const uint32_t idnum = volume->CreateFile();
    EXPECT_EQ(idnum, 2u);
    ASSERT_TRUE(volume->WriteFileLong(volume->OpenFile(idnum), 0x01020304));
    double little;
    // The new block is the last 1024 bytes of the string, with its length 12 bytes in. Copying it
    // unswapped gives 1024 only if it was stored in the host's order.
    memcpy(&little, &old[old.size() - 1024 + 12], 8);
    EXPECT_EQ(little, 1024) << "new blocks follow the volume's own order";
    delete volume;

    // In place before the volume is constructed, so that it catches the alert the null stream
    // raises.
    AlertRecorder alerts;
    VFSVolume none(nullptr, false);
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(alerts.firedOnce("../Universal/VirtualVolumes/VFSCore", 248, "diskFile"));
}

TEST(VFSCoreTest, DamagedChainsEndReadsInsteadOfRunningOnOrLeavingTheFile)
{
    std::string bytes;
    {
        MemoryVolumeFile stream(bytes);
        VFSVolume* volume = VFSVolume::Create(&stream, false);
        const uint32_t idnum = volume->CreateFile();
        WriteAt(volume, idnum, Pattern(2500, 3));
        delete volume;
    }
    const std::vector<Block> blocks = Blocks(bytes);
    // The metadata block and three blocks for 2500 bytes. Closing the volume may add blocks for
    // the map, hence at least four.
    ASSERT_GE(blocks.size(), 4u);
    // 0 stands for not found, since no block can start inside the volume header.
    size_t second = 0;  // file 2, sequence 1
    for (const Block& block : blocks)
        if (block.owner == 2 && block.sequence == 1) second = block.start;
    ASSERT_NE(second, 0u);
    // Only the middle block of the file is damaged: its link at 20 or its length at 12. The first
    // block stays whole, so each fault is met while following the chain, not when opening the
    // file.
    struct Case {
        const char* what;
        size_t offset;
        double value;
    } cases[] = {
        {"a link back to the first block", second + 20, (double)blocks[1].start},
        {"a link to itself", second + 20, (double)second},
        {"a link past the end", second + 20, 1e12},
        {"a link inside a block", second + 20, (double)second + 3},
        {"a link that is no number", second + 20, 0.0 / 0.0},
        {"a length past the end", second + 12, 1e9},
        {"a length below a header", second + 12, 8},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        PutBigDouble(damaged, c.offset, c.value);
        VFSVolume volume(new MemoryVolumeFile(damaged), true);
        ASSERT_TRUE(volume.IsValid()) << c.what;
        const int16_t handle = volume.OpenFile(2);
        ASSERT_GE(handle, 0) << c.what;
        std::string out(2500, '\0');
        double count = 2500;
        // A link back would send a reader round for ever if nothing stopped it. The call must
        // return false and leave in count fewer than the 2500 bytes asked for.
        EXPECT_FALSE(volume.ReadFileData(handle, &count, &out[0])) << c.what;
        EXPECT_LT(count, 2500) << c.what;
        // Position 2400 lies in the third block, which starts at 1984, so getting there means
        // passing the damaged one.
        EXPECT_FALSE(volume.SetFilePosition(handle, 2400)) << c.what;
        // Writing on runs into the same damage and stops there.
        volume.SetFilePosition(handle, 0);
        // The result is not checked here or at the delete: what counts is that both return. The
        // handle is closed in between because an open file is not deleted.
        volume.WriteFileData(handle, out.data(), 2500);
        volume.CloseFile(handle);
        volume.DeleteFile(2);
    }
}

// A power cut may keep a block's link to the next block without that
// block (written in another sector, not flushed yet): the chain ends
// there, and a write past it goes on in a new block instead of failing
// for good.
TEST(VFSCoreTest, AWriteGoesOnPastALinkToABlockThatNeverReachedTheDisk)
{
    std::string bytes;
    {
        MemoryVolumeFile stream(bytes);
        VFSVolume* volume = VFSVolume::Create(&stream, false);
        const uint32_t idnum = volume->CreateFile();
        WriteAt(volume, idnum, Pattern(1500, 4));
        volume->FlushToDisk();
        delete volume;
    }
    size_t second = 0;
    for (const Block& block : Blocks(bytes))
        if (block.owner == 2 && block.sequence == 1) second = block.start;
    ASSERT_NE(second, 0u);
    // The first case keeps the whole file but zeroes the second block's 28 header bytes. The other
    // cuts the file where that block starts, losing everything after it, while the first block's
    // link still points there.
    const struct {
        const char* what;
        size_t keep;  // the volume file's bytes that reached the disk
        bool zeroSecond;
    } cases[] = {
        {"the next block's header lost", bytes.size(), true},
        {"the next block beyond the end of the file", second, false},
    };
    for (const auto& c : cases) {
        std::string cut = bytes.substr(0, c.keep);
        if (c.zeroSecond)
            cut.replace(second, 28, 28, '\0');
        VFSVolume volume(new MemoryVolumeFile(cut), true);
        ASSERT_TRUE(volume.IsValid()) << c.what;
        // Longer than the old 1500 bytes and of another pattern, so leftover bytes cannot pass for
        // the new ones. The write has to continue past the dead link after 992 bytes.
        const std::string data = Pattern(2500, 5);
        EXPECT_TRUE(WriteAt(&volume, 2, data)) << c.what;
        EXPECT_EQ(ReadAll(&volume, 2, 2500), data) << c.what;
    }
}

TEST(VFSCoreTest, AtMost32767HandlesAreOpen)
{
    std::string bytes;
    MemoryVolumeFile stream(bytes);
    VFSVolume* volume = VFSVolume::Create(&stream, false);
    const uint32_t idnum = volume->CreateFile();
    // Handles are slot numbers from 0, here 0 to 32766, all on one file. They are int16_t, with -1
    // kept for failure.
    for (int i = 0; i < 32767; ++i) ASSERT_EQ(volume->OpenFile(idnum), i);
    EXPECT_EQ(volume->OpenFile(idnum), -1);
    volume->CloseFile(100);
    EXPECT_EQ(volume->OpenFile(idnum), 100) << "an emptied slot is taken again";
    delete volume;
}

}  // namespace

// Entries added as a run are those added one by one, whatever the run is:
// a chain's blocks past every listed one (added straight), free blocks and
// first blocks (which the owner index lists), and blocks before the last
// listed one (which put the map out of start order).
TEST(VFSCoreTest, EntriesAddedAsARunAreTheEntriesAddedOneByOne)
{
    // A run is count blocks lying end to end, each of the same length, with sequences rising by
    // one. Block i starts at start + i * length.
    struct Run {
        uint32_t idnum, start, length, sequence, count;
    };
    // The runs of a case go into the same map in turn. In the third, four free blocks from 48 end
    // at 4144, where file 7 starts, and its two end at 6192, where three free ones of 512 follow.
    // The fourth goes back from 100000 to 48. The last begins with a run of no blocks, which must
    // add nothing.
    const std::vector<std::vector<Run>> cases = {
        {{5, 48, 1024, 1, 3000}},
        {{5, 48, 1024, 0, 1}, {5, 1072, 1024, 1, 700}, {6, 1072 + 700 * 1024, 1024, 1, 2}},
        {{0, 48, 1024, 0, 4}, {7, 4144, 1024, 1, 2}, {0, 6192, 512, 0, 3}},
        {{5, 100000, 1024, 1, 10}, {5, 48, 1024, 11, 5}, {5, 200000, 1024, 16, 1100}},
        {{5, 48, 1024, 1, 0}, {8, 48, 1024, 3, 1025}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        BlockMap together, single;
        together.AddEntry(3, 8, 0);
        single.AddEntry(3, 8, 0);
        // Slots 0 and 1 take the pair from together, slots 2 and 3 the pair from single.
        uint32_t changed[4];
        together.TakeChanged(&changed[0], &changed[1]);
        single.TakeChanged(&changed[2], &changed[3]);
        EXPECT_EQ(changed[0], changed[2]);
        EXPECT_EQ(changed[1], changed[3]);
        for (const Run& run : cases[c]) {
            together.AddEntries(run.idnum, run.start, run.length, run.sequence, run.count);
            // Free blocks, with owner 0, are added with sequence 0 throughout instead of a rising
            // one.
            for (uint32_t i = 0; i < run.count; ++i)
                single.AddEntry(run.idnum, run.start + i * run.length, run.idnum ? run.sequence + i : 0);
            // Compared after each run, so a run must count as many changes as its entries added
            // singly, and an empty run none.
            EXPECT_EQ(together.ChangeCount(), single.ChangeCount()) << c;
        }
        together.TakeChanged(&changed[0], &changed[1]);
        single.TakeChanged(&changed[2], &changed[3]);
        EXPECT_EQ(changed[0], changed[2]) << c;
        EXPECT_EQ(changed[1], changed[3]) << c;
        EXPECT_EQ(together.mFreeCount, single.mFreeCount) << c;
        unsigned char* mine = nullptr;
        unsigned char* theirs = nullptr;
        const uint32_t size = together.WriteBlockMapToBuffer(&mine);
        // The sizes must agree before the bytes are compared, or memcmp could read past the
        // shorter buffer. Equal bytes also mean equal order of the entries.
        ASSERT_EQ(size, single.WriteBlockMapToBuffer(&theirs)) << c;
        EXPECT_EQ(memcmp(mine, theirs, size), 0) << c;
        delete[] mine;
        delete[] theirs;
        // Lookups by owner and by start find the same entries.
        for (const Run& run : cases[c]) {
            // File 8 starts at sequence 3, so asking for its sequence 0 finds nothing. Both maps
            // must agree on misses too, and a and b start at 0 for that.
            for (uint32_t sequence : {0u, run.sequence, run.sequence + 1}) {
                uint32_t a = 0, b = 0;
                EXPECT_EQ(together.FindBlockStartByID(run.idnum, &a, 0, sequence),
                          single.FindBlockStartByID(run.idnum, &b, 0, sequence))
                    << c;
                EXPECT_EQ(a, b) << c;
            }
            // Gives the block after the run's first to owner 9. For a run of one or no blocks that
            // address belongs to the next run: 48 + 1024 = 1072. The lookup by owner must then
            // follow the change alike in both maps.
            together.ChangeEntryByBlockStart(run.start + run.length, 9, 0);
            single.ChangeEntryByBlockStart(run.start + run.length, 9, 0);
            uint32_t a = 0, b = 0;
            EXPECT_EQ(together.FindBlockStartByID(9, &a, 0, 0), single.FindBlockStartByID(9, &b, 0, 0)) << c;
            EXPECT_EQ(a, b) << c;
        }
    }
}

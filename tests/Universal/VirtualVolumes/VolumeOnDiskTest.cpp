// A volume in a file on disk, whose runs of blocks are moved in one call
// each straight between the caller's buffer and the file: it writes the very
// bytes a volume in any other stream writes (and that volumes written
// before hold), reads them back the same, and meets damage the same way.
#include "Universal/FileIO/UnixDataFile.h"
#include "Universal/VirtualVolumes/VFSCore.h"

#include "VolumeFixtures.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void PutFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

UnixDataFile* DiskFile(const std::string& path, bool create)
{
    UnixDataFile* file = new UnixDataFile;
    const bool opened = create ? file->Create(string(path.c_str())) : file->Open(string(path.c_str()), 3);
    EXPECT_TRUE(opened) << path;
    file->SetBigEndian();
    file->swapDoubles = 1;
    return file;
}

bool Write(VFSVolume* volume, uint32_t idnum, double at, const std::string& data, size_t piece)
{
    const int16_t handle = volume->OpenFile(idnum);
    bool done = handle >= 0 && volume->SetFilePosition(handle, at);
    for (size_t i = 0; done && i < data.size(); i += piece)
        done = volume->WriteFileData(handle, data.data() + i, (double)std::min(piece, data.size() - i));
    volume->CloseFile(handle);
    return done;
}

// Reads `count` bytes from `at` in pieces; what arrived, and whether every
// read succeeded.
std::string Read(VFSVolume* volume, uint32_t idnum, double at, size_t count, size_t piece, bool* good = nullptr)
{
    const int16_t handle = volume->OpenFile(idnum);
    std::string bytes;
    bool done = handle >= 0 && volume->SetFilePosition(handle, at);
    for (size_t i = 0; done && i < count; i += piece) {
        std::string part(std::min(piece, count - i), '\0');
        double n = (double)part.size();
        done = volume->ReadFileData(handle, &n, &part[0]);
        bytes += part.substr(0, (size_t)n);
        done = done && n == (double)part.size();
    }
    volume->CloseFile(handle);
    if (good) *good = done;
    return bytes;
}

// Two files of odd pieces and one large run, a third written across freed
// blocks, one overwritten in place across block boundaries: files 2 and 4
// end up as the contents below.
struct Contents {
    std::string two, four;
};

Contents Workload(VFSVolume* volume)
{
    Contents contents;
    const uint32_t two = volume->CreateFile(), three = volume->CreateFile();
    EXPECT_EQ(two, 2u);
    EXPECT_EQ(three, 3u);
    const size_t pieces[] = {1, 7, 991, 993, 3000, 992};
    for (unsigned i = 0; i < 6; ++i) {
        const std::string piece = Pattern(pieces[i], 10 + i);
        EXPECT_TRUE(Write(volume, two, (double)contents.two.size(), piece, piece.size()));
        contents.two += piece;
    }
    EXPECT_TRUE(Write(volume, three, 0, Pattern(20000, 20), 20000));
    const std::string more = Pattern(40000, 21);
    EXPECT_TRUE(Write(volume, two, (double)contents.two.size(), more, 4096));
    contents.two += more;
    const uint32_t four = volume->CreateFile();
    contents.four = Pattern(3000, 22);
    EXPECT_TRUE(Write(volume, four, 0, contents.four, 3000));
    EXPECT_TRUE(volume->DeleteFile(three));
    const std::string across = Pattern(30000, 23);
    EXPECT_TRUE(Write(volume, four, 3000, across, 30000));
    contents.four += across;
    const std::string over = Pattern(10000, 24);
    EXPECT_TRUE(Write(volume, two, 500, over, 10000));
    contents.two.replace(500, over.size(), over);
    volume->FlushToDisk();
    return contents;
}

void ExpectReadsBack(VFSVolume* volume, const Contents& contents, const char* what)
{
    const size_t pieces[] = {contents.two.size(), 1000, 4096, 993};
    for (size_t piece : pieces) {
        EXPECT_EQ(Read(volume, 2, 0, contents.two.size(), piece), contents.two) << what << ", pieces of " << piece;
        EXPECT_EQ(Read(volume, 4, 0, contents.four.size(), piece), contents.four) << what << ", pieces of " << piece;
    }
    EXPECT_EQ(Read(volume, 2, 12345, 20000, 20000), contents.two.substr(12345, 20000)) << what;
}

}  // namespace

TEST(VolumeOnDiskTest, WritesAndReadsTheBytesOfAVolumeWrittenBefore)
{
    // Written by the block store before runs went straight to the file.
    const std::string golden = FileBytes(QZ_VOLUME_GOLDEN_DIR "/blockstore.vol");
    ASSERT_GT(golden.size(), 70000u);
    ScratchFolder folder;
    std::string memory;
    Contents contents;
    {
        VFSVolume* volume = VFSVolume::Create(new MemoryVolumeFile(memory), true);
        contents = Workload(volume);
        ExpectReadsBack(volume, contents, "in memory");
        delete volume;
    }
    EXPECT_TRUE(memory == golden) << "a volume in memory";
    {
        VFSVolume* volume = VFSVolume::Create(DiskFile(folder / "new.vol", true), true);
        EXPECT_EQ(Workload(volume).two, contents.two);
        ExpectReadsBack(volume, contents, "on disk");
        delete volume;
    }
    EXPECT_TRUE(FileBytes(folder / "new.vol") == golden) << "a volume on disk";
    PutFileBytes(folder / "golden.vol", golden);
    VFSVolume volume(DiskFile(folder / "golden.vol", false), true);
    ASSERT_TRUE(volume.IsValid());
    ExpectReadsBack(&volume, contents, "written before");
}

// Blocks whose headers the volume wrote or checked itself are read without
// looking at their headers again; every other block is checked as it is
// read. Reads that cross from the one kind to the other, and headers the
// volume writes again (a freed block claimed, a link to a block elsewhere),
// read the same bytes as a volume in memory, which checks every header.
TEST(VolumeOnDiskTest, BlocksTheVolumeKnowsReadTheSameAsBlocksItChecks)
{
    ScratchFolder folder;
    std::string memory;
    VFSVolume* volumes[] = {VFSVolume::Create(new MemoryVolumeFile(memory), true),
                            VFSVolume::Create(DiskFile(folder / "known.vol", true), true)};
    std::string two, three, four;
    for (int i = 0; i < 6; ++i) two += Pattern(5000 + 700 * i, 40 + i), three += Pattern(5000 + 700 * i, 50 + i);
    for (VFSVolume* volume : volumes) {
        ASSERT_EQ(volume->CreateFile(), 2u);
        ASSERT_EQ(volume->CreateFile(), 3u);
        // Two files written in turns: their runs of blocks interleave.
        for (int i = 0; i < 6; ++i) {
            const double at = 5000.0 * i + 350.0 * i * (i - 1);
            EXPECT_TRUE(Write(volume, 2, at, Pattern(5000 + 700 * i, 40 + i), 5000 + 700 * i));
            EXPECT_TRUE(Write(volume, 3, at, Pattern(5000 + 700 * i, 50 + i), 5000 + 700 * i));
        }
        volume->FlushToDisk();
    }
    // Pieces whose last block gets fewer bytes than a header, and more.
    const size_t pieces[] = {two.size(), 992 * 3 + 5, 992 * 2 + 31, 992 * 2 + 32, 4096, 993};
    auto readsBack = [&](VFSVolume* volume, const char* what) {
        for (size_t piece : pieces) {
            for (size_t at : {(size_t)0, (size_t)100, (size_t)990}) {
                EXPECT_EQ(Read(volume, 2, (double)at, two.size() - at, piece), two.substr(at))
                    << what << ", pieces of " << piece << " from " << at;
                EXPECT_EQ(Read(volume, 3, (double)at, three.size() - at, piece), three.substr(at))
                    << what << ", pieces of " << piece << " from " << at;
            }
        }
    };
    readsBack(volumes[1], "written");
    // Freed blocks claimed again, by file 2 (linked from its last block)
    // and by a new file that then goes on at the end.
    const std::string more = Pattern(3000, 60);
    const double end = (double)two.size();
    two += more;
    four = Pattern(80000, 61);
    for (VFSVolume* volume : volumes) {
        EXPECT_TRUE(volume->DeleteFile(3));
        EXPECT_TRUE(Write(volume, 2, end, more, 1000));
        ASSERT_EQ(volume->CreateFile(), 4u);
        EXPECT_TRUE(Write(volume, 4, 0, four, 7000));
        volume->FlushToDisk();
    }
    auto readsBackAfter = [&](VFSVolume* volume, const char* what) {
        for (size_t piece : pieces) {
            for (size_t at : {(size_t)0, (size_t)990}) {
                EXPECT_EQ(Read(volume, 2, (double)at, two.size() - at, piece), two.substr(at))
                    << what << ", pieces of " << piece << " from " << at;
                EXPECT_EQ(Read(volume, 4, (double)at, four.size() - at, piece), four.substr(at))
                    << what << ", pieces of " << piece << " from " << at;
            }
        }
    };
    readsBackAfter(volumes[1], "claimed again");
    readsBackAfter(volumes[0], "in memory");
    delete volumes[0];
    delete volumes[1];
    EXPECT_TRUE(FileBytes(folder / "known.vol") == memory);
    // Opened again, nothing is known: the first reads check every header,
    // the reads after them use what those found.
    VFSVolume reopened(DiskFile(folder / "known.vol", false), true);
    ASSERT_TRUE(reopened.IsValid());
    readsBackAfter(&reopened, "opened again");
}

TEST(VolumeOnDiskTest, DamageInARunEndsTheReadWhereItEndsInAnyStream)
{
    ScratchFolder folder;
    std::string bytes;
    {
        VFSVolume* volume = VFSVolume::Create(new MemoryVolumeFile(bytes), true);
        const uint32_t idnum = volume->CreateFile();
        EXPECT_TRUE(Write(volume, idnum, 0, Pattern(60000, 5), 60000));
        delete volume;
    }
    // The header of the block of file 2 with sequence 30, in the middle of
    // its run.
    size_t middle = 0;
    for (size_t start = 8; start + 28 <= bytes.size(); start += (size_t)BigDoubleAt(bytes, start + 12))
        if (BigLongAt(bytes, start + 4) == 2 && BigLongAt(bytes, start + 8) == 30) middle = start;
    ASSERT_NE(middle, 0u);
    struct Case {
        const char* what;
        size_t offset;
        bool isLong;
        double value;
    } cases[] = {
        {"no damage", 0, false, -1},
        {"a sequence out of order", middle + 8, true, 31},
        {"another owner", middle + 4, true, 3},
        {"no block magic", middle, true, 0},
        {"a link back", middle + 20, false, 8},
        {"a link past the end", middle + 20, false, 1e9},
        {"a shorter block", middle + 12, false, 512},
        {"a length past the end", middle + 12, false, 1e9},
        {"the last link cut", middle + 20, false, 0},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        if (c.value >= 0 && c.isLong) PutBigLong(damaged, c.offset, (uint32_t)c.value);
        if (c.value >= 0 && !c.isLong) PutBigDouble(damaged, c.offset, c.value);
        PutFileBytes(folder / "damaged.vol", damaged);
        VFSVolume inMemory(new MemoryVolumeFile(damaged), true);
        VFSVolume onDisk(DiskFile(folder / "damaged.vol", false), true);
        ASSERT_TRUE(inMemory.IsValid() && onDisk.IsValid()) << c.what;
        const size_t pieces[] = {60000, 5000, 992};
        for (size_t piece : pieces) {
            bool memoryGood = false, diskGood = false;
            const std::string expected = Read(&inMemory, 2, 100, 59900, piece, &memoryGood);
            EXPECT_EQ(Read(&onDisk, 2, 100, 59900, piece, &diskGood), expected) << c.what << ", pieces of " << piece;
            EXPECT_EQ(diskGood, memoryGood) << c.what << ", pieces of " << piece;
            if (c.value < 0) {
                EXPECT_TRUE(diskGood && expected == Pattern(60000, 5).substr(100));
            }
        }
    }
}

TEST(VolumeOnDiskTest, PiecesMovedStraightOnTheFileMeetWhatTheStreamBuffers)
{
    ScratchFolder folder;
    PutFileBytes(folder / "file", std::string(10000, 'a'));
    UnixDataFile file;
    ASSERT_TRUE(file.Open(string((folder / "file").c_str()), 3));
    // The stream has read ahead: a write straight on the file under its
    // buffer must be what it reads next.
    char buffer[8];
    int count = 0;
    ASSERT_TRUE(file.ReadData(buffer, 4, &count));
    char bees[3] = {'b', 'b', 'b'};
    iovec parts[2] = {{bees, 3}, {bees, 2}};
    ASSERT_TRUE(file.WritePartsAt(100, parts, 2));
    ASSERT_TRUE(file.SeekFromStart(98));
    ASSERT_TRUE(file.ReadData(buffer, 8, &count));
    EXPECT_EQ(std::string(buffer, 8), "aabbbbba");
    // A buffered write reaches the file before a read straight on it.
    ASSERT_TRUE(file.SeekFromStart(200));
    ASSERT_TRUE(file.WriteData("cc", 2));
    char got[4];
    iovec into[2] = {{got, 1}, {got + 1, 3}};
    EXPECT_EQ(file.ReadPartsAt(199, into, 2), 4);
    EXPECT_EQ(std::string(got, 4), "acca");
    // A write past the end grows the file; a read there stops at the end.
    iovec tail = {bees, 3};
    ASSERT_TRUE(file.WritePartsAt(10002, &tail, 1));
    EXPECT_EQ(file.GetLength(), 10005);
    char last[8];
    iovec end = {last, 8};
    EXPECT_EQ(file.ReadPartsAt(10000, &end, 1), 5);
    EXPECT_EQ(std::string(last, 5), std::string("\0\0bbb", 5));
    EXPECT_EQ(file.GetPosition(), 202) << "the stream's position stays";
}

namespace {

// A plain file made into another kind of stream: its writes must pass
// through it.
class CountingFile : public UnixDataFile {
public:
    bool WriteData(const void* data, int length) override
    {
        written += length;
        return UnixDataFile::WriteData(data, length);
    }
    long written = 0;
};

}  // namespace

TEST(VolumeOnDiskTest, AStreamMadeFromAPlainFileGetsEveryWriteItself)
{
    ScratchFolder folder;
    CountingFile* file = new CountingFile;
    ASSERT_TRUE(file->Create(string((folder / "counted.vol").c_str())));
    file->SetBigEndian();
    file->swapDoubles = 1;
    EXPECT_FALSE(file->MovesPartsAsItWrites());
    VFSVolume* volume = VFSVolume::Create(file, true);
    const long before = file->written;
    const uint32_t idnum = volume->CreateFile();
    EXPECT_TRUE(Write(volume, idnum, 0, Pattern(50000, 7), 4096));
    EXPECT_GT(file->written - before, 50000);
    EXPECT_EQ(Read(volume, idnum, 0, 50000, 50000), Pattern(50000, 7));
    delete volume;
}

namespace {

// The map as the metadata file stores it, from its entry count on.
std::string StoredMap(VFSVolume* volume)
{
    const int16_t handle = volume->OpenFile(1);
    unsigned char size[4] = {};
    double n = 4;
    std::string bytes;
    if (volume->SetFilePosition(handle, 4) && volume->ReadFileData(handle, &n, size) && n == 4) {
        bytes.resize(BigLongAt(std::string((const char*)size, 4), 0));
        n = (double)bytes.size();
        if (!bytes.empty() && !volume->ReadFileData(handle, &n, &bytes[0])) bytes = "(unreadable)";
    }
    volume->CloseFile(handle);
    return bytes;
}

std::string MapNow(VFSVolume* volume)
{
    unsigned char* buffer = nullptr;
    const uint32_t size = volume->mBlockMap->WriteBlockMapToBuffer(&buffer);
    std::string bytes((const char*)buffer, size);
    delete[] buffer;
    return bytes;
}

}  // namespace

// Past 1 MB the links of a run pass several powers of two; the stored map
// is refreshed from the first entry that changed, in place or in a larger
// copy: the volume on disk stays the volume in memory byte for byte, reads
// back in large and small pieces, and stores the map it holds.
TEST(VolumeOnDiskTest, ALargeVolumeAndItsStoredMapMatchTheVolumeInMemory)
{
    ScratchFolder folder;
    std::string memory;
    const std::string big = Pattern(1200000, 30), small = Pattern(5000, 31), again = Pattern(3000, 32);
    for (int side = 0; side < 2; ++side) {
        VFSVolume* volume = side == 0 ? VFSVolume::Create(new MemoryVolumeFile(memory), true)
                                      : VFSVolume::Create(DiskFile(folder / "large.vol", true), true);
        const uint32_t first = volume->CreateFile(), second = volume->CreateFile();
        EXPECT_TRUE(Write(volume, first, 0, small, 5000));
        EXPECT_TRUE(Write(volume, second, 0, big, 1048576));
        volume->FlushToDisk();
        EXPECT_TRUE(StoredMap(volume) == MapNow(volume)) << side;
        // Entries early in the map change (freed, then taken again), and a
        // few are added: the rest of the stored map stays.
        EXPECT_TRUE(volume->DeleteFile(first));
        volume->FlushToDisk();
        EXPECT_TRUE(StoredMap(volume) == MapNow(volume)) << side;
        const uint32_t third = volume->CreateFile();
        EXPECT_TRUE(Write(volume, third, 0, again + again, 3000));
        volume->FlushToDisk();
        EXPECT_TRUE(StoredMap(volume) == MapNow(volume)) << side;
        for (size_t piece : {(size_t)1048576, (size_t)4096}) {
            bool good = false;
            EXPECT_TRUE(Read(volume, second, 0, big.size(), piece, &good) == big) << side << ", pieces of " << piece;
            EXPECT_TRUE(good);
        }
        EXPECT_EQ(Read(volume, third, 0, 6000, 6000), again + again) << side;
        delete volume;
    }
    EXPECT_TRUE(FileBytes(folder / "large.vol") == memory);
    VFSVolume reopened(DiskFile(folder / "large.vol", false), true);
    EXPECT_EQ(Read(&reopened, 3, 0, big.size(), 65536), big);
}

// The volume file loses its end while the volume is open: a run read on a
// plain file takes the blocks that arrived whole (and what arrived of the
// next), and the read fails where the file ends.
TEST(VolumeOnDiskTest, ARunCutShortByTheFileEndsWhereTheFileDoes)
{
    ScratchFolder folder;
    const std::string content = Pattern(100000, 33);
    // A new volume: the file's blocks follow each other from offset 48.
    VFSVolume* created = VFSVolume::Create(DiskFile(folder / "cut.vol", true), true);
    const uint32_t idnum = created->CreateFile();
    ASSERT_TRUE(Write(created, idnum, 0, content, 100000));
    const size_t length = FileBytes(folder / "cut.vol").size();
    // Cut in the middle of a block's data, then in the middle of a header.
    for (size_t cut : {length - 40000 + 500, length - 80000 + 10}) {
        ASSERT_EQ(truncate((folder / "cut.vol").c_str(), (off_t)cut), 0);
        bool good = true;
        const std::string got = Read(created, idnum, 0, content.size(), content.size(), &good);
        EXPECT_FALSE(good) << cut;
        const size_t whole = (cut - 48) / 1024 * 992;
        EXPECT_GE(got.size(), whole) << cut;
        EXPECT_LE(got.size(), whole + 992) << cut;
        EXPECT_TRUE(content.compare(0, got.size(), got) == 0) << cut;
    }
    delete created;
}

// Positions and counts reach the block store as doubles: a fraction of a
// byte is neither read nor written, and positions past what any chain holds
// fail without moving the handle off a place it can use.
TEST(VolumeOnDiskTest, PositionsAndCountsThatAreNoWholeBytesFail)
{
    std::string memory;
    VFSVolume* store = VFSVolume::Create(new MemoryVolumeFile(memory), true);
    const uint32_t idnum = store->CreateFile();
    ASSERT_TRUE(Write(store, idnum, 0, Pattern(3000, 34), 3000));
    const int16_t handle = store->OpenFile(idnum);
    char buffer[16];
    double n = 10.5;
    EXPECT_FALSE(store->ReadFileData(handle, &n, buffer));
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(buffer, 10), Pattern(3000, 34).substr(0, 10));
    EXPECT_FALSE(store->WriteFileData(handle, "abc", 2.5));
    for (double position : {0.5, 1e10, 1e300, 4294967296.0, 5000.0}) {
        EXPECT_FALSE(store->SetFilePosition(handle, position)) << position;
        n = 4;
        EXPECT_TRUE(store->SetFilePosition(handle, 2000) && store->ReadFileData(handle, &n, buffer)) << position;
        EXPECT_EQ(std::string(buffer, 4), Pattern(3000, 34).substr(2000, 4)) << position;
    }
    store->CloseFile(handle);
    delete store;
}

// A place rewritten again and again (a file's length at its head) is
// stored in the mapped page once it has been written often: the bytes are
// in the file at once, for a read of the stream that had read ahead, for
// another reader and after a kill; a cut or a place past the end of the
// file is written as before.
TEST(VolumeOnDiskTest, APlaceRewrittenOftenReachesTheFileAsAWriteWould)
{
    ScratchFolder folder;
    const std::string path = folder / "rewritten";
    PutFileBytes(path, std::string(12288, 'a'));
    UnixDataFile file;
    ASSERT_TRUE(file.Open(string(path.c_str()), 3));
    // Eight bytes across the first page boundary, and a place in the last
    // page, which the file holds whole too.
    const pid_t child = fork();
    if (child == 0) {
        for (char value = 'b'; value <= 'z'; ++value) {
            file.RewriteAt(4092, std::string(8, value).data(), 8);
            file.RewriteAt(12280, std::string(8, value).data(), 8);
        }
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string expected = std::string(4092, 'a') + std::string(8, 'z') + std::string(8180, 'a') + std::string(8, 'z');
    EXPECT_EQ(FileBytes(path), expected) << "what a killed process stored";
    // The stream reads ahead before the place is stored under its buffer.
    char buffer[8];
    int count = 0;
    ASSERT_TRUE(file.ReadData(buffer, 4, &count));
    for (char value = 'A'; value <= 'Z'; ++value) ASSERT_TRUE(file.RewriteAt(4092, std::string(8, value).data(), 8));
    expected.replace(4092, 8, std::string(8, 'Z'));
    EXPECT_EQ(FileBytes(path), expected);
    ASSERT_TRUE(file.SeekFromStart(4090));
    ASSERT_TRUE(file.ReadData(buffer, 8, &count));
    EXPECT_EQ(std::string(buffer, 8), "aaZZZZZZ") << "the stream reads what was stored under its buffer";
    // Cut inside the mapped pages, then written on past the new end: the
    // file grows as a write makes it.
    ASSERT_TRUE(file.SetLength(5000));
    for (char value = 'c'; value <= 'p'; ++value) {
        ASSERT_TRUE(file.RewriteAt(4092, std::string(8, value).data(), 8));
        ASSERT_TRUE(file.RewriteAt(6000, std::string(8, value).data(), 8));
    }
    EXPECT_EQ(file.GetLength(), 6008);
    expected = expected.substr(0, 4092) + std::string(8, 'p') + expected.substr(4100, 900) + std::string(1000, '\0') +
               std::string(8, 'p');
    EXPECT_EQ(FileBytes(path), expected);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(FileBytes(path), expected);
}

// A file's length, written after every write that grows it, is the same
// eight bytes whether it comes as a whole number or as a double, stored in
// place on a plain file or written through the stream, in both byte orders.
TEST(VolumeOnDiskTest, AFilesLengthIsTheSameBytesFromAWholeNumberAsFromADouble)
{
    ScratchFolder folder;
    for (int32_t version : {3, 1}) {
        for (bool plain : {true, false}) {
            std::string memory;
            RandomAccessMechanism* stream = plain ? static_cast<RandomAccessMechanism*>(DiskFile(folder / "lengths", true))
                                                  : new MemoryVolumeFile(memory);
            VFSVolume* volume = VFSVolume::Create(stream, true);
            volume->mVersion = version;
            const uint32_t idnum = volume->CreateFile();
            const int16_t handle = volume->OpenFile(idnum);
            ASSERT_TRUE(volume->WriteFileData(handle, Pattern(3000, 5).data(), 3000));
            for (uint32_t value : {0u, 1u, 992u, 3000u, 4096u, 123456789u, 2147483647u, 7u, 8u, 9u, 10u, 11u}) {
                ASSERT_TRUE(volume->WriteFileStartWhole(handle, value)) << value;
                const std::string whole = Read(volume, idnum, 0, 8, 8);
                ASSERT_TRUE(volume->WriteFileStartDouble(handle, (double)value)) << value;
                EXPECT_EQ(Read(volume, idnum, 0, 8, 8), whole) << value << " " << version << " " << plain;
                double stored = -1;
                const int16_t reader = volume->OpenFile(idnum);
                EXPECT_TRUE(volume->ReadFileDouble(reader, &stored));
                volume->CloseFile(reader);
                EXPECT_EQ(stored, (double)value) << value << " " << version << " " << plain;
            }
            // The handle stays where the data goes.
            ASSERT_TRUE(volume->WriteFileData(handle, "xyz", 3));
            EXPECT_EQ(Read(volume, idnum, 3000, 3, 3), "xyz");
            volume->CloseFile(handle);
            delete volume;
        }
    }
}

// Blocks added on a plain file end with their zeros and trailer from one
// place, in the stream's byte order: the same bytes as the same volume in
// memory, whose blocks are made whole in a buffer.
TEST(VolumeOnDiskTest, AVolumeInEitherByteOrderIsTheSameBytesOnDiskAsInMemory)
{
    ScratchFolder folder;
    for (bool big : {false, true}) {
        std::string memory;
        MemoryVolumeFile* inMemory = new MemoryVolumeFile(memory);
        UnixDataFile* onDisk = DiskFile(folder / "ordered.vol", true);
        if (!big) {
            inMemory->SetLittleEndian();
            onDisk->SetLittleEndian();
        }
        for (RandomAccessMechanism* stream : {static_cast<RandomAccessMechanism*>(inMemory),
                                              static_cast<RandomAccessMechanism*>(onDisk)}) {
            VFSVolume* volume = VFSVolume::Create(stream, true);
            const Contents contents = Workload(volume);
            ExpectReadsBack(volume, contents, big ? "big-endian" : "little-endian");
            delete volume;
        }
        EXPECT_TRUE(FileBytes(folder / "ordered.vol") == memory) << big;
        EXPECT_EQ(memory.compare(memory.size() - 4, 4, big ? "BlkE" : "EklB"), 0) << big;
    }
}

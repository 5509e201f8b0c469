// The folder layer: the root, object headers, listing, linking, deleting,
// moving, and a tree that reads back the same after the volume is closed
// and opened again.
#include "Universal/VirtualVolumes/VHFS.h"

#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VFile.h"
#include "VolumeFixtures.h"
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const VFileType kText = 0x54455854;  // "TEXT"

std::vector<std::string> Names(VHFSVolume* volume, const VFileRef& folder)
{
    SimpleVector<VFileRef> children;
    std::vector<std::string> names;
    if (!volume->GetChildren(folder, children)) names.push_back("(failed)");
    for (unsigned long i = 0; i < children.count; ++i) names.push_back(T(children.items[i].name));
    return names;
}

class VHFSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mVolume = VHFSVolume::Create(new MemoryVolumeFile(mBytes), true);
        ASSERT_TRUE(mVolume->IsValid());
        mRoot = mVolume->GetRoot();
    }
    void TearDown() override { delete mVolume; }

    VFileRef File(const VFileRef& folder, const char* name, const std::string& content = std::string())
    {
        VFileRef ref = mVolume->CreateFile(folder, string(name), kText);
        if (!content.empty()) {
            VFile* file = mVolume->OpenFile(ref);
            file->WriteData(content.data(), (int)content.size());
            delete file;
        }
        return ref;
    }
    // The header's content length and child count of a folder.
    void Counts(const VFileRef& folder, double* length, int32_t* count)
    {
        const int16_t handle = mVolume->mBlockStore->OpenFile(folder.idnum);
        mVolume->mBlockStore->ReadFileDouble(handle, length);
        mVolume->mBlockStore->SetFilePosition(handle, 256);
        mVolume->mBlockStore->ReadFileLong(handle, count);
        mVolume->mBlockStore->CloseFile(handle);
    }

    std::string mBytes;
    VHFSVolume* mVolume = nullptr;
    VFileRef mRoot;
};

TEST_F(VHFSTest, ANewVolumeHoldsOnlyItsRoot)
{
    EXPECT_EQ(mRoot.idnum, 2u);
    EXPECT_EQ(T(mRoot.name), "/");
    EXPECT_EQ(mRoot.type, kFolderType);
    const VFileInfo info = mVolume->GetFileInfo(mRoot);
    EXPECT_EQ(info.length, 4);
    EXPECT_EQ(info.created, info.modified);
    EXPECT_GT(info.created, 3786912000.0) << "now, counted from 1904";
    const VFileRef parent = mVolume->GetParent(mRoot);
    EXPECT_EQ(parent.idnum, 0u);
    EXPECT_EQ(parent.type, 0u);
    EXPECT_TRUE(parent.name.IsEmpty());
    EXPECT_TRUE(Names(mVolume, mRoot).empty());
    // The root's header: parent 0 and the name field "/" then NULs.
    const size_t header = 48 + 28;
    EXPECT_EQ(BigLongAt(mBytes, header + 8), kFolderType);
    EXPECT_EQ(BigLongAt(mBytes, header + 12), 0u);
    EXPECT_EQ(mBytes.substr(header + 32, 224), "/" + std::string(223, '\0'));
    EXPECT_EQ(BigLongAt(mBytes, header + 256), 0u) << "no children";
}

TEST_F(VHFSTest, FilesAndFoldersAreMadeWithTheirHeaders)
{
    const VFileRef file = File(mRoot, "notes");
    EXPECT_EQ(file.idnum, 3u);
    EXPECT_EQ(file.type, kText);
    EXPECT_EQ(T(file.name), "notes");
    double length = 0;
    int32_t count = 0;
    Counts(mRoot, &length, &count);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mVolume->GetParent(file).idnum, 2u);

    EXPECT_EQ(mVolume->CreateFile(mRoot, string(), kText).type, 0u) << "an empty name";
    EXPECT_EQ(mVolume->CreateFile(mRoot, string("x"), 0).type, 0u) << "type 0";
    EXPECT_EQ(mVolume->CreateFile(mRoot, string("x"), kFolderType).type, 0u) << "type fold";
    EXPECT_EQ(mVolume->CreateFile(file, string("x"), kText).type, 0u) << "in a file";
    EXPECT_EQ(Names(mVolume, mRoot), std::vector<std::string>{"notes"});

    const std::string longName(300, 'n');
    const VFileRef named = File(mRoot, longName.c_str());
    EXPECT_EQ(T(named.name), longName.substr(0, 223));

    const VFileRef folder = mVolume->CreateDirectory(mRoot, string("Folder"));
    EXPECT_EQ(folder.type, kFolderType);
    Counts(folder, &length, &count);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mVolume->OpenFile(folder), nullptr) << "a folder is no stream";

    VFileRef renamed = file;
    EXPECT_TRUE(mVolume->SetFileName(renamed, string(longName.c_str())));
    EXPECT_EQ(T(renamed.name), longName.substr(0, 223));
    EXPECT_TRUE(mVolume->SetFileType(renamed, 0x42494E41));
    EXPECT_FALSE(mVolume->SetFileType(renamed, kFolderType));
    EXPECT_FALSE(mVolume->SetFileType(renamed, 0));
    VFileRef loaded = {file.idnum, string(), 0};
    mVolume->LoadFileInfo(&loaded);
    EXPECT_EQ(loaded.type, 0x42494E41u);

    VFileInfo info = mVolume->GetFileInfo(loaded);
    info.created = 100;
    info.modified = 200;
    info.length = 0;
    EXPECT_TRUE(mVolume->SetFileInfo(info));
    const VFileInfo back = mVolume->GetFileInfo(loaded);
    EXPECT_EQ(back.created, 100);
    EXPECT_EQ(back.modified, 200);
}

TEST_F(VHFSTest, UnlinkingMovesTheLastChildIntoTheFreedPlace)
{
    const VFileRef p = File(mRoot, "P");
    File(mRoot, "Q");
    File(mRoot, "R");
    EXPECT_TRUE(mVolume->UnlinkFile(p, mRoot));
    EXPECT_EQ(Names(mVolume, mRoot), (std::vector<std::string>{"R", "Q"}));
    EXPECT_FALSE(mVolume->UnlinkFile(p, mRoot)) << "no longer listed";
}

// An unlink that moves the last number into a freed place lying in another
// sector of the volume file than the count flushes the volume file before
// it lowers the count, and only then; when that flush fails, the folder
// lists its children as before.
TEST_F(VHFSTest, AnUnlinkFlushesBeforeLoweringTheCountOnlyWhereTheFreedPlaceLiesInAnotherSector)
{
    // The root's count lies at 332 of the volume file and its numbers from
    // 336 on: the first 44 numbers share the count's sector.
    std::vector<std::string> listed;
    std::vector<VFileRef> children;
    for (int i = 0; i < 50; ++i) {
        listed.push_back("c" + std::to_string(i));
        children.push_back(File(mRoot, listed.back().c_str()));
    }
    MemoryVolumeFile* file = static_cast<MemoryVolumeFile*>(mVolume->mBlockStore->mDiskFile);
    const struct {
        int child;
        bool flushFails;
        int flushes;
        bool unlinked;
    } cases[] = {
        {49, false, 0, true},  // the last number: only the count changes
        {10, false, 0, true},  // number 10, in the count's sector
        {43, false, 0, true},  // number 43, the last in it
        {44, false, 1, true},  // number 44, in the next sector
        {46, true, 1, false},  // number 44 again: the flush fails
        {5, true, 0, true},    // number 5: no flush to fail
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("c" + std::to_string(c.child));
        file->failFlushes = c.flushFails;
        const int before = file->flushes;
        EXPECT_EQ(c.unlinked, mVolume->UnlinkFile(children[(size_t)c.child], mRoot));
        EXPECT_EQ(c.flushes, file->flushes - before);
        if (c.unlinked) {
            auto at = std::find(listed.begin(), listed.end(), "c" + std::to_string(c.child));
            *at = listed.back();
            listed.pop_back();
        }
        EXPECT_EQ(Names(mVolume, mRoot), listed);
    }
}

// An unlink stopped after it moved the last number into the freed place
// and before it lowered the count leaves that number twice: the child is
// listed once.
TEST_F(VHFSTest, AChildWhoseNumberTheFolderHoldsTwiceIsListedOnce)
{
    File(mRoot, "P");
    const VFileRef q = File(mRoot, "Q");
    const int16_t handle = mVolume->mBlockStore->OpenFile(mRoot.idnum);
    ASSERT_TRUE(mVolume->mBlockStore->SetFilePosition(handle, 260));
    ASSERT_TRUE(mVolume->mBlockStore->WriteFileLong(handle, (int32_t)q.idnum));
    mVolume->mBlockStore->CloseFile(handle);
    EXPECT_EQ(Names(mVolume, mRoot), (std::vector<std::string>{"Q"}));
}

TEST_F(VHFSTest, DeletingRefusesTheRootAFullFolderAndAnOpenFile)
{
    const VFileRef folder = mVolume->CreateDirectory(mRoot, string("F"));
    const VFileRef inner = File(folder, "inner", "data");
    EXPECT_FALSE(mVolume->DeleteFile(folder)) << "not empty";
    EXPECT_FALSE(mVolume->DeleteFile(mRoot));
    VFile* open = mVolume->OpenFile(inner);
    EXPECT_FALSE(mVolume->DeleteFile(inner)) << "open, and says so";
    EXPECT_EQ(Names(mVolume, folder), std::vector<std::string>{"inner"});
    delete open;
    EXPECT_TRUE(mVolume->DeleteFile(inner));
    EXPECT_TRUE(mVolume->DeleteFile(folder));
    EXPECT_TRUE(Names(mVolume, mRoot).empty());
    EXPECT_EQ(mVolume->OpenFile(inner), nullptr);
}

TEST_F(VHFSTest, MovesKeepTheTreeWhole)
{
    const VFileRef a = mVolume->CreateDirectory(mRoot, string("a"));
    const VFileRef b = mVolume->CreateDirectory(a, string("b"));
    const VFileRef c = mVolume->CreateDirectory(b, string("c"));
    const VFileRef file = File(a, "file");

    EXPECT_TRUE(mVolume->MoveFile(file, a)) << "already there";
    EXPECT_EQ(Names(mVolume, a), (std::vector<std::string>{"b", "file"}));

    EXPECT_FALSE(mVolume->MoveFile(a, a)) << "into itself";
    EXPECT_FALSE(mVolume->MoveFile(a, c)) << "into its own subtree";
    EXPECT_EQ(mVolume->GetParent(a).idnum, mRoot.idnum);
    EXPECT_EQ(Names(mVolume, mRoot), std::vector<std::string>{"a"});
    EXPECT_TRUE(Names(mVolume, c).empty());

    EXPECT_TRUE(mVolume->MoveFile(file, c));
    EXPECT_EQ(Names(mVolume, a), std::vector<std::string>{"b"});
    EXPECT_EQ(Names(mVolume, c), std::vector<std::string>{"file"});
    EXPECT_EQ(mVolume->GetParent(file).idnum, c.idnum);
    EXPECT_TRUE(mVolume->MoveFile(c, mRoot));
    EXPECT_EQ(Names(mVolume, mRoot), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(mVolume->MoveFile(file, file)) << "into a file";
}

TEST_F(VHFSTest, AReopenedVolumeHasTheSameTreeAndBytes)
{
    // Folders three deep, files of many sizes, types and dates.
    std::function<void(const VFileRef&, int)> build = [&](const VFileRef& folder, int depth) {
        for (int i = 0; i < 4; ++i) {
            const std::string name = "file" + std::to_string(depth) + std::to_string(i);
            const VFileRef ref = File(folder, name.c_str(), Pattern((size_t)(i * 1500 + depth * 10), (unsigned)i));
            VFileInfo info = mVolume->GetFileInfo(ref);
            info.created = 1000.0 * i;
            mVolume->SetFileInfo(info);
        }
        if (depth < 3) build(mVolume->CreateDirectory(folder, string(("dir" + std::to_string(depth)).c_str())), depth + 1);
    };
    build(mRoot, 0);
    std::function<std::string(VHFSVolume*, const VFileRef&)> dump = [&](VHFSVolume* volume, const VFileRef& folder) {
        std::string out;
        SimpleVector<VFileRef> children;
        volume->GetChildren(folder, children);
        for (unsigned long i = 0; i < children.count; ++i) {
            const VFileRef& child = children.items[i];
            const VFileInfo info = volume->GetFileInfo(child);
            out += T(child.name) + " " + std::to_string(child.type) + " " + std::to_string(info.created) + " " +
                   std::to_string(info.length) + "\n";
            if (child.type == kFolderType) {
                out += "{" + dump(volume, child) + "}";
            } else {
                VFile* file = volume->OpenFile(child);
                std::string bytes((size_t)file->GetLength(), '\0');
                int count = 0;
                file->ReadData(&bytes[0], (int)bytes.size(), &count);
                out += bytes.substr(0, (size_t)count);
                delete file;
            }
        }
        return out;
    };
    const std::string before = dump(mVolume, mRoot);
    delete mVolume;
    mVolume = new VHFSVolume(new MemoryVolumeFile(mBytes), true);
    ASSERT_TRUE(mVolume->IsValid());
    const VFileRef root = mVolume->GetRoot();
    EXPECT_EQ(root.idnum, 2u);
    EXPECT_EQ(dump(mVolume, root), before);
    EXPECT_GT(before.size(), 20000u);
}

// Damage the folder's length cannot explain (a count past it, or a length
// read as negative) fails the listing and is noted in the volume, with no
// alert: a dialog waiting for an answer would stop an application, and a
// folder taken for empty would hide its files.
TEST_F(VHFSTest, AFolderCountingMoreThanItHoldsCannotBeListedAndIsNotedAsDamage)
{
    const struct {
        const char* what;
        double at;  // in the folder's object
        bool count;  // a count written there, else a length
        double value;
    } cases[] = {{"a count past the length", 256, true, 1000000}, {"a negative length", 0, false, -8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VFileRef folder = mVolume->CreateDirectory(mRoot, string(c.what));
        File(folder, "one");
        const int16_t handle = mVolume->mBlockStore->OpenFile(folder.idnum);
        mVolume->mBlockStore->SetFilePosition(handle, c.at);
        if (c.count)
            mVolume->mBlockStore->WriteFileLong(handle, (int32_t)c.value);
        else
            mVolume->mBlockStore->WriteFileDouble(handle, c.value);
        mVolume->mBlockStore->CloseFile(handle);
        EXPECT_FALSE(mVolume->DamageSeen()) << "not read yet";
        AlertRecorder alerts;
        SimpleVector<VFileRef> children;
        EXPECT_FALSE(mVolume->GetChildren(folder, children));
        EXPECT_EQ(children.count, 0u);
        EXPECT_EQ(0u, alerts.count());
        EXPECT_TRUE(mVolume->DamageSeen());
        delete mVolume;
        mVolume = new VHFSVolume(new MemoryVolumeFile(mBytes), true);
        mRoot = mVolume->GetRoot();
    }
}

// A file whose first block is damaged is one the folder lists and the
// volume does not hold: damage, noted. Looking for it sends a volume whose
// map came from the file to its blocks, which are read only up to the
// damaged one: the files past it are found as the map had them.
TEST_F(VHFSTest, AListedFileWhoseFirstBlockIsDamagedIsMissingAndTheFilesPastItRead)
{
    File(mRoot, "before", Pattern(100, 1));
    const VFileRef damaged = File(mRoot, "damaged", Pattern(100, 2));
    File(mRoot, "past", Pattern(2500, 3));
    ASSERT_TRUE(mVolume->mBlockStore->FlushToDisk());
    uint32_t start = 0;
    ASSERT_GE(mVolume->mBlockStore->mBlockMap->FindBlockStartByID(damaged.idnum, &start, 0, 0), 0);
    delete mVolume;
    mBytes[start] ^= 0x20;  // "BlkS" no longer
    mVolume = new VHFSVolume(new MemoryVolumeFile(mBytes), true);
    ASSERT_TRUE(mVolume->IsValid());
    mRoot = mVolume->GetRoot();
    EXPECT_EQ(Names(mVolume, mRoot), (std::vector<std::string>{"before", "past"}));
    EXPECT_TRUE(mVolume->DamageSeen());
    EXPECT_EQ(1u, mVolume->mBlockStore->MissingFiles());
    SimpleVector<VFileRef> children;
    ASSERT_TRUE(mVolume->GetChildren(mRoot, children));
    ASSERT_EQ(2u, children.count);
    VFile* file = mVolume->OpenFile(children.items[1]);
    ASSERT_NE(nullptr, file);
    std::string bytes(2500, '\0');
    int count = 0;
    EXPECT_TRUE(file->ReadData(&bytes[0], 2500, &count));
    EXPECT_EQ(Pattern(2500, 3), bytes.substr(0, (size_t)count));
    delete file;
}

TEST_F(VHFSTest, AFolderListingItselfOrAnAncestorIsNoCycle)
{
    const VFileRef a = mVolume->CreateDirectory(mRoot, string("a"));
    // Damage: the root listed inside a, and a inside itself.
    EXPECT_TRUE(mVolume->LinkFile(mRoot, a));
    EXPECT_TRUE(mVolume->LinkFile(a, a));
    EXPECT_TRUE(Names(mVolume, a).empty()) << "only children that name a as their folder";
}

}  // namespace

// The folder-item base: its slot order, its defaults, and the operations it
// implements for every kind of item (copying, recursive deletion, the
// writability probe and the task that retries a failed probe deletion),
// exercised on an in-memory tree of files and folders.
#include "Universal/FolderItemImp/FolderItemImp.h"

#include "Common/kernel/BackgroundTask.h"
#include "Universal/Toolbox.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <time.h>

#include <map>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Slot order, read from the member pointers the compiler makes: for a
// virtual function the pointer holds 1 + the byte offset of its slot.

template <class Member>
long SlotOf(Member member)
{
    // Under this layout a pointer to member function is two words: the function's address or
    // encoded slot, then an adjustment to the object pointer. Only the first word is used.
    struct {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } raw;
    // Stops the build on a platform whose member pointers have another size, where the copy below
    // would read or fill the wrong bytes.
    static_assert(sizeof(Member) == sizeof raw, "a member pointer is two words");
    memcpy(&raw, &member, sizeof raw);
    // Code addresses are even here, so a set low bit can only mean a virtual function. The -1
    // matches no expected slot, so an operation that stops being virtual fails the test.
    if ((raw.pointer & 1) == 0) return -1;  // not virtual
    // With 8-byte pointers a stored 17 gives (17 - 1) / 8 = slot 2.
    return (long)((raw.pointer - 1) / sizeof(void*));
}

TEST(FolderItemImpTest, TheOperationsTakeTheirFixedSlots)
{
    typedef FolderItemImp F;
    // The order of this list is the contract: entry i must sit in slot i + 2. An operation
    // inserted or moved in the class shifts those after it, and each shifted entry then fails
    // under its own index.
    const long slots[] = {
        SlotOf(&F::operator=),        SlotOf(&F::Clone),
        SlotOf(&F::Exists),           SlotOf(&F::IsAlias),
        SlotOf(&F::IsDirectory),      SlotOf(&F::IsVirtual),
        SlotOf(&F::IsTrashFolder),    SlotOf(&F::GetName),
        SlotOf(&F::SetName),          SlotOf(&F::GetAbsolutePath),
        SlotOf(&F::GetDisplayName),   SlotOf(&F::SetDisplayName),
        SlotOf(&F::GetExtensionVisible), SlotOf(&F::SetExtensionVisible),
        SlotOf(&F::GetPermissions),   SlotOf(&F::SetPermissions),
        SlotOf(&F::SetOwner),         SlotOf(&F::GetOwner),
        SlotOf(&F::SetGroup),         SlotOf(&F::GetGroup),
        SlotOf(&F::GetVisible),       SlotOf(&F::SetVisible),
        SlotOf(&F::GetLocked),        SlotOf(&F::SetLocked),
        SlotOf(&F::GetTypeString),    SlotOf(&F::GetSaveInfo),
        SlotOf(&F::GetShellPath),     SlotOf(&F::GetFourCharType),
        SlotOf(&F::SetFourCharType),  SlotOf(&F::GetFourCharCreator),
        SlotOf(&F::SetFourCharCreator), SlotOf(&F::GetCreationDate),
        SlotOf(&F::SetCreationDate),  SlotOf(&F::GetModificationDate),
        SlotOf(&F::SetModificationDate), SlotOf(&F::GetVRefNum),
        SlotOf(&F::GetDirID),         SlotOf(&F::GetSelectedFilterIndex),
        SlotOf(&F::SetSelectedFilterIndex), SlotOf(&F::IsCurrentlyReadable),
        SlotOf(&F::IsCurrentlyWriteable), SlotOf(&F::GetLength),
        SlotOf(&F::SetLength),        SlotOf(&F::GetResourceForkLength),
        SlotOf(&F::OpenFile),         SlotOf(&F::OpenResourceFork),
        SlotOf(&F::GetParent),        SlotOf(&F::GetSpecialFolder),
        SlotOf(&F::GetChildCount),    SlotOf(&F::GetChildByIndex),
        SlotOf(&F::GetChildByName),   SlotOf(&F::ResolveAlias),
        SlotOf(&F::ShowOnDisk),       SlotOf(&F::MakeFileExecutable),
        SlotOf(&F::CreateFolder),     SlotOf(&F::CreateFile),
        SlotOf(&F::DeleteFile),       SlotOf(&F::DeleteFolder),
        SlotOf(&F::CopyFileTo),       SlotOf(&F::MoveFileTo),
        SlotOf(&F::Launch),           SlotOf(&F::MoveToTrash),
        SlotOf(&F::OpenAsStyledEditField), SlotOf(&F::OpenAsImage),
        SlotOf(&F::OpenAsMovie),      SlotOf(&F::OpenAsSound),
        SlotOf(&F::OpenAsJPEG),       SlotOf(&F::SaveAsPicture),
        SlotOf(&F::SaveAsJPEG),       SlotOf(&F::SaveAsStyledEditField),
    };
    // The destructor pair takes slots 0 and 1.
    ASSERT_EQ(sizeof slots / sizeof slots[0], (size_t)(kFolderItemSlotCount - 2));
    // Entry 0, operator=, is expected in slot 2 and entry 1, Clone, in slot 3.
    for (size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i) EXPECT_EQ(slots[i], (long)i + 2) << "operation " << i;
}

TEST(FolderItemImpTest, TheBaseAnswersItsDefaults)
{
    // The base does not give this path back: the name and absolute path checked below are both
    // empty.
    FolderItemImp item{string("/ignored")};
    EXPECT_EQ(item.mLastErrorCode, 0);
    EXPECT_FALSE(item.Exists());
    EXPECT_FALSE(item.IsVirtual());
    EXPECT_TRUE(item.GetName().IsEmpty());
    EXPECT_TRUE(item.GetAbsolutePath().IsEmpty());
    EXPECT_FALSE(item.SetDisplayName(string("x")));
    EXPECT_TRUE(item.GetExtensionVisible());
    EXPECT_TRUE(item.GetVisible());
    EXPECT_EQ(item.GetFourCharType(), 0x3F3F3F3Fu);
    EXPECT_EQ(item.GetFourCharCreator(), 0x3F3F3F3Fu);
    EXPECT_EQ(item.GetSelectedFilterIndex(), -1);
    EXPECT_EQ(item.OpenResourceFork(), -1);
    EXPECT_TRUE(item.IsCurrentlyReadable());
    // The result is the receiver, here an object on the stack, so it must not be deleted as though
    // it were a new item.
    EXPECT_EQ(item.ResolveAlias(64), &item) << "the item itself: nothing to change";
    EXPECT_EQ(item.GetChildByIndex(0, 0), nullptr);
    EXPECT_FALSE(item.DeleteFolder()) << "not a folder";
    // Clone allocates a new item that the caller has to delete.
    FolderItemImp* clone = item.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->mLastErrorCode, 0);
    delete clone;
    EXPECT_EQ(FolderItemImp::ConstructFromShellPath(string("/")), nullptr);
}

TEST(FolderItemImpTest, SaveInfoStringsAreKnownByTheirFirstFourBytes)
{
    // The length is carried beside the bytes because the signature begins with a zero byte, where
    // a C string would already end. The third case differs only in its last byte and the fourth is
    // cut to three bytes, so both the full comparison and the length check are exercised.
    const struct {
        const char* bytes;
        long length;
        bool expected;
    } cases[] = {
        {"\x00\xF1\xD1\x73", 4, true},
        {"\x00\xF1\xD1\x73\x01\x02rest", 10, true},
        {"\x00\xF1\xD1\x74", 4, false},
        {"\x00\xF1\xD1", 3, false},
        {"abc", 3, false},
        {"", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderItemImp::IsSaveInfoString(StringFromBytes(c.bytes, c.length, kEncodingUnknown)),
                  c.expected)
            << c.length;
}

// ---------------------------------------------------------------------------
// An in-memory tree. Items are descriptions of a path, as on disk; writing
// a file and adding or removing a folder's entries advance the dates.

struct Node {
    bool folder = false;
    std::string bytes;
    uint32_t type = kNoFourCharCode;
    uint32_t creator = kNoFourCharCode;
    // Each write to the file, and each entry created in or deleted from the folder, adds 1, so a
    // single change that is not undone shows up in a comparison.
    double date = 1000;
    int failDeletes = 0;  // deletions still to refuse with EBUSY
};

// Nodes are keyed by absolute path. A std::map keeps references to its elements valid while others
// are added or erased, which lets a stream hold a Node& until its own node is erased. The sorted
// keys also fix the order in which children are listed.
struct Tree {
    std::map<std::string, Node> nodes;
    // Names whose files, once created, refuse this many deletions.
    std::map<std::string, int> stubbornNames;
    // Paths in order of creation, kept after the files are deleted, so a test can see which name a
    // probe chose.
    std::vector<std::string> created;
    int reads = 0;
};

// "/top/a" gives "/top" and "/a" gives "/". The root is its own parent here, so callers have to
// treat it separately.
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// The root already ends in a slash; without its own case the result would be "//a", a key that
// matches no node.
std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Reads and writes go straight to the node's bytes with no buffer, so changes are visible at once
// through every item of the same path. The node must outlive the stream.
class MemoryStream : public RandomAccessMechanism {
public:
    MemoryStream(Tree& tree, Node& node, bool writable) : mTree(tree), mNode(node), mWritable(writable) {}
    bool ReadData(void* buffer, int length, int* bytesRead) override
    {
        ++mTree.reads;
        // A request for 4096 bytes at position 8192 of a 10003-byte file is cut to 1811. The
        // subtraction is unsigned, so the position must not lie past the end.
        const int n = (int)std::min<size_t>((size_t)length, mNode.bytes.size() - mPosition);
        memcpy(buffer, mNode.bytes.data() + mPosition, (size_t)n);
        mPosition += (size_t)n;
        if (bytesRead) *bytesRead = n;
        // A nonzero request at the end of the file returns false without setting lastError; a
        // request for nothing succeeds anywhere.
        return length == 0 || n > 0;
    }
    bool WriteData(const void* data, int length) override
    {
        if (!mWritable) {
            lastError = EBADF;
            return false;
        }
        // Overwrites what lies at the position and extends the file when the data runs past its
        // end: "J" at 0 turns "hello" into "Jello", while at 5 it is appended.
        mNode.bytes.replace(mPosition, (size_t)length, (const char*)data, (size_t)length);
        mPosition += (size_t)length;
        // This is the change the write probe has to undo by setting the date back.
        mNode.date += 1;
        return true;
    }
    bool Close() override { return true; }
    bool IsEOF() override { return mPosition >= mNode.bytes.size(); }
    bool SeekFromStart(long position) override
    {
        mPosition = (size_t)position;
        return true;
    }
    int GetLength() override { return (int)mNode.bytes.size(); }
    bool SetLength(int length) override
    {
        mNode.bytes.resize((size_t)length);
        return true;
    }
    int GetPosition() override { return (int)mPosition; }

private:
    Tree& mTree;
    Node& mNode;
    bool mWritable;
    size_t mPosition = 0;
};

// An item holds only a path and looks its node up on every call. It can therefore name something
// that does not exist yet, and two items of one path see each other's changes. The tree must
// outlive its items.
class MemoryItem : public FolderItemImp {
public:
    MemoryItem(Tree& tree, const std::string& path) : FolderItemImp(string()), mTree(tree), mPath(path) {}

    Node* Find() const
    {
        auto it = mTree.nodes.find(mPath);
        return it == mTree.nodes.end() ? nullptr : &it->second;
    }
    std::vector<std::string> Children() const
    {
        std::vector<std::string> paths;
        // Scans the whole tree and keeps direct children only. The root is skipped because its
        // parent is computed as "/" too, which would make it its own child.
        for (const auto& entry : mTree.nodes)
            if (entry.first != "/" && ParentOf(entry.first) == mPath) paths.push_back(entry.first);
        return paths;
    }

    FolderItemImp* Clone() override { return new MemoryItem(mTree, mPath); }
    // Records the missing file's error, as items on disk do.
    bool Exists() override
    {
        // Success leaves mLastErrorCode as it was, so an earlier error stays readable after a
        // later call that succeeds.
        if (Find()) return true;
        mLastErrorCode = ENOENT;
        return false;
    }
    bool IsDirectory() override { return Find() && Find()->folder; }
    string GetName() override { return string(NameOf(mPath).c_str()); }
    string GetAbsolutePath() override { return string(mPath.c_str()); }
    uint32_t GetFourCharType() override { return Find() ? Find()->type : kNoFourCharCode; }
    // The comma makes the result true even for a code of 0; the value of the assignment alone
    // would then read as failure.
    bool SetFourCharType(uint32_t code) override { return Find() && (Find()->type = code, true); }
    uint32_t GetFourCharCreator() override { return Find() ? Find()->creator : kNoFourCharCode; }
    bool SetFourCharCreator(uint32_t code) override { return Find() && (Find()->creator = code, true); }
    double GetModificationDate() override { return Find() ? Find()->date : 0; }
    bool SetModificationDate(double date) override { return Find() && (Find()->date = date, true); }
    FolderItemImp* GetParent() override { return mPath == "/" ? nullptr : new MemoryItem(mTree, ParentOf(mPath)); }
    int32_t GetChildCount() override { return (int32_t)Children().size(); }
    FolderItemImp* GetChildByIndex(int32_t index, int32_t) override
    {
        const std::vector<std::string> paths = Children();
        // The unsigned comparison also rejects negative indexes: -1 becomes 4294967295.
        if ((uint32_t)index >= paths.size()) return nullptr;
        return new MemoryItem(mTree, paths[(size_t)index]);
    }
    FolderItemImp* GetChildByName(const string& name, int32_t) override
    {
        if (!IsDirectory()) return nullptr;
        // The child is returned whether or not it exists, since this is how a caller names a file
        // it is about to create. Only a parent that is not a folder gives null.
        return new MemoryItem(mTree, Join(mPath, name.CString()));
    }
    RandomAccessMechanism* OpenFile(bool read, bool write) override
    {
        Node* node = Find();
        if (!node || node->folder) {
            mLastErrorCode = ENOENT;
            return nullptr;
        }
        // Write access without read access yields a read-only stream.
        return new MemoryStream(mTree, *node, read && write);
    }
    RandomAccessMechanism* CreateFile(const string&) override
    {
        auto parent = mTree.nodes.find(ParentOf(mPath));
        if (parent == mTree.nodes.end() || !parent->second.folder) {
            mLastErrorCode = ENOENT;
            return nullptr;
        }
        // Adds the node, or reuses an existing one, whose bytes are cleared below while its type
        // and creator stay. The parent iterator remains valid because inserting into a map does
        // not move other elements.
        Node& node = mTree.nodes[mPath];
        mTree.created.push_back(mPath);
        node.bytes.clear();
        // A name without an entry gets a count of 0, so its file can be deleted at the first try.
        node.failDeletes = mTree.stubbornNames[NameOf(mPath)];
        parent->second.date += 1;
        return new MemoryStream(mTree, node, true);
    }
    bool DeleteFile() override
    {
        Node* node = Find();
        // Works for files and empty folders alike. This is the only place that removes nodes, so
        // the base's DeleteFolder has to end here as well, and ENOTEMPTY forces it to delete the
        // children first.
        int error = !node ? ENOENT : node->failDeletes > 0 ? EBUSY : !Children().empty() ? ENOTEMPTY : 0;
        // Each refusal uses up one count: with 2, two calls fail and the third deletes.
        if (error == EBUSY) --node->failDeletes;
        if (error) {
            mLastErrorCode = error;
            return false;
        }
        mTree.nodes.erase(mPath);
        mTree.nodes[ParentOf(mPath)].date += 1;
        return true;
    }

private:
    Tree& mTree;
    std::string mPath;
};

class FolderItemBaseTest : public ::testing::Test {
protected:
    // Files directly under the root need it as a folder, because CreateFile refuses a parent that
    // is missing or is a file.
    void SetUp() override { mTree.nodes["/"].folder = true; }
    // Folder and File write to the map directly, so setting up a test advances no dates and adds
    // nothing to the list of created files.
    void Folder(const std::string& path) { mTree.nodes[path].folder = true; }
    void File(const std::string& path, const std::string& bytes, uint32_t type = kNoFourCharCode)
    {
        mTree.nodes[path].bytes = bytes;
        mTree.nodes[path].type = type;
    }
    MemoryItem Item(const std::string& path) { return MemoryItem(mTree, path); }
    bool Has(const std::string& path) const { return mTree.nodes.count(path) != 0; }
    // Throws for a missing path, where operator[] would quietly add an empty node.
    const Node& At(const std::string& path) { return mTree.nodes.at(path); }

    Tree mTree;
};

TEST_F(FolderItemBaseTest, CopyingToItselfSucceedsWithoutTouchingTheFile)
{
    File("/a", "abc");
    MemoryItem a = Item("/a");
    EXPECT_TRUE(a.CopyFileTo(&a));
    // Zero reads shows that the two paths were recognized as equal before any data was copied.
    EXPECT_EQ(mTree.reads, 0);
    EXPECT_EQ(At("/a").bytes, "abc");
}

TEST_F(FolderItemBaseTest, CopyingReplacesAFileOrFillsAFolderAndCarriesTheCodes)
{
    // The "end" added to the source shows that the last, partly filled chunk arrives, and in the
    // right place.
    const std::string big(10000, 'x');  // more than two chunks
    File("/a", big + "end", 0x54455854);
    mTree.nodes["/a"].creator = 0x51415A31;
    File("/b", "old contents that are longer");
    Folder("/dir");
    File("/dir/a", "stale");
    File("/empty", "");
    Folder("/other");

    MemoryItem a = Item("/a"), b = Item("/b"), dir = Item("/dir"), empty = Item("/empty"), other = Item("/other");
    EXPECT_TRUE(a.CopyFileTo(&b));
    EXPECT_EQ(At("/b").bytes, big + "end");
    EXPECT_EQ(At("/b").type, 0x54455854u);
    EXPECT_EQ(At("/b").creator, 0x51415A31u);

    EXPECT_TRUE(a.CopyFileTo(&dir)) << "into a folder under the same name, replacing";
    EXPECT_EQ(At("/dir/a").bytes, big + "end");
    EXPECT_EQ(At("/dir/a").type, 0x54455854u);

    // There are no bytes to transfer, yet the target file still has to be created.
    EXPECT_TRUE(empty.CopyFileTo(&other));
    ASSERT_TRUE(Has("/other/empty"));
    EXPECT_EQ(At("/other/empty").bytes, "");

    MemoryItem missing = Item("/missing");
    EXPECT_FALSE(missing.CopyFileTo(&other));
    // The missing source must be noticed before the target is created, or an empty file would be
    // left here.
    EXPECT_FALSE(Has("/other/missing"));
}

TEST_F(FolderItemBaseTest, MovingCopiesThenDeletesTheSource)
{
    File("/a", "abc");
    Folder("/dir");
    MemoryItem a = Item("/a"), dir = Item("/dir");
    EXPECT_TRUE(a.MoveFileTo(&dir));
    EXPECT_FALSE(Has("/a"));
    EXPECT_EQ(At("/dir/a").bytes, "abc");
    MemoryItem gone = Item("/a");
    EXPECT_FALSE(gone.MoveFileTo(&dir)) << "a failed copy deletes nothing";
    EXPECT_TRUE(Has("/dir/a"));
}

TEST_F(FolderItemBaseTest, DeletingAFolderEmptiesItFromTheBottomUp)
{
    Folder("/top");
    File("/top/a", "1");
    Folder("/top/sub");
    File("/top/sub/b", "2");
    Folder("/top/sub/deeper");
    File("/top/sub/deeper/c", "3");
    File("/keep", "");
    MemoryItem top = Item("/top");
    EXPECT_TRUE(top.DeleteFolder());
    for (const char* path : {"/top", "/top/a", "/top/sub", "/top/sub/b", "/top/sub/deeper/c"})
        EXPECT_FALSE(Has(path)) << path;
    EXPECT_TRUE(Has("/keep"));
}

TEST_F(FolderItemBaseTest, ADeletionThatFailsStopsTheWalkAndGivesTheFolderItsError)
{
    Folder("/top");
    File("/top/a", "1");
    Folder("/top/b");
    File("/top/b/stuck", "2");
    // Children are listed in key order, so /top/a is already deleted when /top/b/stuck refuses,
    // and /top/c is not reached.
    mTree.nodes["/top/b/stuck"].failDeletes = 1;
    File("/top/c", "3");
    MemoryItem top = Item("/top");
    EXPECT_FALSE(top.DeleteFolder());
    // The code climbs two levels, from the file through /top/b to /top. Had the walk gone on to
    // delete /top/b itself, ENOTEMPTY would have replaced it.
    EXPECT_EQ(top.mLastErrorCode, EBUSY) << "the file's error, not the folder's own";
    EXPECT_FALSE(Has("/top/a"));
    EXPECT_TRUE(Has("/top/b/stuck"));
    EXPECT_TRUE(Has("/top/c")) << "children after the failure are left";
}

TEST_F(FolderItemBaseTest, TheProbeOfAFolderTakesTheFirstFreeNameAndRestoresTheFolderDate)
{
    Folder("/f");
    File("/f/$$TestFile$$", "");
    File("/f/$$TestFile$$0", "");
    mTree.nodes["/f"].date = 5000;
    MemoryItem f = Item("/f");
    const size_t before = mTree.nodes.size();
    EXPECT_TRUE(f.IsCurrentlyWriteable());
    // The plain name and the one ending in 0 are taken, so the search settles on 1.
    EXPECT_EQ(mTree.created, std::vector<std::string>{"/f/$$TestFile$$1"});
    EXPECT_EQ(mTree.nodes.size(), before) << "the probe file is gone";
    // One creation and one deletion would have left 5002.
    EXPECT_EQ(At("/f").date, 5000) << "creating and deleting it advanced the date";
    // Finding a free name means asking Exists about a missing file, which records ENOENT. That
    // code must not be taken for a deletion that failed and start the retry task.
    EXPECT_FALSE(HasBackgroundTask()) << "the errors of the name search are no failed deletion";

    // A missing item is probed in its parent.
    MemoryItem missing = Item("/f/new");
    EXPECT_TRUE(missing.IsCurrentlyWriteable());
    MemoryItem orphan = Item("/nowhere/new");
    EXPECT_FALSE(orphan.IsCurrentlyWriteable()) << "its parent is no folder";
}

TEST_F(FolderItemBaseTest, TheProbeOfAFileRewritesItsFirstByteAndKeepsItsDate)
{
    File("/a", "hello");
    mTree.nodes["/a"].date = 7000;
    File("/empty", "");
    MemoryItem a = Item("/a"), empty = Item("/empty");
    EXPECT_TRUE(a.IsCurrentlyWriteable());
    // The byte read is written back unchanged. The write moves the date to 7001, so the next check
    // passes only if the probe restores it.
    EXPECT_EQ(At("/a").bytes, "hello");
    EXPECT_EQ(At("/a").date, 7000);
    EXPECT_TRUE(empty.IsCurrentlyWriteable()) << "nothing to read, no error";
}

TEST_F(FolderItemBaseTest, AProbeFileThatCannotBeDeletedIsRetriedUntilItIsGone)
{
    Folder("/f");
    // Refused by the probe itself and by the task's first try.
    mTree.stubbornNames["$$TestFile$$"] = 2;
    MemoryItem f = Item("/f");
    EXPECT_FALSE(HasBackgroundTask());
    // Creating the file is what proves the folder writable; the failed deletion does not change
    // the answer and only leaves the file to the background task.
    EXPECT_TRUE(f.IsCurrentlyWriteable());
    EXPECT_TRUE(Has("/f/$$TestFile$$"));
    EXPECT_TRUE(HasBackgroundTask());

    // The deadline keeps a task that does not finish from hanging the test.
    const uint32_t deadline = QZ::TickCount() + 60 * 20;
    // The retry works on items that refer to mTree, so it should be over before the test ends and
    // the fixture is destroyed.
    while (HasBackgroundTask() && QZ::TickCount() < deadline) {
        TriggerBackgroundTasks();
        // Waits 20 ms (20,000,000 ns) between rounds instead of spinning.
        timespec pause = {0, 20000000};
        nanosleep(&pause, nullptr);
    }
    EXPECT_FALSE(HasBackgroundTask()) << "the task ends once the file is deleted";
    EXPECT_FALSE(Has("/f/$$TestFile$$"));
}

}  // namespace

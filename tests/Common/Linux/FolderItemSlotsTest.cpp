// The folder-item interface as a binary contract: a separately compiled C
// library, which knows only slot numbers, calls Unix folder items through
// their tables and must see what the same operations answer by name.
#include "UnixFolderItemFixture.h"

#include <dlfcn.h>
#include <errno.h>

namespace {

// Filled in by the C library, which has its own declaration of this layout. Order, types and array
// sizes must agree on both sides, as no compiler compares them.
struct SlotReport {
    int32_t exists, isAlias, isDirectory, isVirtual, visible, extensionVisible, readable;
    int32_t permissions, length, childCount, filterIndex, resourceForkLength, openResourceFork;
    uint32_t type;
    double modificationDate;
    char name[256], path[1024], shellPath[1024], parent[1024], clone[1024];
    char firstChild[1024], namedChild[1024], relative[1024];
};

typedef void (*ReleaseText)(stringStorage*);
// dlsym returns untyped addresses, so these signatures must match the library's functions exactly;
// a mismatch would show up only when they are called.
typedef void (*ReportFunction)(FolderItemImp*, const string*, FolderItemImp*, ReleaseText, SlotReport*);
typedef void (*MakeFunction)(FolderItemImp*, const string*, const string*, const string*, double, double*);

class FolderItemSlotsTest : public UnixFolderItemTest {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol here, so a missing one fails the load and not a later
        // call.
        mLibrary = dlopen(FOLDER_SLOTS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mLibrary, nullptr) << dlerror();
        mReport = (ReportFunction)dlsym(mLibrary, "QzReportFolderItem");
        mMake = (MakeFunction)dlsym(mLibrary, "QzMakeAndRemove");
        ASSERT_NE(mReport, nullptr);
        ASSERT_NE(mMake, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed load, and then there is nothing to
        // close.
        if (mLibrary) dlclose(mLibrary);
    }

    // What the library finds through the slots, checked against the
    // operations called by name.
    void Compare(const std::string& relative, const std::string& childName)
    {
        SCOPED_TRACE(relative);
        ItemPtr item = Item(At(relative)), base = Item(At(""));
        // The parentheses zero the whole report, so a field the library left unset shows as 0 or
        // empty text, not as leftover memory.
        SlotReport* report = new SlotReport();
        const string child = S(childName);
        // The library receives strings from the slots and gets this function to release them,
        // since it knows nothing of the string class.
        mReport(item.get(), &child, base.get(), &stringStorage::RemoveReference, report);
        EXPECT_EQ(report->exists, item->Exists());
        EXPECT_EQ(report->isAlias, item->IsAlias());
        EXPECT_EQ(report->isDirectory, item->IsDirectory());
        // Where a number stands in place of a call by name, the answer is the same for each item
        // compared here, whether folder, file, link or missing.
        EXPECT_EQ(report->isVirtual, 0);
        EXPECT_EQ(report->visible, item->GetVisible());
        EXPECT_EQ(report->extensionVisible, 1);
        EXPECT_EQ(report->readable, 1);
        EXPECT_EQ(report->permissions, item->GetPermissions());
        EXPECT_EQ(report->length, item->GetLength());
        EXPECT_EQ(report->childCount, item->GetChildCount());
        EXPECT_EQ(report->filterIndex, -1);
        EXPECT_EQ(report->resourceForkLength, 0);
        EXPECT_EQ(report->openResourceFork, -1);
        EXPECT_EQ(report->type, kNoFourCharCode);
        EXPECT_EQ(report->modificationDate, item->GetModificationDate());
        EXPECT_EQ(report->name, T(item->GetName()));
        EXPECT_EQ(report->path, PathOf(item.get()));
        EXPECT_EQ(report->shellPath, PathOf(item.get()));
        EXPECT_EQ(report->parent, PathOf(ItemPtr(item->GetParent()).get()));
        EXPECT_EQ(report->clone, PathOf(item.get()));
        EXPECT_EQ(report->firstChild, PathOf(ItemPtr(item->GetChildByIndex(0, 0)).get()));
        // For a file or a missing item this child is null, so the library must write the same text
        // for null as PathOf does.
        EXPECT_EQ(report->namedChild, PathOf(ItemPtr(item->GetChildByName(child, 0)).get()));
        EXPECT_EQ(report->relative, T(Unix(item)->GetRelativePath(Unix(base))));
        delete report;
    }

    void* mLibrary = nullptr;
    ReportFunction mReport = nullptr;
    MakeFunction mMake = nullptr;
};

TEST_F(FolderItemSlotsTest, QueriesThroughSlotNumbersAnswerAsByName)
{
    MakeFolder("folder");
    MakeFile("folder/file.txt", "twelve bytes");
    MakeFile(".hidden", "x");
    // The link leads to a file, so the answers that follow links can be compared as well as those
    // about the link itself.
    MakeLink("link", "folder/file.txt");
    Compare("folder", "file.txt");
    Compare("folder/file.txt", "none");
    Compare(".hidden", "none");
    Compare("link", "none");
    Compare("missing", "none");
}

TEST_F(FolderItemSlotsTest, FilesAndFoldersAreMadeAndRemovedThroughSlotNumbers)
{
    MakeFolder("work");
    ItemPtr work = Item(At("work"));
    const string fileName = S("made.txt"), newName = S("renamed.txt"), folderName = S("sub");
    // 120 years of 365 days and 30 leap days make 43830 days, times 86400 seconds. A whole number
    // of seconds, it can be compared exactly when read back.
    const double date = 3786912000.0;  // 2024-01-01 00:00 local time
    // One entry for each step, in the order the library takes them; the size must match what it
    // writes.
    double results[9] = {};
    // Runs the whole life of a file in one call: made, written, renamed, dated and deleted, then a
    // folder made beside it. Each step works on what the one before left, so the first wrong
    // result is the one to look at.
    mMake(work.get(), &fileName, &newName, &folderName, date, results);
    EXPECT_EQ(results[0], 1) << "a stream came back";
    EXPECT_EQ(results[1], 5) << "its length after writing";
    EXPECT_EQ(results[2], 5) << "the file's length";
    EXPECT_EQ(results[3], 1) << "renamed";
    EXPECT_EQ(results[4], date) << "the date read back";
    EXPECT_EQ(results[5], 1) << "deleted";
    EXPECT_EQ(results[6], 0) << "gone";
    EXPECT_EQ(results[7], 1) << "folder made";
    EXPECT_EQ(results[8], 1);
    // The disk is checked apart from the library's own report. The old name matters too, since a
    // rename that left the first file behind would pass the results above.
    EXPECT_FALSE(Present("work/made.txt"));
    EXPECT_FALSE(Present("work/renamed.txt"));
    EXPECT_TRUE(S_ISDIR(ModeOf("work/sub")));
}

}  // namespace

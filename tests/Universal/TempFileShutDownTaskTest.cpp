// Temporary files and folders registered for deletion go when the
// shutdown run ends the program.
#include "Common/files/TempFileShutDownTask.h"

#include "Common/Linux/FolderItemImpUnix.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

TEST(TempFileShutDownTaskTest, DeletesFilesAndEmptiesFoldersAtTheShutdownRun)
{
    ScratchFolder folder;
    const std::string tree = folder / "tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0700), 0);
    ASSERT_TRUE(WriteTestFile(tree + "/file", "1"));
    ASSERT_TRUE(WriteTestFile(tree + "/sub/file", "2"));
    ASSERT_TRUE(WriteTestFile(folder / "lone", "3"));
    // A link inside the tree to a folder outside it: the link goes, the
    // folder it points to and its contents stay.
    const std::string outside = folder / "outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    ASSERT_TRUE(WriteTestFile(outside + "/keep", "4"));
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);

    TempFileShutDownTask* task = new TempFileShutDownTask;
    bool failed = false;
    FolderItemImpUnix treeItem(string(tree.c_str()), &failed);
    FolderItemImpUnix loneItem(string((folder / "lone").c_str()), &failed);
    ASSERT_FALSE(failed);
    task->Add(&treeItem);
    task->Add(&loneItem);
    FolderItemImpUnix missing(string((folder / "missing").c_str()), &failed);
    task->Add(&missing);  // its failure is ignored
    EXPECT_EQ(task->items.count, 3u);
    EXPECT_NE(task->items.items[0], &treeItem) << "a copy is kept";

    runShutdownAll();
    EXPECT_TRUE(Exists(tree)) << "the registered folder stays";
    EXPECT_FALSE(Exists(tree + "/file"));
    EXPECT_FALSE(Exists(tree + "/sub"));
    EXPECT_FALSE(Exists(tree + "/link"));
    EXPECT_FALSE(Exists(folder / "lone"));
    EXPECT_EQ(ReadTestFile(outside + "/keep"), "4");
    EXPECT_TRUE(treeItem.Exists()) << "the caller's item is untouched";
}

}  // namespace

// Temporary files the runtime writes for itself are gone once the program
// has ended, and so is everything inside a registered folder.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

namespace {

// A path counts as present only when lstat succeeds, so a failed call of any kind reads as gone.
// lstat looks at the link itself, so a symbolic link left behind still counts even if its target
// has been deleted.
bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

TEST(TemporaryFiles, AreDeletedWhenTheProgramEnds)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(TEMPFILE_HOST, TEMPFILE_HOST, {folder.path()}, folder.path());
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;

    std::vector<std::string> paths;
    for (const std::string& line : SplitLines(result.out)) {
        if (line.rfind("file ", 0) != 0) continue;
        // Extraction stops at white space, so the path must contain none. A line without a number
        // leaves bytes at 0, which fails the check for 16.
        std::istringstream words(line.substr(5));
        std::string path;
        int bytes = 0;
        words >> path >> bytes;
        EXPECT_EQ(0u, path.rfind("/tmp/", 0)) << line;
        EXPECT_EQ(16, bytes) << "the resource's bytes were written: " << line;
        paths.push_back(path);
    }
    // This has to stop the test, because paths[0] and paths[1] are read next.
    ASSERT_EQ(2u, paths.size()) << result.out;
    EXPECT_NE(paths[0], paths[1]) << "each request makes its own file";
    EXPECT_NE(std::string::npos, result.out.find("missing resource: none\n"));
    EXPECT_NE(std::string::npos, result.out.find("one task 1\n"));

    for (const std::string& path : paths) EXPECT_FALSE(Exists(path)) << path;
    const std::string tree = folder / "tree";
    EXPECT_TRUE(Exists(tree)) << "the registered folder itself stays";
    EXPECT_FALSE(Exists(tree + "/file"));
    EXPECT_FALSE(Exists(tree + "/sub"));
}

}  // namespace

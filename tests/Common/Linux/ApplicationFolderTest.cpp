// The executable's path and the application folder: from the system's name
// of the running executable, and from argv[0] alone (by path, relative to
// the working directory, or through PATH).
#include "UnixFolderItemFixture.h"

#include "Common/files/FolderItemObject.h"
#include "Common/kernel/Application.h"

#include <stdlib.h>

#include "support/Run32.h"

#include <vector>

namespace {

// Checks path lookups in FolderItemImpUnix against folders and files built for the test, and
// against a helper program copied there and run as a separate process. Expected values come from
// /proc/self/exe for the test's own process, and from At() for the scratch files. PATH and the
// working directory belong to the whole process, so two scope objects change them and put them
// back on destruction, which keeps one case from leaking into the next. The later tests start the
// copied program in several ways and compare its printed lines with one fixed list.
std::string RunningExecutable()
{
    std::vector<char> path(4096);
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure, -1, gives an empty string.
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    return n > 0 ? std::string(path.data(), (size_t)n) : std::string();
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : mName(name)
    {
        const char* old = getenv(name);
        mHad = old != nullptr;
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // getenv returned.
        if (old) mOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        // A variable that was not set is removed again, not left behind as an empty one.
        if (mHad)
            setenv(mName, mOld.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* mName;
    bool mHad;
    std::string mOld;
};

// Changes the working directory for the life of the object. getcwd with a null buffer allocates
// the string, which the destructor frees after going back.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : mPrevious(getcwd(nullptr, 0))
    {
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~WorkingFolder()
    {
        if (mPrevious && chdir(mPrevious) != 0) ADD_FAILURE() << "cannot return to " << mPrevious;
        free(mPrevious);
    }

private:
    char* mPrevious;
};

TEST_F(UnixFolderItemTest, TheExecutableIsTheRunningProgram)
{
    const std::string running = RunningExecutable();
    ItemPtr executable(FolderItemImpUnix::GetAppFolderItem());
    EXPECT_EQ(PathOf(executable.get()), running);
    // Cutting one past the last slash keeps the slash: "/a/b/tool" gives "/a/b/".
    EXPECT_EQ(T(FolderItemImpUnix::GetAppFolderPath()), running.substr(0, running.rfind('/') + 1));

    RuntimeObject* file = AppFolderItemGetter(nullptr, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PathOf(FolderItemGetImp(file)), running) << "App.ExecutableFile";
    RuntimeUnlockObject(file);
}

TEST_F(UnixFolderItemTest, Argv0AloneIsFollowedFromTheWorkingFolderOrThroughPath)
{
    MakeFolder("bin");
    MakeFolder("other");
    MakeFolder("work");
    MakeFile("bin/tool", "", true);
    MakeFile("bin/plain", "");
    MakeFile("other/tool", "", true);
    MakeFile("work/tool", "", true);
    // From here relative argv0 values and relative PATH entries start at "work". Its own "tool"
    // shows whether a bare name is wrongly taken from the working folder.
    WorkingFolder inside(At("work"));
    // The expected path is absolute with "." and ".." resolved: from "work", "./../bin/./tool"
    // becomes bin/tool. An empty expectation means nothing was found, as for "../bin/plain/x",
    // where a plain file stands in the place of a folder.
    const struct {
        std::string argv0, path, expected;
    } cases[] = {
        {"/some/absolute/name", "", "/some/absolute/name"},
        {"../bin/tool", "", At("bin/tool")},
        {"./../bin/./tool", "", At("bin/tool")},
        {"../missing/tool", "", ""},
        {"../bin/plain/x", "", ""},
        // A bare name is found through PATH, never in the working folder.
        {"tool", At("other") + ":" + At("bin"), At("other/tool")},
        {"tool", At("bin") + ":" + At("other"), At("bin/tool")},
        {"tool", At("nothing") + "::" + At("bin"), At("work/tool")},  // an empty entry names "."
        {"tool", "../bin", At("bin/tool")},
        {"plain", At("bin"), ""},  // not executable
        {"tool", "", ""},
        {"tool", "/nowhere", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        ScopedVariable path("PATH", c.path);
        EXPECT_EQ(T(FolderItemImpUnix::ExecutablePathFromArgument(c.argv0.c_str())), c.expected)
            << c.argv0 << " with PATH " << c.path;
    }
    EXPECT_EQ(T(FolderItemImpUnix::ExecutablePathFromArgument(nullptr)), "");
}

TEST_F(UnixFolderItemTest, TheApplicationFolderIsTheSameHoweverTheProgramWasStarted)
{
    MakeFolder("bin");
    ASSERT_TRUE(CopyTestFile(FOLDER_HOST, At("bin/folderhost"), true));
    const std::vector<std::string> expected = {
        "executable: " + At("bin/folderhost"),
        "folder: " + At("bin/"),
        "relative: " + At("bin/data.txt"),
        "argv0: " + At("bin/folderhost"),
    };
    // getenv may return null, from which a std::string must not be built.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    ScopedVariable path("PATH", At("bin") + ":" + oldPath);
    const struct {
        const char* how;
        std::string argv0, folder;
    } starts[] = {
        {"by absolute path", At("bin/folderhost"), "/"},
        {"by relative path", "bin/folderhost", Root()},
        {"through PATH", "folderhost", "/"},
    };
    // Three starts with two argument lists make six runs, and all must print the same four lines.
    for (const auto& start : starts) {
        for (const char* order : {"", "relative-first"}) {
            const ProgramResult run = RunProgram(At("bin/folderhost"), start.argv0,
                                                 *order ? std::vector<std::string>{order} : std::vector<std::string>{},
                                                 start.folder);
            ASSERT_TRUE(run.exited) << start.how << run.err;
            EXPECT_EQ(run.status, 0) << start.how << run.err;
            EXPECT_EQ(SplitLines(run.out), expected) << start.how << " " << order;
        }
    }
}

// Under the emulator, a program started by a relative path can learn its
// own name from the system only while it is still in the folder it was
// started in: the paths are worked out as the program starts, before
// anything can change the working directory.
TEST_F(UnixFolderItemTest, UnderTheEmulatorARelativeStartStillFindsTheApplicationFolderAfterAChangeOfDirectory)
{
    MakeFolder("bin");
    ASSERT_TRUE(CopyTestFile(FOLDER_HOST, At("bin/folderhost"), true));
    std::vector<std::string> words = EmulatorPrefix();
    words.push_back("bin/folderhost");
    words.push_back("chdir-first");
    // The command runs from Root(), which is what makes the relative "bin/folderhost" lead to the
    // copy.
    const ProgramResult run = RunCommand(words[0], words, Root());
    ASSERT_TRUE(run.exited) << run.err;
    // 127 is the customary status for a command that could not be found, so a machine without the
    // emulator skips the test.
    if (run.status == 127) GTEST_SKIP() << "no " << words[0] << " here";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{"executable: " + At("bin/folderhost"),
                                                             "folder: " + At("bin/"),
                                                             "relative: " + At("bin/data.txt")}));
}

}  // namespace

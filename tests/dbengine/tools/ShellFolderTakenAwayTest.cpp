// The engine shell, run by a user whom permissions stop, while its database
// folder stops taking changes between two statements: made read-only, or
// moved away. The COMMIT that cannot write its journal reports the failure
// and changes no file; its transaction is gone, as a rollback leaves it; once
// the folder takes changes again, the transaction made again commits, its
// rows there once. A folder moved away is reported lost by every statement
// after that, never taken for an empty database.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

const char kSuccess[] = "! 00000 Success";
const char kCommitFailed[] = "! 72000 Unable to write the commit of the database.";

// Every file of a folder with its length and a hash of its bytes.
std::map<std::string, std::string> Files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const struct dirent* entry = readdir(listing)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string bytes = ReadTestFile(folder + "/" + entry->d_name);
            uint32_t hash = 2166136261u;
            for (unsigned char c : bytes)
                hash = (hash ^ c) * 16777619u;
            files[entry->d_name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
        }
        closedir(listing);
    }
    return files;
}

class ShellFolderTakenAway : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shell's user must reach its folder, which is the user's own.
        const uid_t user = UserWhomPermissionsStop();
        ASSERT_EQ(0, chmod(mScratch.path().c_str(), 0755));
        ASSERT_EQ(0, mkdir(mFolder.c_str(), 0700));
        if (user != (uid_t)-1) {
            const struct passwd* entry = getpwuid(user);
            ASSERT_EQ(0, chown(mFolder.c_str(), user, entry ? entry->pw_gid : (gid_t)user));
        }
        mShell.reset(new ProgramSession(DBSHELL, "dbshell", {mFolder}, mScratch.path(), user));
        ASSERT_TRUE(mShell->Started());
        ASSERT_EQ(std::vector<std::string>(3, kSuccess),
                  Say("CREATE TABLE t (a integer);\nINSERT INTO t VALUES (1);\nCOMMIT;\n", 3));
        // A change waits in the open transaction.
        ASSERT_EQ(std::vector<std::string>{kSuccess}, Say("INSERT INTO t VALUES (2);\n", 1));
    }
    void TearDown() override
    {
        chmod(mFolder.c_str(), 0700);
        if (mShell)
            mShell->Finish();
    }

    // Sends the statements to the shell; the `count` lines it answers with.
    std::vector<std::string> Say(const std::string& sql, size_t count)
    {
        EXPECT_TRUE(mShell->Send(sql));
        const bool answered = mShell->WaitForLines(mLines + count);
        EXPECT_TRUE(answered) << "the shell answered " << mShell->Out();
        std::vector<std::string> lines = SplitLines(mShell->Out());
        if (lines.size() < mLines)
            return {};
        lines.erase(lines.begin(), lines.begin() + (long)mLines);
        mLines += lines.size();
        return lines;
    }

    // The rows of t a new run of the shell finds in the folder.
    std::string RowsFoundAfterwards(const std::string& folder)
    {
        const std::string input = mScratch / "rows.sql";
        EXPECT_TRUE(WriteTestFile(input, "SELECT a FROM t ORDER BY a;\n"));
        const ProgramResult run = RunProgram(DBSHELL, "dbshell", {folder}, mScratch.path(), input);
        std::string rows;
        for (const std::string& line : SplitLines(run.out))
            rows += line + ";";
        return rows;
    }

    ScratchFolder mScratch;
    const std::string mFolder = mScratch / "db";
    std::unique_ptr<ProgramSession> mShell;
    size_t mLines = 0;
};

TEST_F(ShellFolderTakenAway, AFolderMadeReadOnlyFailsTheCommitChangingNothingAndTakesItAgainOnceWritable)
{
    const std::map<std::string, std::string> before = Files(mFolder);
    ASSERT_EQ(0, chmod(mFolder.c_str(), 0555));
    EXPECT_EQ((std::vector<std::string>{kSuccess, kCommitFailed}), Say("INSERT INTO t VALUES (3);\nCOMMIT;\n", 2));
    EXPECT_EQ(before, Files(mFolder)) << "no file of the database changed";
    // The failed commit left no transaction: as a rollback would.
    EXPECT_EQ((std::vector<std::string>{"a", "1", kSuccess}), Say("SELECT a FROM t ORDER BY a;\n", 3));

    ASSERT_EQ(0, chmod(mFolder.c_str(), 0700));
    EXPECT_EQ((std::vector<std::string>{kSuccess, kSuccess, kSuccess, "a", "1", "2", "3", kSuccess}),
              Say("INSERT INTO t VALUES (2);\nINSERT INTO t VALUES (3);\nCOMMIT;\nSELECT a FROM t ORDER BY a;\n", 8));
    const ProgramResult end = mShell->Finish();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(1, end.status) << "one statement failed";
    EXPECT_EQ("a;1;2;3;! 00000 Success;", RowsFoundAfterwards(mFolder));
    EXPECT_EQ(0u, Files(mFolder).count("_journal"));
}

TEST_F(ShellFolderTakenAway, AFolderMovedAwayIsReportedLostAndKeepsItsLastCommit)
{
    const std::string moved = mScratch / "moved";
    ASSERT_EQ(0, rename(mFolder.c_str(), moved.c_str()));
    const std::map<std::string, std::string> before = Files(moved);
    const std::vector<std::string> committing = Say("INSERT INTO t VALUES (3);\nCOMMIT;\n", 2);
    ASSERT_EQ(2u, committing.size());
    EXPECT_EQ(kSuccess, committing[0]);
    const std::string lost = "! 72000 The database folder " + mFolder + " was moved or deleted";
    EXPECT_EQ(0u, committing[1].find(lost)) << committing[1];
    EXPECT_EQ(before, Files(moved)) << "no file of the database changed";
    for (const char* sql : {"SELECT a FROM t;\n", "INSERT INTO t VALUES (4);\n", "COMMIT;\n", "ROLLBACK;\n"}) {
        const std::vector<std::string> answer = Say(sql, 1);
        ASSERT_EQ(1u, answer.size()) << sql;
        EXPECT_EQ(0u, answer[0].find(lost)) << sql << answer[0];
    }
    mShell->Finish();
    EXPECT_EQ(before, Files(moved));
    EXPECT_EQ("a;1;! 00000 Success;", RowsFoundAfterwards(moved));
}

// The COMMIT that finds the folder gone fails, and, as every failed commit,
// ends the transaction: the shell has nothing left to call discarded at
// the end.
TEST_F(ShellFolderTakenAway, ACommitThatFindsTheFolderGoneLeavesNothingPending)
{
    const std::string moved = mScratch / "moved";
    ASSERT_EQ(0, rename(mFolder.c_str(), moved.c_str()));
    const std::vector<std::string> committing = Say("COMMIT;\n", 1);
    ASSERT_EQ(1u, committing.size());
    EXPECT_EQ(0u, committing[0].find("! 72000 The database folder " + mFolder + " was moved or deleted"))
        << committing[0];
    const ProgramResult end = mShell->Finish();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(1, end.status);
    EXPECT_EQ("", end.err);
    EXPECT_EQ("a;1;! 00000 Success;", RowsFoundAfterwards(moved));
}

}  // namespace

// The engine shell on a database its user may only read, a folder or a
// volume file, or a folder it may write holding a table file it may not
// (the table would open for nothing, its file opening for writing): it is
// refused at opening with the reason that it cannot be written, naming what
// may not be (a database there could take no commit, nor undo one cut
// short), and nothing of it changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

TEST(ShellReadOnlyDatabase, IsRefusedAtOpeningAsNotWritableAndLeftAsItWas)
{
    const struct {
        const char* what;
        bool folder;
        const char* unwritable;  // in the database folder; "" for the database itself
        mode_t readOnly, writable;
    } places[] = {
        {"a folder", true, "", 0555, 0700},
        {"a volume file", false, "", 0444, 0600},
        {"a table file", true, "t.dat", 0444, 0666},
        // An index is written by a commit of its table's rows too.
        {"an index file", true, "t.ia.idx", 0444, 0666},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        ScratchFolder scratch;
        // The shell's user must reach the database.
        ASSERT_EQ(0, chmod(scratch.path().c_str(), 0755));
        const std::string db = scratch / "db";
        const std::string input = scratch / "make.sql";
        ASSERT_TRUE(WriteTestFile(input, "CREATE TABLE t (a integer);\nCREATE INDEX ia ON t (a);\nINSERT INTO t VALUES (1);\nCOMMIT;\n"));
        std::vector<std::string> arguments = {db};
        if (place.folder)
            arguments.insert(arguments.begin(), "--new-folder");
        ASSERT_EQ(0, RunProgram(DBSHELL, "dbshell", arguments, scratch.path(), input).status);
        const std::string target = *place.unwritable ? db + "/" + place.unwritable : db;
        if (*place.unwritable) {
            // The folder and its other files written by all.
            ASSERT_EQ(0, chmod(db.c_str(), 0777));
            for (const char* name : {"_schema.dat", "_schema.map", "t.dat", "t.map", "t.ia.idx"})
                ASSERT_EQ(0, chmod((db + "/" + name).c_str(), 0666)) << name;
        }
        // Readable by all, written by none but root, whom nothing stops: the
        // shell runs as another user then.
        ASSERT_EQ(0, chmod(target.c_str(), place.readOnly));
        const std::string before = place.folder && !*place.unwritable ? std::string() : ReadTestFile(target);

        ProgramSession shell(DBSHELL, "dbshell", {db}, scratch.path(), UserWhomPermissionsStop());
        ASSERT_TRUE(shell.Started());
        shell.Send("SELECT a FROM t;\nINSERT INTO t VALUES (2);\nCOMMIT;\n");
        const ProgramResult result = shell.Finish();
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(2, result.status);
        EXPECT_EQ("", result.out) << "no statement ran";
        EXPECT_EQ("dbshell: Unable to write the database " + target + ": Permission denied.\n", result.err);
        if (!before.empty()) {
            EXPECT_EQ(before, ReadTestFile(target));
        }

        // Writable again, it is the database it was.
        ASSERT_EQ(0, chmod(target.c_str(), place.writable));
        const std::string query = scratch / "query.sql";
        ASSERT_TRUE(WriteTestFile(query, "SELECT a FROM t;\n"));
        const ProgramResult again = RunProgram(DBSHELL, "dbshell", {db}, scratch.path(), query);
        EXPECT_EQ(0, again.status) << again.err;
        EXPECT_EQ("a\n1\n! 00000 Success\n", again.out);
    }
}

}  // namespace

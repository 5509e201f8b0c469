// The engine shell as a person runs it: a program reading SQL from standard
// input or a file, on a database folder or volume file it creates or opens.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbengine/DatabasePlaces.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStorageSeam.h"
#include "support/ProgramRun.h"

namespace {

class EngineShell : public ::testing::TestWithParam<DatabasePlace> {
protected:
    // Runs the shell on the database "db" of the scratch folder with the
    // given SQL on its standard input.
    ProgramResult Run(const std::string& sql)
    {
        const std::string input = mScratch / "input.sql";
        EXPECT_TRUE(WriteTestFile(input, sql));
        std::vector<std::string> arguments;
        if (!GetParam().inVolume)
            arguments.push_back("--new-folder");
        arguments.push_back(mScratch / "db");
        return RunProgram(DBSHELL, "dbshell", arguments, mScratch.path(), input);
    }
    ScratchFolder mScratch;
};

const char kSuccess[] = "! 00000 Success";

TEST_P(EngineShell, PrintsRowsAndStatusesAndKeepsWhatIsCommitted)
{
    ProgramResult first = Run(
        "-- a table of two rows\n"
        "CREATE TABLE t (a integer,\n"
        "                b varchar);\n"
        "INSERT INTO t VALUES (1, 'x');\n"
        "INSERT INTO t VALUES (2, 'y');\n"
        "SELECT a, b, a * 10 AS c FROM t ORDER BY a DESC;\n"
        "SELECT a FROM t WHERE a > 5;\n"
        "INSERT INTO nosuch VALUES (1);\n"
        "SELECT a, nosuch FROM t;\n"
        "COMMIT;\n");
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_EQ(1, first.status) << "statements failed";
    // A SELECT that is refused prints no rows, of the other columns either.
    const std::vector<std::string> expected = {
        kSuccess, kSuccess, kSuccess,
        "a | b | c", "2 | y | 20", "1 | x | 10", kSuccess,
        "a", "! 02000 No records found.",
        "! 42S02 Error: Table nosuch not found.",
        "! 42S22 Error: Column nosuch not found.",
        kSuccess};
    EXPECT_EQ(expected, SplitLines(first.out));

    // Uncommitted changes of a run are gone in the next one.
    ProgramResult second = Run("INSERT INTO t VALUES (3, 'z');\nSELECT COUNT(*) AS n FROM t;\n");
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(0, second.status) << second.err;
    EXPECT_EQ((std::vector<std::string>{kSuccess, "n", "3", kSuccess}), SplitLines(second.out));
    const std::string notice = "dbshell: changes not committed are discarded\n";
    ASSERT_GE(second.err.size(), notice.size()) << second.err;
    EXPECT_EQ(notice, second.err.substr(second.err.size() - notice.size())) << "a whole line at the end";

    // An empty statement (a second ";", a line of ";") is nothing.
    ProgramResult third = Run("SELECT COUNT(*) AS n FROM t;;\n;\n  ; -- none\nSELECT b FROM t WHERE a = 2;\n");
    EXPECT_EQ(0, third.status) << third.err;
    EXPECT_EQ((std::vector<std::string>{"n", "2", kSuccess, "b", "y", kSuccess}), SplitLines(third.out));
}

TEST_P(EngineShell, ReportsTextAfterTheLastStatementAndSyntaxErrors)
{
    ProgramResult result = Run("SELEKT 1;\nSELECT 1 AS one;\nSELECT\n  2\n");
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(1, result.status);
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_EQ(4u, lines.size()) << result.out;
    EXPECT_EQ(0u, lines[0].find("! 07000 ")) << lines[0];
    EXPECT_EQ((std::vector<std::string>{"one", "1", kSuccess}), std::vector<std::string>(lines.begin() + 1, lines.end()));
    EXPECT_NE(std::string::npos, result.err.find("line 3")) << result.err;
}

// Every statement of the input runs and reports its own status, also
// several on one line and one after a statement that failed; a ";" inside a
// quoted text (a literal over two lines, an escaped quote under SET ESCAPE)
// ends nothing.
TEST_P(EngineShell, RunsEveryStatementOnALineEachWithItsStatus)
{
    ProgramResult result = Run(
        "CREATE TABLE a (n integer, s varchar); INSERT INTO a VALUES (5, 'x;y'); INSERT INTO a VALUES (6, 'it''s;');\n"
        "SELECT 1 AS one; garbage here; INSERT INTO a VALUES (7, 'two\n"
        "lines;'); SET ESCAPE \\; INSERT INTO a VALUES (8, 'e\\';s');\n"
        "SELECT n, s FROM a ORDER BY n; COMMIT;\n");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(1, result.status) << "one statement failed";
    const std::vector<std::string> lines = SplitLines(result.out);
    const std::vector<std::string> expected = {
        kSuccess, kSuccess, kSuccess, "one", "1", kSuccess, "! 07000 SQL Error: keyword expected", kSuccess,
        kSuccess, kSuccess, "n | s", "5 | x;y", "6 | it's;", "7 | two", "lines;", "8 | e';s", kSuccess, kSuccess};
    EXPECT_EQ(expected, lines) << result.out;
    EXPECT_EQ("", result.err);
}

// A statement is read to its end and does what it says or is refused: every
// row of a VALUES list is stored, words after a statement refuse it, and a
// COMMIT or ROLLBACK with anything after it neither commits nor rolls back.
// "--" comments out the rest of its line, so a COMMIT on the line after a
// note runs.
TEST_P(EngineShell, RunsWholeStatementsOrRefusesThem)
{
    ProgramResult first = Run(
        "CREATE TABLE t (a integer, b integer);\n"
        "INSERT INTO t (a, b) VALUES (7, 7), (8, 8);\n"
        "INSERT INTO t (a, b) VALUES (9, 9) WHERE 1 = 0;\n"
        "INSERT INTO t (a, b) VALUES (10, 10) extra tokens here;\n"
        "INSERT INTO t (a) VALUES (1); -- note\n"
        "COMMIT;\n"
        "INSERT INTO t (a, b) VALUES (11, 11);\n"
        "COMMIT please not;\n"
        "ROLLBACK TO s;\n"
        "SELECT a FROM t ORDER BY a;\n");
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_EQ(1, first.status) << "statements failed";
    const std::string keyword = "! 07000 SQL Error: keyword expected";
    EXPECT_EQ((std::vector<std::string>{kSuccess, kSuccess, keyword, keyword, kSuccess, kSuccess, kSuccess, keyword,
                                        keyword, "a", "1", "7", "8", "11", kSuccess}),
              SplitLines(first.out));
    EXPECT_EQ("dbshell: changes not committed are discarded\n", first.err) << "row 11 was pending";

    ProgramResult second = Run("SELECT a, b FROM t ORDER BY a;\n");
    EXPECT_EQ(0, second.status) << second.err;
    EXPECT_EQ((std::vector<std::string>{"a | b", "1 | 0", "7 | 7", "8 | 8", kSuccess}), SplitLines(second.out));
}

// A Double shows as many digits as tell it from every other Double.
TEST_P(EngineShell, ShowsDoublesThatDifferAsDifferent)
{
    ProgramResult result = Run(
        "CREATE TABLE d (x double);\n"
        "INSERT INTO d VALUES (1234567.8), (1234567.9), (0.1), (1.5), (2147483648), (1e-7 / 3);\n"
        "SELECT x FROM d;\n");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ((std::vector<std::string>{kSuccess, kSuccess, "x", "1.2345678e+6", "1.2345679e+6", "0.1", "1.5",
                                        "2.147483648e+9", "3.3333333333333334e-08", kSuccess}),
              SplitLines(result.out));
}

// A date, time or timestamp shows as its text, stored or computed alike; a
// date left unset shows nothing.
TEST_P(EngineShell, ShowsDatesAndTimesAsTheirText)
{
    ProgramResult result = Run(
        "CREATE TABLE d (d date, t time, s timestamp, x integer);\n"
        "INSERT INTO d VALUES (DATE '2020-01-02', TIME '03:04:05', TIMESTAMP '2020-01-02 03:04:05', 1);\n"
        "INSERT INTO d (x) VALUES (2);\n"
        "SELECT d, t, s FROM d ORDER BY x;\n"
        "SELECT DATE '1999-12-31' AS d, CHAR_LENGTH(CURRENT_DATE) AS n;\n");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ((std::vector<std::string>{kSuccess, kSuccess, kSuccess, "d | t | s",
                                        "2020-01-02 | 03:04:05 | 2020-01-02 03:04:05", " |  | ", kSuccess, "d | n",
                                        "1999-12-31 | 10", kSuccess}),
              SplitLines(result.out));
}

// A database the shell makes is made whole: a run that changes nothing
// leaves nothing to discard, and says nothing about it.
TEST_P(EngineShell, MakesADatabaseWithNothingLeftToCommit)
{
    for (int run = 0; run < 2; ++run) {
        ProgramResult result = Run("SELECT 1 AS one;\n");
        ASSERT_TRUE(result.exited) << result.err;
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ((std::vector<std::string>{"one", "1", kSuccess}), SplitLines(result.out));
        EXPECT_EQ("", result.err) << (run == 0 ? "made" : "opened");
    }
}

// A NUL byte inside a statement: the statement is refused whole, not cut
// there and run as what comes before the NUL.
TEST_P(EngineShell, RefusesAStatementHoldingANulByte)
{
    ProgramResult made = Run("CREATE TABLE t (a integer);\nINSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);\nCOMMIT;\n");
    ASSERT_EQ(0, made.status) << made.err;
    ProgramResult result = Run(std::string("DELETE FROM t\0 WHERE a = 1;\nSELECT COUNT(*) AS n FROM t;\n", 57));
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(1, result.status);
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_EQ(4u, lines.size()) << result.out;
    EXPECT_EQ(0u, lines[0].find("! 07000 ")) << lines[0];
    EXPECT_EQ((std::vector<std::string>{"n", "2", kSuccess}), std::vector<std::string>(lines.begin() + 1, lines.end()));
}

// The schema's rows are the engine's own: a statement that would change
// them by hand is refused, and the next run reads every column with its
// type.
TEST_P(EngineShell, RefusesChangesToTheSchemaTableByHand)
{
    ProgramResult made = Run("CREATE TABLE t (a integer, b varchar);\nINSERT INTO t VALUES (1, 'x');\nCOMMIT;\n");
    ASSERT_EQ(0, made.status) << made.err;
    ProgramResult changed = Run(
        "UPDATE _schema SET TypeCode = 99;\n"
        "INSERT INTO _schema VALUES (1, 2, 3, 4, 5, 6, 7);\n"
        "DELETE FROM _schema WHERE TableName = 't';\n"
        "COMMIT;\n");
    ASSERT_TRUE(changed.exited);
    EXPECT_EQ(1, changed.status);
    EXPECT_EQ((std::vector<std::string>{"! 07000 Error: Can't update the schema table.",
                                        "! 07000 Error: Can't insert into the schema table.",
                                        "! 07000 Error: Can't delete from the schema table.", kSuccess}),
              SplitLines(changed.out));
    ProgramResult read = Run("SELECT a + 1 AS n, b FROM t;\n");
    EXPECT_EQ(0, read.status) << read.err;
    EXPECT_EQ((std::vector<std::string>{"n | b", "2 | x", kSuccess}), SplitLines(read.out));
}

INSTANTIATE_TEST_SUITE_P(Places, EngineShell, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return std::string(info.param.name); });

TEST(EngineShellPlaces, RefusesAFileThatHoldsNoDatabaseAndLeavesIt)
{
    ScratchFolder scratch;
    const std::string notes = scratch / "notes.txt";
    ASSERT_TRUE(WriteTestFile(notes, "not a database\n"));
    ProgramResult result = RunProgram(DBSHELL, "dbshell", {notes}, scratch.path(), notes);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(2, result.status);
    EXPECT_NE(std::string::npos, result.err.find("notes.txt")) << result.err;
    EXPECT_EQ("not a database\n", ReadTestFile(notes));
    EXPECT_EQ("", ReadTestFile(scratch / "notes.txt old"));
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, ".."))
                names.push_back(entry->d_name);
        }
        closedir(folder);
    }
    return names;
}

// The journal of a new database's first commit as it last stood, its
// commit point reached: what is left of that commit where it was cut short
// then and the database's own files did not reach the disk.
std::string JournalOfAFirstCommit()
{
    static std::string sFolder, sJournal;
    ScratchFolder scratch;
    sFolder = scratch / "db";
    sJournal.clear();
    gTovikStorageSeam = [] {
        const std::string journal = ReadTestFile(sFolder + "/_journal");
        if (!journal.empty())
            sJournal = journal;
    };
    {
        std::unique_ptr<TovikFileAccess> access = OpenDatabasePlace(kDatabasePlaces[0], sFolder);
        TovikDatabase made(access.release());
    }
    gTovikStorageSeam = nullptr;
    return sJournal;
}

// A folder that holds other files and no database is not made one: the
// shell refuses it, whether named or the current folder ("."), and writes
// nothing there. A folder that bears the journal's name is no journal: a
// folder holding only that holds no database either (no commit cut short
// to undo). An empty folder is made a database.
TEST(EngineShellPlaces, RefusesAFolderOfOtherFilesAndLeavesIt)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "papers";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    ASSERT_TRUE(WriteTestFile(folder + "/notes.txt", "not a database\n"));
    const std::string journalFolder = scratch / "journalfolder";
    ASSERT_EQ(0, mkdir(journalFolder.c_str(), 0700));
    ASSERT_EQ(0, mkdir((journalFolder + "/_journal").c_str(), 0700));
    const std::string input = scratch / "input.sql";
    ASSERT_TRUE(WriteTestFile(input, "CREATE TABLE t (a integer);\nCOMMIT;\n"));
    const struct {
        std::vector<std::string> arguments;
        std::string directory;
        std::string shown;
        std::string folder;
        std::string entry;
    } runs[] = {
        {{folder}, scratch.path(), folder, folder, "notes.txt"},
        {{"."}, folder, ".", folder, "notes.txt"},
        {{"--new-folder", folder}, scratch.path(), folder, folder, "notes.txt"},
        {{journalFolder}, scratch.path(), journalFolder, journalFolder, "_journal"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments.back() + " from " + run.directory);
        ProgramResult result = RunProgram(DBSHELL, "dbshell", run.arguments, run.directory, input);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(2, result.status);
        EXPECT_EQ("", result.out);
        EXPECT_EQ("dbshell: " + run.shown +
                      " is a folder that holds other files and no database; name an empty folder, or a new one "
                      "with --new-folder\n",
                  result.err);
        EXPECT_EQ(std::vector<std::string>{run.entry}, FolderEntries(run.folder));
    }

    const std::string empty = scratch / "empty";
    ASSERT_EQ(0, mkdir(empty.c_str(), 0700));
    ProgramResult made = RunProgram(DBSHELL, "dbshell", {"."}, empty, input);
    EXPECT_EQ(0, made.status) << made.err;
    ProgramResult again = RunProgram(DBSHELL, "dbshell", {empty}, scratch.path(), input);
    EXPECT_EQ(1, again.status) << "the table exists";
    EXPECT_EQ((std::vector<std::string>{"! 42S01 Error: Table t already exists.", kSuccess}), SplitLines(again.out));

    // A folder holding only the journal of a first commit cut short holds a
    // database: the shell opens it, which finishes that commit.
    const std::string journal = JournalOfAFirstCommit();
    ASSERT_FALSE(journal.empty());
    const std::string cut = scratch / "cut";
    ASSERT_EQ(0, mkdir(cut.c_str(), 0700));
    ASSERT_TRUE(WriteTestFile(cut + "/_journal", journal));
    ProgramResult recovered = RunProgram(DBSHELL, "dbshell", {cut}, scratch.path(), input);
    EXPECT_EQ(0, recovered.status) << recovered.err;
    EXPECT_EQ((std::vector<std::string>{kSuccess, kSuccess}), SplitLines(recovered.out));
    const std::vector<std::string> files = FolderEntries(cut);
    EXPECT_EQ(0, std::count(files.begin(), files.end(), "_journal")) << "the commit was finished";
    EXPECT_EQ(1, std::count(files.begin(), files.end(), "_schema.dat"));
}

// A new volume file that cannot be made is reported as such, with the
// reason.
TEST(EngineShellPlaces, SaysWhyANewVolumeFileCannotBeMade)
{
    ScratchFolder scratch;
    const std::string closed = scratch / "closed";
    ASSERT_EQ(0, mkdir(closed.c_str(), 0755));
    ASSERT_EQ(0, chmod(scratch.path().c_str(), 0755));
    ASSERT_EQ(0, chmod(closed.c_str(), 0555));
    ProgramSession shell(DBSHELL, "dbshell", {closed + "/new.qzd"}, scratch.path(), UserWhomPermissionsStop());
    ASSERT_TRUE(shell.Started());
    const ProgramResult result = shell.Finish();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(2, result.status);
    EXPECT_EQ("dbshell: cannot create the volume file " + closed + "/new.qzd: Permission denied\n", result.err);
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(closed));
}

struct CommandLineCase {
    std::vector<std::string> arguments;
    int status;
    bool usageOnStandardOutput;  // else on standard error
};

// Help is asked for and answered on standard output; an option the shell
// does not know is refused before anything is opened, so a mistyped option
// never becomes a database file of that name.
TEST(EngineShellCommandLine, AnswersHelpAndRefusesUnknownOptionsCreatingNothing)
{
    const CommandLineCase cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"db", "--help"}, 0, true},
        {{"--hlep"}, 2, false},
        {{"-x", "db"}, 2, false},
        {{"db", "--nosuch"}, 2, false},
        {{"--new-folder", "-"}, 2, false},
        {{}, 2, false},
        {{"db", "a.sql", "b.sql"}, 2, false},
    };
    for (const CommandLineCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += " " + argument;
        SCOPED_TRACE("dbshell" + shown);
        ScratchFolder scratch;
        ProgramResult result = RunProgram(DBSHELL, "dbshell", c.arguments, scratch.path());
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(c.status, result.status) << result.err;
        const std::string& usage = c.usageOnStandardOutput ? result.out : result.err;
        EXPECT_NE(std::string::npos, usage.find("usage: dbshell")) << usage;
        EXPECT_NE(std::string::npos, usage.find("--new-folder")) << usage;
        if (c.usageOnStandardOutput)
            EXPECT_EQ("", result.err);
        else
            EXPECT_EQ("", result.out);
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(scratch.path()));
    }
}

// "--" ends the options: a database whose name begins with '-' can still
// be made and used.
TEST(EngineShellCommandLine, TakesANameAfterTheEndOfOptions)
{
    ScratchFolder scratch;
    const std::string input = scratch / "input.sql";
    ASSERT_TRUE(WriteTestFile(input, "CREATE TABLE t (a integer);\nCOMMIT;\n"));
    ProgramResult result = RunProgram(DBSHELL, "dbshell", {"--", "-db"}, scratch.path(), input);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{kSuccess, kSuccess}), SplitLines(result.out));
    EXPECT_NE("", ReadTestFile(scratch / "-db"));
}

}  // namespace

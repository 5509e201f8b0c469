// The database plug-in as applications get it: libQZTovikDB carried as a
// 'QZPl' resource by an application (images/tovikdb_image.c) that apphost
// runs twice over the same databases, a volume file and a folder made
// through ZEFADatabase and one the data source "tovikdb" makes from the
// application's 'DBAS' resource. Also what the library exports.
#include "support/DynamicSymbols.h"
#include "support/ProgramRun.h"
#include "tools/imagebuilder/ImageBuilder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

std::string LittleEndian32(uint32_t v)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += (char)((v >> (8 * i)) & 0xFF);
    return bytes;
}

std::string BigEndian32(uint32_t v)
{
    std::string bytes;
    for (int i = 3; i >= 0; --i) bytes += (char)((v >> (8 * i)) & 0xFF);
    return bytes;
}

// A SaveInfo text naming `name` relative to the base folder only.
std::string RelativeSaveInfo(const std::string& name)
{
    std::string info = std::string("\x00\xF1\xD1\x73\x01\x01", 6);
    info += std::string("\x02\x00", 2) + BigEndian32((uint32_t)name.size()) + name;
    info += std::string("\x03\x00", 2) + BigEndian32(1) + std::string("\x01", 1);
    info += std::string("\x04\x00", 2) + BigEndian32(1) + std::string("\x00", 1);
    info += std::string("\x00\x00", 2) + BigEndian32(0);
    return info;
}

// Builds the application into the folder.
std::string BuildApplication(const ScratchFolder& folder)
{
    const std::string library = "libQZTovikDB.so";
    const std::string plugin = std::string(1, (char)library.size()) + library + ReadTestFile(TOVIKDB_PLUGIN);
    const std::string saveInfo = RelativeSaveInfo("sample.qzd");
    const std::string connection = BigEndian32((uint32_t)saveInfo.size()) + saveInfo;
    const std::string database = LittleEndian32(7) + "tovikdb" + LittleEndian32((uint32_t)connection.size()) + connection;
    EXPECT_TRUE(WriteTestFile(folder / "plugin", plugin));
    EXPECT_TRUE(WriteTestFile(folder / "database", database));

    std::vector<std::string> arguments;
    std::stringstream objects(TOVIKDB_IMAGE_OBJECTS);
    for (std::string object; std::getline(objects, object, ';');) arguments.push_back(object);
    const std::string application = folder / "app";
    arguments.insert(arguments.end(), {"--lib", "libc.so.6:printf,getenv,strcmp", "--resource",
                                       "QZPl:128:" + (folder / "plugin"), "--resource",
                                       "DBAS:128:" + (folder / "database"), "--append-to", APPHOST, "-o", application});
    std::string error;
    EXPECT_TRUE(RunImageBuilder(arguments, error)) << error;
    chmod(application.c_str(), 0755);
    return application;
}

ProgramResult RunApplication(const ScratchFolder& folder, const std::string& application, const char* run)
{
    setenv("QZ_TOVIK_RUN", run, 1);
    ProgramResult result = RunProgram(application, application, {}, folder.path());
    unsetenv("QZ_TOVIK_RUN");
    return result;
}

const char kFirstRun[] = R"(volume: connect 0, create 1, connect 1
last row IDs: people 3, nosuch 0
rows: 3, fields 9, types 3 5 3 7 8 9 10 12 14
row 1
  _rowid: text '1' integer 1 double 1 boolean 1 vartype 2
  name: text 'Ann' integer 0 double 0 boolean 0 vartype 8
  age: text '31' integer 31 double 31 boolean 1 vartype 2
  score: text '2.5' integer 2 double 2.5 boolean 1 vartype 5
  born: text '1850-06-01' integer 0 double 0 boolean 0 vartype 7 date 1850-06-01 00:00:00
  at: text '09:05:00' integer 0 double 0 boolean 0 vartype 7 date 0001-01-01 09:05:00
  stamp: text '2040-02-29 13:14:15' integer 0 double 0 boolean 0 vartype 7 date 2040-02-29 13:14:15
  ok: text 'true' integer 1 double 1 boolean 1 vartype 11
  photo: text 'A' integer 0 double 0 boolean 0 vartype 8
row 2
  _rowid: text '2' integer 2 double 2 boolean 1 vartype 2
  name: text 'Bob' integer 0 double 0 boolean 0 vartype 8
  age: text '42' integer 42 double 42 boolean 1 vartype 2
  score: text '-1.25' integer -1 double -1.25 boolean 1 vartype 5
  born: text '2004-03-07' integer 0 double 0 boolean 0 vartype 7 date 2004-03-07 00:00:00
  at: text '23:59:59' integer 0 double 0 boolean 0 vartype 7 date 0001-01-01 23:59:59
  stamp: text '1999-12-31 00:00:01' integer 0 double 0 boolean 0 vartype 7 date 1999-12-31 00:00:01
  ok: text 'false' integer 0 double 0 boolean 0 vartype 11
  photo: text 'B' integer 0 double 0 boolean 0 vartype 8
error 0, code 0, message Success [00000]
row 3
  _rowid: text '3' integer 3 double 3 boolean 1 vartype 2
  name: text 'Cy' integer 0 double 0 boolean 0 vartype 8
  age: text '7' integer 7 double 7 boolean 1 vartype 2
  score: text '0' integer 0 double 0 boolean 0 vartype 5
  born: text '0000-00-00' integer 0 double 0 boolean 0 vartype 8
  at: text '00:00:00' integer 0 double 0 boolean 0 vartype 7 date 0001-01-01 00:00:00
  stamp: text '0000-00-00 00:00:00' integer 0 double 0 boolean 0 vartype 8
  ok: text 'false' integer 0 double 0 boolean 0 vartype 11
  photo: text '' integer 0 double 0 boolean 0 vartype 8
error 0, code 0, message Success [00000]
error 0, code 0, message Success [00000]
kept: [Ann | 32] [Bob O'Neil | 42]
tables: [people]
fields: [name | 5 | false | 1 | 0] [age | 3 | false | 1 | 0] [score | 7 | false | 1 | 0] [born | 8 | false | 1 | 0] [at | 9 | false | 1 | 0] [stamp | 10 | false | 1 | 0] [ok | 12 | false | 1 | 0] [photo | 14 | false | 1 | 0]
indexes: [byage]
indexes of nosuch: nil
error 1, code 7, message SQL Error: keyword expected [07000]
missing table: nil
error 1, code 42, message Error: Table nosuch not found. [42S02]
closed: connect 1
folder: connect 0, create 1
notes: [kept]
data source: opened
data source while open: nil
movies: [5]
actors: [8]
cast: [8]
ending
)";

const char kSecondRun[] = R"(volume: connect 1
kept: [Ann | 32] [Bob O'Neil | 42]
folder: connect 1
notes: [kept]
data source: opened
movies: [5]
actors: [8]
ending
)";

const char kSQLRun[] = R"(sqldb: create 1
error 1, code 22, message Couldn't evaluate value for age [22000]
error 1, code 22, message Couldn't evaluate value for age [22000]
people: [Ann | 31 | 2.5 | 1970-01-01] [Bob | 0 | 0.25 | 1985-01-09] [NULL | 7 | 1.5 | 2010-07-04] [Cy | 8 | 0 | 0000-00-00]
age = NULL: [Bob]
over none: [ |  | 0 | 0]
groups: [A | 2] [Ä | 2] [Ѐ | 1] [Ѓ | 1] [Њ | 1] [Ў | 1]
distinct: [Њ] [Ѐ] [Ў] [Ѓ] [Ä] [a]
far:
  d: text '40000-01-01' integer 40000 double 40000 boolean 0 vartype 8
  t: text '32768-12-31 23:59:59' integer 32768 double 32768 boolean 0 vartype 8
earlier: connect 1
joined: [1 | 2020-01-02 | 10] [2 | 2021-03-04 | 20]
error 0, code 0, message Success [00000]
error 0, code 0, message Success [00000]
order: [3 | 3 | 2022-05-06 | new] [1 | 1 | 1999-12-31 | edited]
date: [1 | 10]
tables: [order]
ending
)";

TEST(TovikPluginImage, AnApplicationKeepsWhatItCommittedAcrossRuns)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    ASSERT_EQ(0, mkdir((folder / "folderdb").c_str(), 0700));
    const std::string application = BuildApplication(folder);

    const ProgramResult first = RunApplication(folder, application, "first");
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_EQ(0, first.status) << first.err;
    EXPECT_EQ(kFirstRun, first.out) << first.err;
    // The folder holds the schema's files; the volume files exist.
    struct stat info;
    EXPECT_EQ(0, stat((folder / "folderdb/_schema.dat").c_str(), &info));
    EXPECT_EQ(0, stat((folder / "folderdb/_schema.map").c_str(), &info));
    EXPECT_EQ(0, stat((folder / "people.qzd").c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(0, stat((folder / "sample.qzd").c_str(), &info));

    const ProgramResult second = RunApplication(folder, application, "second");
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(0, second.status) << second.err;
    EXPECT_EQ(kSecondRun, second.out) << second.err;
}

// What applications send the plug-in's SQL, through SQLExecute, SQLSelect
// and a RecordSet: rows holding a bare NULL are stored (and a value that
// cannot be computed is refused), texts group by their characters, and the
// tables an earlier build named order and date (a folder it made) are
// reached by every statement.
TEST(TovikPluginImage, AnApplicationsSQLKeepsWorking)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    ASSERT_EQ(0, mkdir((folder / "sqldb").c_str(), 0700));
    std::filesystem::copy(std::string(QZ_FORMATS_DIR) + "/reserved-names", folder / "earlier");
    const std::string application = BuildApplication(folder);
    const ProgramResult run = RunApplication(folder, application, "sql");
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(kSQLRun, run.out) << run.err;
}

// Besides its two entries the plug-in exports only the core library it
// carries, which apphost exports too, so the plug-in binds to apphost's; it
// links against no runtime service, every one is found by name.
TEST(TovikPluginLibrary, ExportsItsEntriesAndTheCoreLibraryOnly)
{
    const std::set<std::string> exported = DynamicSymbols(TOVIKDB_PLUGIN, "--defined-only");
    const std::set<std::string> apphost = DynamicSymbols(APPHOST, "--defined-only");
    ASSERT_GT(exported.size(), 2u) << "nm lists the library's symbols";
    std::set<std::string> own;
    for (const std::string& name : exported)
        if (!apphost.count(name)) own.insert(name);
    EXPECT_EQ((std::set<std::string>{"PluginEntry", "ZEFAPluginMain"}), own);
    for (const std::string& name : DynamicSymbols(TOVIKDB_PLUGIN, "--undefined-only")) {
        for (const char* prefix : {"ZEFA", "ZIRUza", "Runtime", "Plugin", "Register"})
            EXPECT_NE(0u, name.rfind(prefix, 0)) << name << " is linked, not resolved";
    }
}

// The plug-in carries the core library, but what its engine reports
// through the failed-assertion alert shows apphost's dialog: when apphost
// loads it, its calls of the alert and its reads of the runtime's hooks bind
// to apphost's definitions. (Its own copies would find no hooks set, and
// would only write to standard error, as the engine's tools do.)
TEST(TovikPluginImage, TheEnginesAlertsAndHooksBindToApphosts)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string application = BuildApplication(folder);
    // Every reference bound at loading, each binding written to
    // bindings.<process>.
    setenv("LD_BIND_NOW", "1", 1);
    setenv("LD_DEBUG", "bindings", 1);
    setenv("LD_DEBUG_OUTPUT", (folder / "bindings").c_str(), 1);
    const ProgramResult run = RunApplication(folder, application, "first");
    unsetenv("LD_BIND_NOW");
    unsetenv("LD_DEBUG");
    unsetenv("LD_DEBUG_OUTPUT");
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(0, run.status) << run.err;

    std::string bindings;
    if (DIR* listing = opendir(folder.path().c_str())) {
        while (dirent* entry = readdir(listing))
            if (std::string(entry->d_name).rfind("bindings.", 0) == 0) bindings += ReadTestFile(folder / entry->d_name);
        closedir(listing);
    }
    // "binding file <object> [0] to <object> [0]: normal symbol `<name>'": the
    // plug-in (written to a temporary file while it is loaded) binds each to
    // apphost, like apphost itself, and to nothing else.
    const std::string apphost = " to " + application + " [0]: ";
    for (const char* symbol : {"_Z19DisplayRuntimeErrorsPKclS0_S0_", "gRuntimeHooks"}) {
        int fromElsewhere = 0;
        for (const std::string& line : SplitLines(bindings)) {
            if (line.find(std::string("`") + symbol + "'") == std::string::npos) continue;
            EXPECT_NE(std::string::npos, line.find(apphost)) << line;
            if (line.find("binding file " + application + " ") == std::string::npos) ++fromElsewhere;
        }
        EXPECT_GT(fromElsewhere, 0) << "the plug-in does not bind " << symbol;
    }
}

}  // namespace

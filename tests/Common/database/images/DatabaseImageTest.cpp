// An application run by the runtime executable that carries a database
// engine plug-in (images/fakedb_plugin.c, compiled on its own) and a 'DBAS'
// resource, and works with the engine's databases from compiled code
// (images/database_image.c). The image is built at test time from its
// objects, the plug-in and the resources.
#include "PluginApplication.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <string>

namespace {

// Shifts the value instead of copying its memory, so the low byte comes first whatever the host's
// byte order: 6 gives the bytes 6, 0, 0, 0. The zero bytes stay in the result, as std::string does
// not end at them.
std::string LittleEndian32(uint32_t v)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += (char)((v >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(DatabaseImage, ASubclassOfAPluginsDatabaseSelectsEditsAndReadsErrors)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    // The resource is two strings, each after its length in four bytes. The lengths are written by
    // hand and must follow the names: 6 for fakedb, 9 for people.db, 4 + 6 + 4 + 9 = 23 bytes in
    // all.
    const std::string database = LittleEndian32(6) + "fakedb" + LittleEndian32(9) + "people.db";
    ASSERT_TRUE(WriteTestFile(folder / "database", database));
    const std::string application = BuildPluginApplication(folder, DATABASE_IMAGE_OBJECTS, "printf", "libqzfakedb.so",
                                                           FAKEDB_PLUGIN, {"DBAS:128:" + (folder / "database")});

    const ProgramResult result = RunProgram(application, application, {}, folder.path());
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    // The columns tell the conversions apart: 2.5 gives the integer 2, and 0.5 gives 0 yet is true
    // as a boolean, so the boolean does not come from the integer. The text t1 is true and x is
    // false; a time alone gets the date 0001-01-01. O'Brien has its quote doubled in the UPDATE
    // and single when read back.
    const char* kExpected = R"(engine: registered, host marks 0x1c00 and 0
engine: data source opens people.db
resource database: yes
engine: connected subclass, handle is stored
connect: 1
engine: select [select * from people;] on subclass
rows: 2, fields 10, BOF 0, EOF 0
column types: 3 5 7 8 9 10 12 2 6 14
row 1
  id: text '1' integer 1 double 1 boolean 1 vartype 2
  name: text 'Ann' integer 0 double 0 boolean 0 vartype 8
  score: text '2.5' integer 2 double 2.5 boolean 1 vartype 5
  born: text '1850-06-01' integer 0 double 0 boolean 0 vartype 7 date 1850-06-01 00:00:00
  at: text '09:05:00' integer 0 double 0 boolean 0 vartype 7 date 0001-01-01 09:05:00
  stamp: text '2040-02-29 13:14:15' integer 0 double 0 boolean 0 vartype 7 date 2040-02-29 13:14:15
  ok: text 'true' integer 1 double 1 boolean 1 vartype 11
  small: text '-3' integer -3 double -3 boolean 1 vartype 2
  ratio: text '0.5' integer 0 double 0.5 boolean 1 vartype 5
  blob: text 't1' integer 0 double 0 boolean 1 vartype 8
engine: edit row 1
engine: execute [UPDATE [people] SET [name] = 'O''Brien' WHERE id = 1]
after update: O'Brien
row 2
  id: text '2' integer 2 double 2 boolean 1 vartype 2
  name: text 'Bob O'Neil' integer 0 double 0 boolean 0 vartype 8
  score: text '3' integer 3 double 3 boolean 1 vartype 5
  born: text '2004-03-07' integer 0 double 0 boolean 0 vartype 7 date 2004-03-07 00:00:00
  at: text '23:59:59' integer 0 double 0 boolean 0 vartype 7 date 0001-01-01 23:59:59
  stamp: text '1999-12-31 00:00:01' integer 0 double 0 boolean 0 vartype 7 date 1999-12-31 00:00:01
  ok: text 'false' integer 0 double 0 boolean 0 vartype 11
  small: text '7' integer 7 double 7 boolean 1 vartype 2
  ratio: text '1.25' integer 1 double 1.25 boolean 1 vartype 5
  blob: text 'x' integer 0 double 0 boolean 0 vartype 8
engine: delete row 2
EOF 1
engine: execute [bad statement]
error 1, code 1234, message syntax error near bad
ending
engine: cursor closed
engine: close subclass
engine: close people.db
)";
    // The engine's lines and the application's share one output and are compared whole, so their
    // order counts too: the cursor closes before the subclass, and that before people.db.
    EXPECT_EQ(kExpected, result.out) << result.err;
}

}  // namespace

// A database cut short, as a copy that stopped or a full disk leaves it: a
// volume file truncated at every 512-byte boundary, and each file of a
// database folder truncated at every 512-byte boundary or missing. Opened
// as the engine shell opens it, each gives the rows it held (table t of
// three rows with an index) or reports damage (72000, or an opening refused
// saying what is damaged or missing), never an empty table or a new
// database; a run that only reads changes no byte; an INSERT with its
// COMMIT, and the reopening after it, keep to the same. A cut volume was
// once taken for an empty one and made into a new database by a run that
// only read it, or kept its schema and lost the rows of t, so that an
// INSERT began again at row 1.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/DatabasePlaces.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "Universal/VirtualVolumes/VolumeFixtures.h"
#include "dbengine/ShellStatements.h"
#include "dbengine/ValueMaking.h"
#include "dbengine/storage/TovikCoreFolderItem.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/UnixFolderItemImpVirtual.h"
#include "support/ProgramRun.h"

namespace {

const char kRows[] = "a | b\n1 | x\n2 | y\n3 | z\n! 00000 Success\n";
const char kWithTheNewRow[] = "a | b\n1 | x\n2 | y\n3 | z\n4 | w\n! 00000 Success\n";

// The files of the place by name ("" for a volume file).
std::map<std::string, std::string> Snapshot(const DatabasePlace& place, const std::string& path)
{
    std::map<std::string, std::string> files;
    if (place.inVolume) {
        files[""] = ReadTestFile(path);
        return files;
    }
    if (DIR* folder = opendir(path.c_str())) {
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.') files[entry->d_name] = ReadTestFile(path + "/" + entry->d_name);
        closedir(folder);
    }
    return files;
}

void Restore(const DatabasePlace& place, const std::string& path, const std::map<std::string, std::string>& files)
{
    RemoveTestPath(path);
    if (!place.inVolume) mkdir(path.c_str(), 0700);
    for (const auto& file : files)
        ASSERT_TRUE(WriteTestFile(file.first.empty() ? path : path + "/" + file.first, file.second));
}

bool IsDamage(const std::string& printed)
{
    return printed.compare(0, 7, "! 72000") == 0;
}

// An opening refused for damage names what is damaged or missing; an empty
// file holds nothing that says it was a database.
bool NamesDamage(const std::string& error, bool empty)
{
    return error.find("damaged") != std::string::npos || error.find("is missing") != std::string::npos ||
           (empty && error.find("is neither a database folder nor a volume file") != std::string::npos);
}

class CutDatabase : public ::testing::TestWithParam<DatabasePlace> {};

TEST_P(CutDatabase, GivesItsRowsOrReportsDamageNeverAnEmptyTableOrANewDatabase)
{
    const DatabasePlace& place = GetParam();
    ScratchFolder scratch;
    const std::string path = scratch / "db";
    ASSERT_TRUE(MakeShellDatabase(path, !place.inVolume,
                                  {"CREATE TABLE t (a integer, b varchar)", "CREATE INDEX ti ON t (a)",
                                   "INSERT INTO t VALUES (1, 'x')", "INSERT INTO t VALUES (2, 'y')",
                                   "INSERT INTO t VALUES (3, 'z')", "COMMIT"}));
    const std::map<std::string, std::string> whole = Snapshot(place, path);

    // Each cut: the file, and its length (-1: the file is missing).
    std::vector<std::pair<std::string, long>> cuts;
    for (const auto& file : whole) {
        for (size_t at = 0; at < file.second.size(); at += 512) cuts.push_back({file.first, (long)at});
        if (!file.first.empty()) cuts.push_back({file.first, -1});
    }
    int refused = 0, damaged = 0, wholeRows = 0;
    for (const auto& cut : cuts) {
        SCOPED_TRACE((cut.first.empty() ? std::string("the volume") : cut.first) +
                     (cut.second < 0 ? " missing" : " cut at " + std::to_string(cut.second)));
        std::map<std::string, std::string> files = whole;
        if (cut.second < 0)
            files.erase(cut.first);
        else
            files[cut.first].resize((size_t)cut.second);
        Restore(place, path, files);
        const bool emptied = cut.first.empty() && cut.second == 0;

        // A run that only reads. A map is all the engine writes then, and
        // only a folder's map that is cut or missing: it is rebuilt from
        // the records and written again.
        std::string error;
        std::unique_ptr<TovikDatabase> database = OpenShellDatabase(path, false, &error);
        if (!database) {
            EXPECT_TRUE(NamesDamage(error, emptied)) << error;
            ++refused;
        } else {
            const std::string rows = ShellPrinted(*database, "SELECT a, b FROM t ORDER BY a");
            EXPECT_TRUE(rows == kRows || IsDamage(rows)) << rows;
            (rows == kRows ? wholeRows : damaged)++;
        }
        database.reset();
        const bool rebuildsAMap = cut.first.size() > 4 && cut.first.compare(cut.first.size() - 4, 4, ".map") == 0;
        if (!rebuildsAMap) {
            EXPECT_TRUE(files == Snapshot(place, path)) << "reading changed the database";
        }

        // A row added and committed, then read after reopening.
        bool added = false;
        database = OpenShellDatabase(path, false, &error);
        if (database) {
            const std::string insert = ShellPrinted(*database, "INSERT INTO t VALUES (4, 'w')");
            const std::string commit = ShellPrinted(*database, "COMMIT");
            EXPECT_TRUE(insert == "! 00000 Success\n" || IsDamage(insert)) << insert;
            EXPECT_TRUE(commit == "! 00000 Success\n" || IsDamage(commit)) << commit;
            added = insert == "! 00000 Success\n" && commit == "! 00000 Success\n";
        } else {
            EXPECT_TRUE(NamesDamage(error, emptied)) << error;
        }
        database.reset();
        database = OpenShellDatabase(path, false, &error);
        if (database) {
            const std::string rows = ShellPrinted(*database, "SELECT a, b FROM t ORDER BY a");
            EXPECT_TRUE(rows == (added ? kWithTheNewRow : kRows) || IsDamage(rows)) << rows;
        } else {
            EXPECT_TRUE(NamesDamage(error, emptied)) << error;
        }
    }
    EXPECT_GT(refused + damaged, 0);
    if (!place.inVolume) {
        EXPECT_GT(wholeRows, 0) << "a cut index or map is rebuilt";
    }
}

// The data source opens a volume file itself and hands its root to the
// container: a cut volume is damage there too, found before anything is
// read or made, and stays as it was.
TEST(CutDataSourceVolume, IsDamageWhereverItIsCutAndStaysAsItWas)
{
    ScratchFolder scratch;
    const std::string path = scratch / "db";
    ASSERT_TRUE(MakeShellDatabase(path, false,
                                  {"CREATE TABLE t (a integer, b varchar)", "INSERT INTO t VALUES (1, 'x')",
                                   "INSERT INTO t VALUES (2, 'y')", "INSERT INTO t VALUES (3, 'z')", "COMMIT"}));
    const std::string whole = ReadTestFile(path);
    std::vector<size_t> cuts;
    for (size_t cut = 512; cut < whole.size(); cut += 512) cuts.push_back(cut);
    cuts.push_back(whole.size());
    int damaged = 0;
    for (const size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::string bytes = whole.substr(0, cut);
        const std::string before = bytes;
        VHFSVolume* volume = new VHFSVolume(new MemoryVolumeFile(bytes), true);
        if (!volume->IsValid()) {
            delete volume;
            ++damaged;
            continue;
        }
        bool taken = false;
        {
            TovikCoreFolderItem root(new UnixFolderItemImpVirtual(volume, volume->GetRoot()));
            // The container takes the volume over with its root, when it
            // finds the root.
            TovikFileAccess* access = new TovikFileAccess(&root, false);
            taken = access->GetVolume() == volume;
            TovikDatabase database(access);
            if (database.IsValid()) {
                database.Schema()->LoadAllTables(database.tables);
                EXPECT_EQ(kRows, ShellPrinted(database, "SELECT a, b FROM t ORDER BY a"));
            } else {
                // A volume without its root gives the container no folder,
                // nothing to open; any other is damage, and says so.
                const TovikStatus& status = database.OpenStatus();
                if (taken || status.State() != kTEStateSuccess) {
                    EXPECT_TRUE(NamesDamage(Str(status.Description()), false)) << Str(status.Description());
                }
                ++damaged;
            }
        }
        if (!taken) delete volume;
        EXPECT_TRUE(before == bytes) << "reading changed the volume";
    }
    EXPECT_GT(damaged, 0);
}

INSTANTIATE_TEST_SUITE_P(Places, CutDatabase, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

}  // namespace

// Databases written by the engine as it was before its commits wrote only
// what changed open, read and take changes here; and what this engine then
// writes is byte for byte what was checked to open in the earlier one
// (tests/dbengine/formats/README).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/tools/EngineShell.h"
#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

const std::string kFormats = QZ_FORMATS_DIR;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file of the folder, by name.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

// What the shell prints for the script run on the database folder.
std::string RunScript(const std::string& folder, const std::string& script)
{
    std::string error;
    std::unique_ptr<TovikDatabase> database = OpenShellDatabase(folder, false, &error);
    if (!database)
        return "cannot open: " + error;
    std::ifstream in(kFormats + "/" + script);
    std::ostringstream out, err;
    RunShellInput(*database, in, out, err);
    return out.str();
}

TEST(FileFormats, EarlierFilesOpenAndWhatIsWrittenIntoThemOpensInTheEarlierEngine)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "db";
    fs::copy(kFormats + "/earlier", folder);
    const std::map<std::string, std::string> earlier = Files(folder);
    ASSERT_EQ(9u, earlier.size());

    EXPECT_EQ(ReadFile(kFormats + "/earlier.out"), RunScript(folder, "check.sql"));
    EXPECT_EQ(earlier, Files(folder)) << "reading changes no file";

    std::string succeeded;
    for (int statement = 0; statement < 9; ++statement)
        succeeded += "! 00000 Success\n";
    EXPECT_EQ(succeeded, RunScript(folder, "more.sql"));
    const std::map<std::string, std::string> now = Files(kFormats + "/now");
    const std::map<std::string, std::string> written = Files(folder);
    ASSERT_EQ(now.size(), written.size());
    for (const auto& file : now) {
        auto found = written.find(file.first);
        ASSERT_NE(written.end(), found) << file.first;
        EXPECT_TRUE(file.second == found->second) << file.first << " differs from what the earlier engine read";
    }

    EXPECT_EQ(ReadFile(kFormats + "/now.out"), RunScript(folder, "check.sql"));
}

}  // namespace

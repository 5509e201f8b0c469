// The engine's programs load no GUI library: the core library reaches GTK
// only through the runtime's hooks, so the shell, the plug-in on its own and
// the engine's test programs (this one among them) start without GTK, X and
// the fifty-odd libraries they bring.
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

std::string ThisProgram()
{
    std::vector<char> path(PATH_MAX);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), (size_t)length) : std::string();
}

class LoadedLibraries : public ::testing::TestWithParam<const char*> {};

TEST_P(LoadedLibraries, HoldNoGuiLibrary)
{
    const std::string program = *GetParam() ? GetParam() : ThisProgram();
    ASSERT_FALSE(program.empty());
    // The dynamic loader lists every library the program or library loads,
    // as ldd shows them.
    ScratchFolder folder;
    const ProgramResult listed = RunProgram("/lib/ld-linux.so.2", "ld.so", {"--list", program}, folder.path());
    ASSERT_TRUE(listed.exited && listed.status == 0) << listed.out << listed.err;
    ASSERT_NE(std::string::npos, listed.out.find("libc.so.6")) << listed.out;
    for (const std::string& line : SplitLines(listed.out))
        for (const char* gui : {"gtk", "gdk", "glib", "gobject", "gio-", "pango", "cairo", "X11", "xcb"})
            EXPECT_EQ(std::string::npos, line.find(gui)) << program << " loads " << line;
}

const char* const kPrograms[] = {DBSHELL, TOVIKDB_PLUGIN, ""};  // "": this test program

std::string ProgramName(const ::testing::TestParamInfo<const char*>& info)
{
    const char* const names[] = {"Shell", "PlugIn", "TestProgram"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(EnginePrograms, LoadedLibraries, ::testing::ValuesIn(kPrograms), ProgramName);

}  // namespace

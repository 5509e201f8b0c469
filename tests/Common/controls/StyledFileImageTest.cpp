// Text files at and past the bounds of what an edit field takes, opened as
// an application opens the document it is given: OpenStyledEditField into
// a styled multi-line field of a window, which is then drawn on the window
// and into a picture. A file at every bound at once opens whole within the
// stated memory; a file one step past any single bound leaves the field as
// it was. While GTK measures the lines of the file at every bound in the
// background, the main loop keeps answering, and a quit asked meanwhile
// ends the loop soon.
#include "Common/controls/FileTextBounds.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// What the peak of a process that opens and draws a file at the bounds
// stays under (docs/gui.md).
const long kMostPeakKilobytes = 300 * 1024;
// Guards against the loop being held for a whole file's layout, far above
// what a loaded machine under an emulator needs; the gaps themselves are
// measured by editfield_bench (docs/benchmarks.md), and the size of each
// step of the layout by EditFieldDeathTest.
const long kLongestGapMilliseconds = 30 * 1000;
const long kQuitMilliseconds = 30 * 1000;

// Text of `length` bytes made of words and spaces, no line end in it.
std::string Words(size_t length, size_t& next)
{
    static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta"};
    std::string text;
    text.reserve(length + 8);
    while (text.size() < length) {
        text += kWords[next++ % 7];
        text += ' ';
    }
    text.resize(length);
    return text;
}

// The file at every bound at once: kMostFileTextBytes bytes in
// kMostFileTextLines lines (each ending in a line feed), the first of them
// kMostFileLineBytes long, the others about 31 bytes.
std::string AtEveryBound()
{
    size_t next = 0;
    std::string file = Words(kMostFileLineBytes, next) + "\n";
    const size_t others = kMostFileTextLines - 1;
    const size_t rest = kMostFileTextBytes - file.size();
    const size_t shortLine = rest / others, longer = rest % others;
    file.reserve(kMostFileTextBytes);
    for (size_t i = 0; i < others; ++i) file += Words(shortLine - 1 + (i < longer ? 1 : 0), next) + "\n";
    return file;
}

// True once the program has ended (a zombie waiting to be reaped).
bool Ended(int pid)
{
    char path[64], state = 0;
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* stat = fopen(path, "r");
    if (!stat) return true;
    const bool read = fscanf(stat, "%*d (%*[^)]) %c", &state) == 1;
    fclose(stat);
    return !read || state == 'Z';
}

// The number the program printed after `label`; -1 when it printed none.
long NumberAfter(const std::string& out, const std::string& label)
{
    const size_t at = out.find(label);
    return at == std::string::npos ? -1 : atol(out.c_str() + at + label.size());
}

TEST(StyledFileImage, FilesAtTheBoundsOpenWithinTheirMemoryAndFilesPastThemAreRefused)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    std::string file = AtEveryBound();
    ASSERT_EQ(file.size(), (size_t)kMostFileTextBytes);
    const FileTextShape shape = MeasureFileText(file.data(), file.size());
    ASSERT_EQ(shape.lines, (size_t)kMostFileTextLines);
    ASSERT_EQ(shape.longestLine, (size_t)kMostFileLineBytes);
    const size_t secondLine = kMostFileLineBytes + 1;
    ASSERT_TRUE(WriteTestFile(folder / "at every bound.txt", file));
    // Each differs from the file at the bounds in one measure only.
    ASSERT_TRUE(WriteTestFile(folder / "one byte more.txt",
                              file.substr(0, secondLine) + "x" + file.substr(secondLine)));
    std::string split = file;
    split[secondLine + 5] = '\n';
    ASSERT_TRUE(WriteTestFile(folder / "one line more.txt", split));
    // A byte moves from the second line to the end of the first.
    ASSERT_TRUE(WriteTestFile(folder / "one line longer.txt",
                              file.substr(0, kMostFileLineBytes) + "x\n" + file.substr(secondLine + 1)));
    file.clear();
    file.shrink_to_fit();

    const std::vector<std::string> names = {"at every bound.txt", "one byte more.txt", "one line more.txt",
                                            "one line longer.txt"};
    // Side by side, each in a process of its own: the peak is the process's.
    std::vector<StartedProgram> started;
    for (const std::string& name : names)
        started.push_back(StartProgram(STYLED_FILE_IMAGE, STYLED_FILE_IMAGE, {folder / name}, folder.path()));
    // The file at every bound once more, the program quitting while GTK
    // measures its lines.
    ScratchFolder quitting;
    ASSERT_TRUE(WriteTestFile(quitting / "quit early", ""));
    started.push_back(StartProgram(STYLED_FILE_IMAGE, STYLED_FILE_IMAGE, {folder / names[0]}, quitting.path()));
    // A deadline against a hang only: the machine may be loaded, and the
    // programs run under an emulator.
    const bool ended = WaitUntil(
        [&] {
            for (const StartedProgram& p : started)
                if (!Ended(p.pid)) return false;
            return true;
        },
        1800);
    if (!ended)
        for (const StartedProgram& p : started) kill(p.pid, SIGKILL);
    std::vector<ProgramResult> results;
    for (const StartedProgram& p : started) results.push_back(FinishProgram(p));
    EXPECT_TRUE(ended) << "still running after half an hour";
    for (size_t i = 0; i < names.size(); ++i) {
        const ProgramResult& result = results[i];
        EXPECT_TRUE(result.exited) << names[i] << ": " << result.err;
        EXPECT_EQ(result.status, 0) << names[i] << ": " << result.err;
        EXPECT_NE(result.out.find("drawn into a picture\n"), std::string::npos) << names[i] << ": " << result.out;
        if (i == 0) {
            EXPECT_NE(result.out.find("text: 33554432 bytes, 1048577 lines\n"), std::string::npos) << result.out;
            const long gap = NumberAfter(result.out, "longest gap: ");
            RecordProperty("longest_gap_ms", std::to_string(gap));
            EXPECT_GE(gap, 0) << result.out;
            EXPECT_LT(gap, kLongestGapMilliseconds) << result.out;
            const long peak = NumberAfter(result.out, "peak: ");
            RecordProperty("peak_kB", std::to_string(peak));
#ifndef QZ_SANITIZE
            // (The sanitizer build keeps what is freed a while, and its
            // allocations carry red zones.)
            EXPECT_GT(peak, 0) << result.out;
            EXPECT_LT(peak, kMostPeakKilobytes) << result.out;
#endif
        } else {
            EXPECT_NE(result.out.find("text: as before\n"), std::string::npos) << names[i] << ": " << result.out;
        }
    }
    const ProgramResult& quit = results.back();
    EXPECT_TRUE(quit.exited && quit.status == 0) << quit.err;
    const long quitAfter = NumberAfter(quit.out, "loop ended ");
    RecordProperty("loop_ended_after_quit_ms", std::to_string(quitAfter));
    EXPECT_GE(quitAfter, 0) << quit.out;
    EXPECT_LT(quitAfter, kQuitMilliseconds) << quit.out;
}

}  // namespace

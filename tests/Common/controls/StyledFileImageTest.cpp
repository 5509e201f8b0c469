// Text files at and past the bounds of what an edit field takes, opened as
// an application opens the document it is given: OpenStyledEditField into
// a styled multi-line field of a window, which is then drawn on the window
// and into a picture. A file at every bound at once opens whole within the
// stated memory, in a field that wraps its lines and, at its own bound on
// a line, in one as large as the screen that does not; a file one step
// past any single bound leaves the field as it was. While GTK measures the
// lines of a file it shows, in the first seconds after the open (when the
// lines on screen are measured and drawn and the scroll bars come), the
// main loop keeps answering, and a quit asked meanwhile ends the loop soon.
#include "Common/controls/FileTextBounds.h"
#include "support/ProgramRun.h"
#include "support/WordText.h"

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
// The most work the main loop may do between two ticks of a 50 ms timer,
// in the processor time of its thread, so that other programs on a busy
// machine do not count: the half second the loop answers within, as
// programs run here (the sanitizer build runs them about three times
// slower). A screenful of lines too long for the field took seconds. How
// long the gaps are on the clock is measured by styledfile_bench
// (docs/benchmarks.md); the size of each step of the measuring by
// EditFieldDeathTest.
#ifdef QZ_SANITIZE
const long kMostProcessorGapMilliseconds = 1500;
#else
const long kMostProcessorGapMilliseconds = 500;
#endif
const long kQuitMilliseconds = 30 * 1000;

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
std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

long NumberAfter(const std::string& out, const std::string& label)
{
    const size_t at = out.find(label);
    return at == std::string::npos ? -1 : atol(out.c_str() + at + label.size());
}

TEST(StyledFileImage, FilesAtTheBoundsOpenWithinTheirMemoryAndFilesPastThemAreRefused)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The fields: one that wraps, 400 x 300; one that does not, as large as
    // the screen, whose every row shows a line laid out whole.
    ScratchFolder wrapping, notWrapping;
    ASSERT_TRUE(WriteTestFile(notWrapping / "no wrap", ""));
    ASSERT_TRUE(WriteTestFile(notWrapping / "large", ""));
    std::string atEveryBound = AtEveryFileTextBound(kMostFileLineBytes);
    struct {
        const char* name;
        const ScratchFolder* field;
        std::string text;
        bool taken;
        const char* shown;  // what the program prints of a text taken
    } files[] = {
        {"at every bound", &wrapping, atEveryBound, true, "text: 33554432 bytes, 1048577 lines\n"},
        {"at every bound of a field that does not wrap", &notWrapping, AtEveryFileTextBound(kMostUnwrappedLineBytes),
         true, "text: 33554432 bytes, 1048577 lines\n"},
        // Lines with no place to wrap, each as long as such a run may be,
        // more than a screenful.
        {"runs with no place to wrap", &wrapping, Repeated(std::string(kMostUnbrokenRunBytes, 'x') + "\n", 200), true,
         "text: 409800 bytes, 201 lines\n"},
        // Each past one bound only.
        {"one byte more", &wrapping, atEveryBound + "x", false, nullptr},
        {"one line more", &wrapping, std::string(kMostFileTextLines + 1, '\n'), false, nullptr},
        {"one line longer", &wrapping, WordLines(1, kMostFileLineBytes + 1), false, nullptr},
        {"one run longer", &wrapping, Repeated(std::string(kMostUnbrokenRunBytes + 1, 'x') + "\n", 2), false, nullptr},
        {"one line longer for a field that does not wrap", &notWrapping, WordLines(1, kMostUnwrappedLineBytes + 1),
         false, nullptr},
        // A screenful of lines as long as a field that wraps takes.
        {"long lines in a field that does not wrap", &notWrapping, WordLines(64, kMostFileLineBytes), false, nullptr},
    };
    ASSERT_EQ(atEveryBound.size(), (size_t)kMostFileTextBytes);
    const FileTextShape shape = MeasureFileText(atEveryBound.data(), atEveryBound.size());
    ASSERT_EQ(shape.lines, (size_t)kMostFileTextLines);
    ASSERT_EQ(shape.longestLine, (size_t)kMostFileLineBytes);
    for (auto& file : files) {
        ASSERT_TRUE(WriteTestFile(*file.field / file.name, file.text)) << file.name;
        file.text.clear();
        file.text.shrink_to_fit();
    }
    atEveryBound.clear();
    atEveryBound.shrink_to_fit();

    // Side by side, each in a process of its own: the peak is the process's.
    std::vector<StartedProgram> started;
    for (const auto& file : files)
        started.push_back(
            StartProgram(STYLED_FILE_IMAGE, STYLED_FILE_IMAGE, {*file.field / file.name}, file.field->path()));
    // The file at every bound once more, the program quitting while GTK
    // measures its lines.
    ScratchFolder quitting;
    ASSERT_TRUE(WriteTestFile(quitting / "quit early", ""));
    started.push_back(StartProgram(STYLED_FILE_IMAGE, STYLED_FILE_IMAGE, {wrapping / files[0].name}, quitting.path()));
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
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        const auto& file = files[i];
        const ProgramResult& result = results[i];
        EXPECT_TRUE(result.exited) << file.name << ": " << result.err;
        EXPECT_EQ(result.status, 0) << file.name << ": " << result.err;
        EXPECT_NE(result.out.find("drawn into a picture\n"), std::string::npos) << file.name << ": " << result.out;
        // Whatever the field shows, the loop answered.
        const long gap = NumberAfter(result.out, "longest gap: "), work = NumberAfter(result.out, "processor: ");
        RecordProperty(std::string(file.name) + " longest_gap_ms", std::to_string(gap));
        RecordProperty(std::string(file.name) + " processor_gap_ms", std::to_string(work));
        EXPECT_GE(work, 0) << file.name << ": " << result.out;
        EXPECT_LT(work, kMostProcessorGapMilliseconds) << file.name << ": " << result.out;
        if (file.taken) {
            EXPECT_NE(result.out.find(file.shown), std::string::npos)
                << file.name << ": " << result.out;
            const long peak = NumberAfter(result.out, "peak: ");
            RecordProperty(std::string(file.name) + " peak_kB", std::to_string(peak));
#ifndef QZ_SANITIZE
            // (The sanitizer build keeps what is freed a while, and its
            // allocations carry red zones.)
            EXPECT_GT(peak, 0) << result.out;
            EXPECT_LT(peak, kMostPeakKilobytes) << file.name << ": " << result.out;
#endif
        } else {
            EXPECT_NE(result.out.find("text: as before\n"), std::string::npos) << file.name << ": " << result.out;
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

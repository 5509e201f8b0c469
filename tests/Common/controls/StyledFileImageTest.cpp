// Text files at and past the bounds of what an edit field takes, opened as
// an application opens the document it is given: OpenStyledEditField into
// a styled multi-line field of a window, which is then drawn on the window
// and into a picture. A file at every bound at once opens whole within the
// stated memory, in a field that wraps its lines and in one as large as the
// screen that does not; a file one step past any single bound leaves the
// field as it was and sets the item's LastErrorCode. While GTK measures the
// lines of a file it shows, in the first seconds after the open (when the
// lines on screen are measured and drawn and the scroll bars come), the
// main loop keeps answering, and a quit asked meanwhile ends the loop soon.
#include "Common/controls/FileTextBounds.h"
#include "support/ProgramRun.h"
#include "support/EverydayTextFiles.h"
#include "support/WordText.h"

#include <gtest/gtest.h>

#include <errno.h>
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
// machine do not count: a second (a screenful of a log's lines of 2 KiB in
// a field that does not wrap, which GTK lays out whole to draw them, took
// half of it where programs run emulated), and three times what Pango
// takes to lay out the file's longest line once in the same process, as
// the view does (a line at the bound, wrapped, took up to a second and a
// half there; GTK may lay it out to measure it and again to draw it
// between two events). The sanitizer build runs the runtime about three
// times slower. Measuring every line at once, or a screenful of lines
// again and again, took many seconds. How long the gaps are on the clock,
// against a plain GtkTextView, is measured by styledfile_bench
// (docs/benchmarks.md); the size of each step of the measuring by
// EditFieldDeathTest.
#ifdef QZ_SANITIZE
const long kMostProcessorGapMilliseconds = 3000;
#else
const long kMostProcessorGapMilliseconds = 1000;
#endif
const long kLongestLineTimes = 3;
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

// The piece, `times` over.
std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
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
        int error;          // the LastErrorCode after the open; 0: taken
        const char* shown;  // what the program prints of a text taken
    } files[] = {
        {"at every bound", &wrapping, atEveryBound, 0, "text: 33554432 bytes, 1048577 lines\n"},
        {"at every bound, in a field that does not wrap", &notWrapping, atEveryBound, 0,
         "text: 33554432 bytes, 1048577 lines\n"},
        // Lines with no place to wrap (encoded blocks), each as long as a
        // line may be, more than a screenful.
        {"runs with no place to wrap", &wrapping, Repeated(everyday::Base64Run(kMostFileLineBytes) + "\n", 8), 0,
         "text: 524296 bytes, 9 lines\n"},
        // A screenful of a log's long lines in a field that does not wrap,
        // which lays out whole every line it shows.
        {"log lines in a field that does not wrap", &notWrapping, everyday::LogLines(70, 2200), 0,
         "text: 154070 bytes, 71 lines\n"},
        // Each past one bound only.
        {"one byte more", &wrapping, atEveryBound + "x", EFBIG, nullptr},
        {"one line more", &wrapping, std::string(kMostFileTextLines + 1, '\n'), EFBIG, nullptr},
        {"one line longer", &wrapping, WordLines(1, kMostFileLineBytes + 1), EOVERFLOW, nullptr},
        {"one line longer, in a field that does not wrap", &notWrapping, WordLines(1, kMostFileLineBytes + 1),
         EOVERFLOW, nullptr},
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
        const long longestLine = NumberAfter(result.out, "longest line laid out once: ");
        RecordProperty(std::string(file.name) + " longest_line_ms", std::to_string(longestLine));
        EXPECT_GE(work, 0) << file.name << ": " << result.out;
        EXPECT_GE(longestLine, 0) << file.name << ": " << result.out;
        EXPECT_LT(work, kMostProcessorGapMilliseconds + kLongestLineTimes * longestLine)
            << file.name << ": " << result.out;
        EXPECT_NE(result.out.find("opened, LastErrorCode " + std::to_string(file.error) + "\n"), std::string::npos)
            << file.name << ": " << result.out;
        if (!file.error) {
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

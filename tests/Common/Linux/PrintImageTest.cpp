// Printing from compiled code: an application appended to apphost answers
// the print dialog with Cancel and then OK, draws two pages on the
// printer's Graphics and the same into a picture saved after each page,
// then prints a second job without a dialog. The print library's stand-in
// (found through LD_LIBRARY_PATH, as the runtime looks for the library by
// name) renders the pages; they must hold exactly the pixels drawn, placed
// inside the page's margins. Without the library nothing opens. The pages
// are kept under screenshots/printed/ to be looked at.
#include "SurfacePixels.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Pixels of the page that differ from the picture placed at (left, top),
// and pixels outside the picture that are not white.
void ComparePage(const Pixels& page, const Pixels& drawn, int left, int top, int* differing, int* outside)
{
    *differing = *outside = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            const bool inside = x >= left && y >= top && x < left + drawn.Width() && y < top + drawn.Height();
            if (inside)
                *differing += page.At(x, y) != drawn.At(x - left, y - top);
            else
                *outside += page.At(x, y) != 0xFFFFFF;
        }
}

std::string LibraryFolder()
{
    gchar* folder = g_path_get_dirname(PRINT_LIBRARY);
    std::string result(folder);
    g_free(folder);
    return result;
}

TEST(PrintImageTest, PrintingFromCompiledCode)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    ScratchFolder folder;
    const std::string output = std::string(QZ_SCREENSHOT_DIR) + "/printed";
    g_mkdir_with_parents(output.c_str(), 0755);
    for (const char* name : {"print-log.txt", "page-1.png", "page-2.png", "page-3.png", "image-1.png", "image-2.png",
                             "image-3.png"})
        unlink((output + "/" + name).c_str());
    // A 300 x 200 point page with margins of 20: 260 x 160 printable.
    setenv("QZ_PRINT_CONFIG",
           "Settings.Output.Media.PhysicalSize.Width=300pt;Settings.Output.Media.PhysicalSize.Height=200pt"
           ";Settings.Document.Page.Margins.Left=20pt;Settings.Document.Page.Margins.Top=20pt"
           ";Settings.Document.Page.Margins.Right=20pt;Settings.Document.Page.Margins.Bottom=20pt"
           ";Settings.Output.Job.NumCopies=2",
           1);
    setenv("QZ_PRINT_DIALOG_ANSWERS", "cancel,ok", 1);
    setenv("QZ_PRINT_OUTPUT", output.c_str(), 1);
    setenv("LD_LIBRARY_PATH", LibraryFolder().c_str(), 1);
    const ProgramResult result = RunProgram(PRINT_IMAGE, PRINT_IMAGE, {}, folder.path());
    unsetenv("LD_LIBRARY_PATH");
    unsetenv("QZ_PRINT_DIALOG_ANSWERS");
    unsetenv("QZ_PRINT_CONFIG");
    unsetenv("QZ_PRINT_OUTPUT");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 0) << result.err;

    std::vector<std::string> lines = SplitLines(result.out);
    std::string reference[2];
    for (std::string& line : lines)
        for (int page = 0; page < 2; ++page) {
            const std::string prefix = "page " + std::to_string(page + 1) + " as drawn ";
            if (line.compare(0, prefix.size(), prefix) == 0) {
                reference[page] = line.substr(prefix.size());
                line = prefix + "(saved)";
            }
        }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "setup string \"\", page setup 0",
                         "before a job 72 72 0 0 0 0 0 0 0 0 72 72",
                         "cancelled: nil",
                         "ok: 260x160, copies 2, pages 0 to 65535",
                         "during the job 72 72 0 0 260 160 -20 -20 300 200 72 72",
                         "page 1 as drawn (saved)",
                         "page 2 as drawn (saved)",
                         "first job released",
                         "second job: 260x160, pages 0 to 65535",
                         "second job released",
                     }))
        << result.err;
    EXPECT_EQ(SplitLines(ReadTestFile(output + "/print-log.txt")),
              (std::vector<std::string>{
                  "job new", "dialog Print Dialog 3", "range page 6 0 65535 None Page Range",
                  "dialog answered cancel", "job new", "dialog Print Dialog 3",
                  "range page 6 0 65535 None Page Range", "dialog answered ok", "beginpage 1",
                  "concat 260 0 0 160 20 20", "moveto 0 0", "rgbimage 260 160", "showpage 1", "beginpage 2",
                  "concat 260 0 0 160 20 20", "moveto 0 0", "rgbimage 260 160", "showpage 2", "job close",
                  "job print 2 pages", "job new", "beginpage 3", "concat 260 0 0 160 20 20", "moveto 0 0",
                  "rgbimage 260 160", "showpage 3", "job close", "job print 1 pages"}));

    for (int page = 0; page < 2; ++page) {
        const std::string number = std::to_string(page + 1);
        ASSERT_FALSE(reference[page].empty()) << "page " << number;
        const Pixels drawn(reference[page]);
        const Pixels printed(output + "/page-" + number + ".png");
        const Pixels sent(output + "/image-" + number + ".png");
        ASSERT_TRUE(drawn.Loaded() && printed.Loaded() && sent.Loaded()) << "page " << number;
        EXPECT_EQ(printed.Width(), 300);
        EXPECT_EQ(printed.Height(), 200);
        int differing = 0, outside = 0;
        ComparePage(sent, drawn, 0, 0, &differing, &outside);
        EXPECT_EQ(differing, 0) << "the image sent for page " << number << " is the drawing";
        ComparePage(printed, drawn, 20, 20, &differing, &outside);
        EXPECT_EQ(differing, 0) << "page " << number << " holds the drawing inside its margins";
        EXPECT_EQ(outside, 0) << "page " << number << "'s margins stay white";
        // Not a blank: the red rectangle, the picture's halves, the line.
        EXPECT_EQ(printed.At(20 + 30, 20 + 20), 0xFF0000u);
        EXPECT_EQ(printed.At(20 + 160, 20 + 70), 0xFF0000u);
        EXPECT_EQ(printed.At(20 + 180, 20 + 70), 0x0000FFu);
        EXPECT_EQ(printed.At(20 + 125, 20 + 120), page ? 0x00A000u : 0xFFFFFFu) << "the oval only on page 2";
        unlink(reference[page].c_str());
    }
    // The second job's page: its string, inside the margins.
    const Pixels third(output + "/page-3.png");
    const Pixels thirdSent(output + "/image-3.png");
    ASSERT_TRUE(third.Loaded() && thirdSent.Loaded());
    int differing = 0, outside = 0;
    ComparePage(third, thirdSent, 20, 20, &differing, &outside);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(thirdSent.CountOther(0, 0, thirdSent.Width(), thirdSent.Height(), 0xFFFFFF), 20)
        << "the second job's string";

    // Without the print library nothing opens and the metrics read 0.
    setenv("QZ_PRINT_SCENARIO", "nolib", 1);
    const ProgramResult without = RunProgram(PRINT_IMAGE, PRINT_IMAGE, {}, folder.path());
    unsetenv("QZ_PRINT_SCENARIO");
    ASSERT_TRUE(without.exited) << without.err;
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(SplitLines(without.out), (std::vector<std::string>{"dialog nil, printer nil",
                                                                 "metrics 0 0 0 0 0 0 0 0 0 0 0 0"}))
        << without.err;
}

}  // namespace

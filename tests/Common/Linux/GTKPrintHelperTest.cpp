// Printing through the print library's stand-in (support/printlib), loaded
// before the runtime looks for the library by name: resolutions read from
// the configuration and lowered to the maxima and the PrinterSetup's own,
// margins cut toward zero, the dialog's Cancel and page range, page names
// counted across jobs, the page surface kept between pages, and the
// PrinterSetup class's own members.
#include "Common/Linux/GTKPrintHelper.h"
#include "Common/framework/Pane.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/PrinterSetupObject.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "SurfacePixels.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

extern "C" {
// These are declared by hand, and names with C linkage carry no parameter types. The linker would
// not notice a signature that differs from the definition, so a change there must be repeated
// here.
int32_t printerSetupInfoGetter(RuntimeObject* object, int32_t selector);
void printerSetupMaxResSetter(RuntimeObject* object, int32_t selector, int32_t value);
stringStorage* printerSetupStringGetter(RuntimeObject*, int32_t);
void printerSetupStringSetter(RuntimeObject*, int32_t, stringStorage*);
unsigned char printerSetupPageSetup(RuntimeObject* object, RuntimeObject*);
void RuntimeGraphicsDrawString(RuntimeObject* g, stringStorage* text, int32_t x, int32_t y, int32_t width);
void RuntimeGraphicsNextPage(RuntimeObject* g);
}

namespace {

// The caller owns the one reference the new object comes with, and puts it into a HeldObject. The
// reference counts checked in OverlappingJobs start from that 1.
RuntimeObject* NewSetup()
{
    return CreateInstance(PrinterSetupClass());
}

// A plain reinterpretation without any check, so it may only be given the object of a Graphics
// that is known not to be null.
RuntimeGraphics* Fields(RuntimeObject* g)
{
    return reinterpret_cast<RuntimeGraphics*>(g);
}

// The log lines that start with `prefix`.
std::vector<std::string> Logged(const ScratchFolder& output, const std::string& prefix)
{
    // The log is read afresh on each call and holds everything since it was last deleted. Counts
    // therefore add up over jobs until PrintingThroughTheStandIn unlinks the file.
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(ReadTestFile(output / "print-log.txt")))
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

void Resolutions()
{
    // A maximum of 0 leaves the new PrinterSetup as it is, and -1 lifts the limit. The two
    // directions are lowered separately: 600 by 600 with maxima of 150 and 100 gives 150 by 100.
    struct Case {
        const char* config;
        int maxH, maxV;  // 0: the default maxima
        bool withSetup;
        long h, v;
        const char* what;
    } cases[] = {
        {"Settings.Output.Resolution.DPI.X=0;Settings.Output.Resolution.DPI.Y=0", 0, 0, true, 72, 72,
         "0 dpi reads as 72"},
        {"Settings.Output.Resolution.DPI.X=600;Settings.Output.Resolution.DPI.Y=600", 0, 0, false, 72, 72,
         "600 dpi lowered to the default maxima"},
        {"Settings.Output.Resolution.DPI.X=600;Settings.Output.Resolution.DPI.Y=300", -1, -1, false, 600, 300,
         "no maxima and no PrinterSetup: the printer's"},
        {"Settings.Output.Resolution.DPI.X=600;Settings.Output.Resolution.DPI.Y=600", -1, -1, true, 72, 72,
         "no maxima: still lowered to the PrinterSetup's own 72"},
        {"Settings.Output.Resolution.DPI.X=600;Settings.Output.Resolution.DPI.Y=600", 150, 100, false, 150, 100,
         "lowered to maxima of 150 and 100"},
    };
    for (const Case& c : cases) {
        // A small page: 600 dpi pages stay small surfaces.
        setenv("QZ_PRINT_CONFIG",
               (std::string(c.config) +
                ";Settings.Output.Media.PhysicalSize.Width=1in;Settings.Output.Media.PhysicalSize.Height=0.5in"
                ";Settings.Document.Page.Margins.Left=0pt;Settings.Document.Page.Margins.Top=0pt"
                ";Settings.Document.Page.Margins.Right=0pt;Settings.Document.Page.Margins.Bottom=0pt")
                   .c_str(),
               1);
        // A fresh PrinterSetup for each case, so that the maxima set for one do not carry over
        // into the next.
        HeldObject setup(NewSetup());
        if (c.maxH) printerSetupMaxResSetter(setup, kPrintMaxHorizontalResolution, c.maxH);
        if (c.maxV) printerSetupMaxResSetter(setup, kPrintMaxVerticalResolution, c.maxV);
        // Goes to the helper itself because OpenPrinter there can be given null for the
        // PrinterSetup. Passing the object lowers the result to its own 72 dpi as well, which the
        // third and fourth cases tell apart.
        GTKPrintHelper* helper = reinterpret_cast<PrinterSetupObject*>(setup.object)->mHelper;
        HeldObject g(helper->OpenPrinter(c.withSetup ? reinterpret_cast<PrinterSetupObject*>(setup.object) : nullptr));
        ASSERT_NE(g.object, nullptr) << c.what;
        EXPECT_EQ(printerSetupInfoGetter(setup, kPrintHorizontalResolution), c.h) << c.what;
        EXPECT_EQ(printerSetupInfoGetter(setup, kPrintVerticalResolution), c.v) << c.what;
        // The page and its surface are as large in dots.
        EXPECT_EQ(printerSetupInfoGetter(setup, kPrintWidth), c.h) << c.what;
        // The paper is 1 by 0.5 inch without margins, so the width in dots equals the horizontal
        // resolution and the height is half the vertical one. At 600 by 300 dpi that is 600 by
        // 150.
        EXPECT_EQ(printerSetupInfoGetter(setup, kPrintHeight), c.v / 2) << c.what;
        Pane* pane = Fields(g)->mGraphics->mPane;
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->mWidth, c.h) << c.what;
        EXPECT_EQ(pane->mHeight, c.v / 2) << c.what;
    }
    unsetenv("QZ_PRINT_CONFIG");
}

void Metrics()
{
    HeldObject setup(NewSetup());
    // No job yet: resolutions and maxima, nothing of a page.
    std::vector<int> before;
    // Asks for all twelve values by number. Before a job the resolutions (0 and 1) and the maxima
    // (10 and 11) are 72 and the eight between them are 0.
    for (int i = 0; i < 12; ++i) before.push_back(printerSetupInfoGetter(setup, i));
    EXPECT_EQ(before, (std::vector<int>{72, 72, 0, 0, 0, 0, 0, 0, 0, 0, 72, 72}));

    setenv("QZ_PRINT_CONFIG",
           "Settings.Output.Media.PhysicalSize.Width=300pt;Settings.Output.Media.PhysicalSize.Height=10cm"
           ";Settings.Document.Page.Margins.Left=10.9pt;Settings.Document.Page.Margins.Top=5mm"
           ";Settings.Document.Page.Margins.Right=20pt;Settings.Document.Page.Margins.Bottom=0.25in",
           1);
    HeldObject g(RuntimeOpenPrinter(setup));
    // The settings can go as soon as the job is open: the values read below still come out right,
    // so they were taken at opening.
    unsetenv("QZ_PRINT_CONFIG");
    ASSERT_NE(g.object, nullptr);
    std::vector<int> during;
    for (int i = 0; i < 12; ++i) during.push_back(printerSetupInfoGetter(setup, i));
    // 10.9 points cut to 10; 5 mm is 14.17 points; 10 cm 283.46; the
    // printable width 300 - 20 - 10, height 283 - 18 - 14.
    EXPECT_EQ(during, (std::vector<int>{72, 72, 0, 0, 270, 251, -10, -14, 300, 283, 72, 72}));
    EXPECT_EQ(Fields(g)->mCopies, 1);
    EXPECT_EQ(Fields(g)->mFirstPage, 0);
    EXPECT_EQ(Fields(g)->mLastPage, 65535);
    EXPECT_TRUE(Fields(g)->mGraphics->mPrinting);

    // The maxima: set on the machinery, copied to the object by
    // PageSetupDialog, which shows nothing and answers false.
    printerSetupMaxResSetter(setup, kPrintMaxVerticalResolution, -1);
    // The setter accepts only the two maxima. This 5 must have no effect, and the page width is
    // still 300 when it is read at the end.
    printerSetupMaxResSetter(setup, kPrintPageWidth, 5);
    EXPECT_EQ(printerSetupInfoGetter(setup, kPrintMaxVerticalResolution), -1);
    // The object's own field keeps the old 72 until PageSetupDialog copies the new maximum over,
    // so the two differ on purpose between these lines.
    EXPECT_EQ(reinterpret_cast<PrinterSetupObject*>(setup.object)->mMaxVerticalResolution, 72);
    EXPECT_EQ(printerSetupPageSetup(setup, nullptr), 0);
    EXPECT_EQ(reinterpret_cast<PrinterSetupObject*>(setup.object)->mMaxVerticalResolution, -1);
    EXPECT_EQ(reinterpret_cast<PrinterSetupObject*>(setup.object)->mMaxHorizontalResolution, 72);
    EXPECT_EQ(printerSetupInfoGetter(setup, kPrintPageWidth), 300);

    // A setup string can be given but is not kept, and reading it back gives an empty one.
    printerSetupStringSetter(setup, 0, string("anything").ExtractStringStorage());
    string setupString(printerSetupStringGetter(setup, 0));
    EXPECT_TRUE(setupString.IsEmpty());
}

void DialogAndPages(const ScratchFolder& output)
{
    setenv("QZ_PRINT_CONFIG",
           "Settings.Output.Media.PhysicalSize.Width=100pt;Settings.Output.Media.PhysicalSize.Height=60pt"
           ";Settings.Document.Page.Margins.Left=10pt;Settings.Document.Page.Margins.Top=10pt"
           ";Settings.Document.Page.Margins.Right=10pt;Settings.Document.Page.Margins.Bottom=10pt"
           ";Settings.Output.Job.NumCopies=3",
           1);
    // Each opened dialog uses up the next answer: one Cancel, then an OK for each of the two jobs
    // below.
    setenv("QZ_PRINT_DIALOG_ANSWERS", "cancel,ok,ok", 1);
    HeldObject setup(NewSetup());
    EXPECT_EQ(RuntimeOpenPrinterDialog(setup, nullptr), nullptr) << "Cancel";
    EXPECT_EQ(Logged(output, "beginpage").size(), 0u) << "nothing printed after Cancel";
    {
        // The block decides when the job is printed: g's release at its closing brace ends the
        // job. The log lines checked after it do not exist before.
        HeldObject g(RuntimeOpenPrinterDialog(setup, nullptr));
        ASSERT_NE(g.object, nullptr);
        EXPECT_EQ(Fields(g)->mCopies, 3);
        EXPECT_EQ(Fields(g)->mFirstPage, 0) << "no range chosen: every page";
        EXPECT_EQ(Fields(g)->mLastPage, 65535);
        // A string on page 1 and nothing on page 2: both pages show it.
        RuntimeGraphicsDrawString(g, string("Twice").ExtractStringStorage(), 5, 20, 0);
        RuntimeGraphicsNextPage(g);
        EXPECT_EQ(Logged(output, "job print").size(), 0u) << "printed only when the Graphics goes";
    }
    const std::vector<std::string> pages = Logged(output, "beginpage");
    ASSERT_EQ(pages.size(), 2u);
    // Skips the 10 characters of "beginpage " to reach the number. Page numbers run on through the
    // process and earlier checks have printed already, so the first one is read here and the
    // others are checked relative to it.
    const int first = atoi(pages[0].c_str() + 10);
    EXPECT_EQ(pages[1], "beginpage " + std::to_string(first + 1));
    // The paper of 100 by 60 less 10 on every side leaves 80 by 40. The image is scaled to that
    // size and moved by the margins of 10 and 10, once for each page.
    EXPECT_EQ(Logged(output, "concat"), std::vector<std::string>(2, "concat 80 0 0 40 10 10"));
    EXPECT_EQ(Logged(output, "rgbimage"), std::vector<std::string>(2, "rgbimage 80 40"));
    // The cancelled dialog accounts for the first "job new": a job is made before the answer is
    // known, but it is neither closed nor printed.
    EXPECT_EQ(Logged(output, "job "), (std::vector<std::string>{"job new", "job new", "job close", "job print 2 pages"}));
    const Pixels image1(output / ("image-" + std::to_string(first) + ".png"));
    ASSERT_TRUE(image1.Loaded());
    EXPECT_EQ(image1.Width(), 80);
    EXPECT_EQ(image1.Height(), 40);
    EXPECT_GT(image1.CountOther(0, 0, 80, 40, 0xFFFFFF), 10) << "the string is on the page";
    // Nothing was drawn after NextPage, so equal images show that the surface was carried over and
    // not wiped.
    EXPECT_TRUE(Pixels(output / ("image-" + std::to_string(first + 1) + ".png")) == image1);

    // A page range from the dialog; a second job names its first page after
    // the last page of the one before.
    setenv("QZ_PRINT_RANGE", "2-5", 1);
    {
        HeldObject g(RuntimeOpenPrinterDialog(setup, nullptr));
        ASSERT_NE(g.object, nullptr);
        EXPECT_EQ(Fields(g)->mFirstPage, 2);
        EXPECT_EQ(Fields(g)->mLastPage, 5);
    }
    unsetenv("QZ_PRINT_RANGE");
    unsetenv("QZ_PRINT_DIALOG_ANSWERS");
    unsetenv("QZ_PRINT_CONFIG");
    const std::vector<std::string> all = Logged(output, "beginpage");
    // Two pages from the first job and one from the second, which had nothing drawn on it: even an
    // empty job prints its current page.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], "beginpage " + std::to_string(first + 2));
}

// Jobs that overlap: each job holds its own PrinterSetup until it is
// printed, and a second job on the same PrinterSetup prints the first.
void OverlappingJobs(const ScratchFolder& output)
{
    setenv("QZ_PRINT_CONFIG",
           "Settings.Output.Media.PhysicalSize.Width=60pt;Settings.Output.Media.PhysicalSize.Height=40pt", 1);
    HeldObject first(NewSetup());
    HeldObject second(NewSetup());
    {
        HeldObject g1(RuntimeOpenPrinter(first));
        ASSERT_NE(g1.object, nullptr);
        // One reference is the test's own and the other belongs to the open job.
        EXPECT_EQ(first.object->refCount, 2) << "held by its open job";
        HeldObject g2(RuntimeOpenPrinter(second));
        ASSERT_NE(g2.object, nullptr);
        EXPECT_EQ(first.object->refCount, 2) << "still held by its own job";
        EXPECT_EQ(second.object->refCount, 2);
        RuntimeUnlockObject(g1.object);
        // The reference was just given up by hand to end the first job early. Clearing the pointer
        // leaves the holder nothing to release a second time at the end of the block.
        g1.object = nullptr;
        EXPECT_EQ(first.object->refCount, 1);
        EXPECT_EQ(second.object->refCount, 2) << "the first job's end leaves the second's object alone";
        EXPECT_EQ(Logged(output, "job print").size(), 1u);
    }
    EXPECT_EQ(second.object->refCount, 1);
    EXPECT_EQ(Logged(output, "job print").size(), 2u);

    // Cancel holds nothing.
    setenv("QZ_PRINT_DIALOG_ANSWERS", "cancel", 1);
    EXPECT_EQ(RuntimeOpenPrinterDialog(first, nullptr), nullptr);
    unsetenv("QZ_PRINT_DIALOG_ANSWERS");
    EXPECT_EQ(first.object->refCount, 1);

    // The same PrinterSetup twice: the first job is printed when the second
    // opens; its Graphics then reaches no job.
    {
        HeldObject g1(RuntimeOpenPrinter(first));
        ASSERT_NE(g1.object, nullptr);
        // Gives this job a second page, so that its log line differs from those of the one-page
        // jobs.
        RuntimeGraphicsNextPage(g1);
        HeldObject g2(RuntimeOpenPrinter(first));
        ASSERT_NE(g2.object, nullptr);
        EXPECT_EQ(first.object->refCount, 3) << "held by both jobs";
        // The first two lines come from the block above. The third is g1's job, printed by the
        // opening of g2 while g1 was still held. The job nevertheless keeps its reference until g1
        // goes, hence the count of 3.
        EXPECT_EQ(Logged(output, "job print"),
                  (std::vector<std::string>{"job print 1 pages", "job print 1 pages", "job print 2 pages"}));
        RuntimeUnlockObject(g1.object);
        g1.object = nullptr;
        // Releasing g1 must not print its job again; it only gives back that job's hold on the
        // PrinterSetup.
        EXPECT_EQ(Logged(output, "job print").size(), 3u);
        EXPECT_EQ(first.object->refCount, 2) << "held by the second job";
    }
    EXPECT_EQ(first.object->refCount, 1);
    EXPECT_EQ(Logged(output, "job print").back(), "job print 1 pages");
    unsetenv("QZ_PRINT_CONFIG");
}

void PrintingThroughTheStandIn()
{
    AlertRecorder alerts;
    // Must come before the first question to GTKPrintHelper about the library. RTLD_GLOBAL makes
    // the symbols visible to lookups from elsewhere in the process.
    ASSERT_NE(dlopen(PRINT_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    ASSERT_TRUE(GTKPrintHelper::LibraryAvailable());
    ScratchFolder output;
    setenv("QZ_PRINT_OUTPUT", output.path().c_str(), 1);
    Metrics();
    Resolutions();
    // Starts a new log, because the checks that follow compare whole lists of lines and would
    // otherwise count the jobs of Metrics and Resolutions.
    unlink((output / "print-log.txt").c_str());
    DialogAndPages(output);
    unlink((output / "print-log.txt").c_str());
    OverlappingJobs(output);
    unsetenv("QZ_PRINT_OUTPUT");
    // Covers every job above: neither Cancel nor a Graphics that has lost its job may raise an
    // alert.
    EXPECT_EQ(alerts.count(), 0u);
}

TEST(GTKPrintHelperDeathTest, PrintingThroughTheStandIn)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    // The fast style only forks, so the child goes on from the memory of this process. The library
    // it loads and the environment it sets vanish with it and do not reach other tests.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(PrintingThroughTheStandIn), ::testing::ExitedWithCode(0), "");
}

}  // namespace

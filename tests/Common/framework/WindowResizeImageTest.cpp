// A window sized by its program and from outside: an image appended to
// apphost opens a resizable 640x480 window with a Canvas locked to every
// edge and OK and Cancel locked right and bottom; OK makes the program
// shrink the window. One test resizes the top-level X window from its own
// connection, as a window manager does, on the display it was given;
// another runs the image on an X server of its own under a real window
// manager (openbox), which honours the window's size hints, and sizes it
// with xdotool and by dragging its frame. Both click through the X server
// (XTest), probe the pixels and save screenshots.
#include "Common/controls/ImageApplication.h"
#include "FakeButton.h"
#include "ServerWithWindowManager.h"
#include "XQueries.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.compare(0, start.size(), start) == 0) found.push_back(line);
    return found;
}

// The line the image logs when its window was resized to width x height:
// OK, locked right and bottom, keeps its margins of 10 pixels; the canvas,
// locked to every edge, its margins of 10 and 50 where the window is large
// enough for them, and no less than nothing where it is not.
std::string ResizedTo(int width, int height)
{
    return "Resized " + std::to_string(width) + "x" + std::to_string(height) + ", OK at " +
           std::to_string(width - 90) + "," + std::to_string(height - 38) + ", canvas " +
           std::to_string(std::max(width - 20, 0)) + "x" + std::to_string(std::max(height - 60, 0));
}

bool Sized(unsigned long window, int width, int height)
{
    int w = 0, h = 0;
    return TopLevelSize(window, &w, &h) && w == width && h == height;
}

// Clicks at (x, y) of the window's content.
void ClickIn(unsigned long window, int x, int y)
{
    int ox = 0, oy = 0;
    ASSERT_TRUE(TopLevelOrigin(window, &ox, &oy));
    FakeClickAt(ox + x, oy + y);
}

// OK and Cancel (80 x 28, 10 and 100 pixels from the right edge, 10 from
// the bottom) in a window of that size.
void ClickOK(unsigned long window, int width, int height)
{
    ClickIn(window, width - 50, height - 24);
}

void ClickCancel(unsigned long window, int width, int height)
{
    ClickIn(window, width - 140, height - 24);
}

std::string LastResized(ImageApplication& app)
{
    const std::vector<std::string> resized = LinesStartingWith(app.Log(), "Resized");
    return resized.empty() ? "" : resized.back();
}

// Has the program do these lines (the image's commands) in one timer tick;
// true once it did them.
bool Tell(ImageApplication& app, const std::string& lines)
{
    const auto done = [&] { return LinesStartingWith(app.Log(), "program did: ").size(); };
    const size_t before = done(), count = std::count(lines.begin(), lines.end(), '\n') + 1;
    return app.Hand("command", lines) && WaitUntil([&] { return done() >= before + count || app.Done(); }) &&
           done() >= before + count;
}

// The size limits the program sets while its window is open, with the
// sizes it or the user then asks for: the limits the window holds are the
// ones the program set last, raised or lowered, whoever asks for a size,
// and each step is reported by one Resized with the size the window took.
struct LimitStep {
    const char* program;           // lines the program does in one tick, or none
    int outsideWidth, outsideHeight;  // a size asked from outside after them, or 0
    int width, height;             // the size the window takes
};
const LimitStep kLimitSteps[] = {
    {"size 640 480", 0, 0, 640, 480},
    // A minimum or maximum set at run time holds the first request past
    // it, with no step through the size asked.
    {"limits 500 400 0 0\nsize 300 200", 0, 0, 500, 400},
    {"limits 600 500 0 0\nsize 550 450", 0, 0, 600, 500},
    {"limits 0 0 800 600\nsize 1000 900", 0, 0, 800, 600},
    // A minimum lowered, to a size or to none (0, and 1 pixel), takes
    // effect at once, for the program's sizes and for those from outside.
    {"limits 0 0 0 0\nsize 900 700", 0, 0, 900, 700},
    {"limits 500 400 0 0\nsize 640 480", 0, 0, 640, 480},
    {"limits 300 200 0 0\nsize 350 250", 0, 0, 350, 250},
    {"size 900 700", 0, 0, 900, 700},
    {"limits 500 400 0 0\nsize 640 480", 0, 0, 640, 480},
    {"limits 300 200 0 0", 350, 250, 350, 250},
    {"size 900 700", 0, 0, 900, 700},
    {"limits 500 400 0 0\nsize 640 480", 0, 0, 640, 480},
    {"limits 0 0 0 0\nsize 150 100", 0, 0, 150, 100},
    {"size 640 480", 0, 0, 640, 480},
    {"limits 500 400 0 0\nsize 900 700", 0, 0, 900, 700},
    {"limits 1 1 0 0\nsize 350 250", 0, 0, 350, 250},
    {"size 900 700", 0, 0, 900, 700},
    {"limits 500 400 0 0\nsize 640 480", 0, 0, 640, 480},
    {"limits 0 0 0 0", 350, 250, 350, 250},
    // Smaller than the canvas's margins: it has no size left, and gets it
    // back as the window grows.
    {"size 150 40", 0, 0, 150, 40},
    {"size 640 480", 0, 0, 640, 480},
};

// Runs the steps, asking for the sizes from outside with `sizeFromOutside`;
// adds the Resized lines they should give to `reported`.
void FollowLimitsSetAtRunTime(ImageApplication& app, unsigned long window,
                              const std::function<bool(int width, int height)>& sizeFromOutside,
                              std::vector<std::string>& reported)
{
    for (const LimitStep& step : kLimitSteps) {
        const std::string what = std::string(step.program ? step.program : "") + " / outside " +
                                 std::to_string(step.outsideWidth) + "x" + std::to_string(step.outsideHeight);
        const size_t before = LinesStartingWith(app.Log(), "Resized").size();
        if (step.program) {
            ASSERT_TRUE(Tell(app, step.program)) << what;
        }
        if (step.outsideWidth) {
            ASSERT_TRUE(sizeFromOutside(step.outsideWidth, step.outsideHeight)) << what;
        }
        const std::string expected = ResizedTo(step.width, step.height);
        EXPECT_TRUE(WaitUntil([&] { return LastResized(app) == expected; })) << what << ": " << LastResized(app);
        EXPECT_TRUE(WaitUntil([&] { return Sized(window, step.width, step.height); })) << what;
        const std::vector<std::string> resized = LinesStartingWith(app.Log(), "Resized");
        EXPECT_EQ(std::vector<std::string>(resized.begin() + std::min(before, resized.size()), resized.end()),
                  std::vector<std::string>{expected})
            << what;
        reported.push_back(expected);
    }
}

void SizedFromOutsideAndByTheProgram()
{
    ImageApplication app(RESIZE_IMAGE);
    ASSERT_TRUE(app.Logged("ready")) << "the window opened";
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindTopLevelByTitle("Resize image")) != 0; }));

    // The program sets Width and Height: one Resized, with the new size,
    // the locked button moved by the growth.
    ASSERT_TRUE(app.Logged("program sets 700x520"));
    ASSERT_TRUE(app.Logged(ResizedTo(700, 520)));
    ASSERT_TRUE(app.Logged("canvas Paint 680x460"));

    // The user grows the window.
    ASSERT_TRUE(ResizeTopLevel(window, 900, 700));
    ASSERT_TRUE(app.Logged(ResizedTo(900, 700)));
    ASSERT_TRUE(app.Logged("canvas Paint 880x640"));
    int ox = 0, oy = 0;
    ASSERT_TRUE(TopLevelOrigin(window, &ox, &oy));

    // The canvas (at 10,10) is painted over the added area, its corner
    // square included, and nothing is left of the old edges.
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(ox + 875, oy + 635) == 0xFF0000; }))
        << "the corner square of the grown canvas";
    EXPECT_EQ(ScreenPixel(ox + 800, oy + 500), 0x4080C0u) << "the fill beyond the old right and bottom edges";
    EXPECT_EQ(ScreenPixel(ox + 675, oy + 455), 0x4080C0u) << "the old corner square is painted over";
    EXPECT_TRUE(SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/window_grown_from_outside.png"));

    // Clicks in the added area reach the controls there.
    FakeClickAt(ox + 800, oy + 600);
    EXPECT_TRUE(app.Logged("canvas MouseDown 790,590"));

    // OK, in the right part beyond every earlier edge: the program shrinks
    // its window to 400x300, below the size it opened with and far below
    // where its locked controls stood. The window takes that size and the
    // controls follow.
    FakeClickAt(ox + 880, oy + 676);
    EXPECT_TRUE(app.Logged("OK Action"));
    ASSERT_TRUE(app.Logged("program sets 400x300"));
    ASSERT_TRUE(app.Logged(ResizedTo(400, 300))) << LastResized(app);
    EXPECT_TRUE(WaitUntil([&] { return Sized(window, 400, 300); }));
    EXPECT_TRUE(app.Logged("canvas Paint 380x240"));
    EXPECT_FALSE(ReadSizeLimits(window).hasMin)
        << "without a MinWidth and MinHeight, the window asks a window manager for no smallest size";
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(ox + 385, oy + 245) == 0xFF0000; }))
        << "the corner square of the shrunk canvas";
    EXPECT_TRUE(SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/window_shrunk_by_the_program.png"));

    // The user makes it smaller still.
    ASSERT_TRUE(ResizeTopLevel(window, 300, 220));
    ASSERT_TRUE(app.Logged(ResizedTo(300, 220))) << LastResized(app);
    std::vector<std::string> reported = {ResizedTo(700, 520), ResizedTo(900, 700), ResizedTo(400, 300),
                                         ResizedTo(300, 220)};

    // Limits set at run time; the user's sizes come as a window manager's
    // would, but with none to hold them to the limits.
    FollowLimitsSetAtRunTime(
        app, window, [&](int width, int height) { return ResizeTopLevel(window, width, height); }, reported);

    // Cancel, where it went, quits.
    const LimitStep& last = kLimitSteps[sizeof kLimitSteps / sizeof *kLimitSteps - 1];
    ClickCancel(window, last.width, last.height);

    const ProgramResult& result = app.Finish();
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    EXPECT_EQ(LinesStartingWith(lines, "Resized"), reported) << result.out;
    EXPECT_EQ(lines.back(), "main loop ended") << result.out << result.err;
    EXPECT_TRUE(Contains(lines, "Cancel Action")) << result.out;
}

TEST(WindowResizeImageDeathTest, SizedFromOutsideAndByTheProgram)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(SizedFromOutsideAndByTheProgram), ::testing::ExitedWithCode(0), "");
}

// On the server of its own under openbox: the sizes asked with xdotool, as
// a user's tool asks the window manager for them, the user's drag of the
// frame, a storm of requests, and the program's own size all take the
// window smaller as well as larger; the window manager holds the window
// to the size hints it gives.
void UnderAWindowManager(const ServerWithWindowManager& server)
{
    ImageApplication app(RESIZE_IMAGE);
    ASSERT_TRUE(app.Logged("ready")) << "the window opened";
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindTopLevelByTitle("Resize image")) != 0; }));
    ASSERT_TRUE(app.Logged(ResizedTo(700, 520))) << "the program's own size, granted by the window manager";
    const std::string id = std::to_string(window);

    ASSERT_TRUE(server.Xdotool({"windowsize", id, "1000", "800"}));
    ASSERT_TRUE(app.Logged(ResizedTo(1000, 800))) << LastResized(app);
    ASSERT_TRUE(server.Xdotool({"windowsize", id, "640", "480"}));
    ASSERT_TRUE(app.Logged(ResizedTo(640, 480))) << LastResized(app);
    EXPECT_TRUE(WaitUntil([&] { return Sized(window, 640, 480); }));

    // The user drags the frame's bottom-right corner 300 left and 250 up,
    // a step at a time, each once the window has followed the last. The
    // window manager takes the first move for the start of the drag and
    // sizes the window at the moves after it; one that comes while it is
    // still busy with the last is taken together with it. So a step the
    // window has not followed after a while gets the hand moving again, a
    // pixel on and back, as a person's does.
    const unsigned long frame = FrameOf(window);
    int fx = 0, fy = 0, fw = 0, fh = 0;
    ASSERT_TRUE(frame != window && TopLevelOrigin(frame, &fx, &fy) && TopLevelSize(frame, &fw, &fh))
        << "the window manager framed the window";
    const int cornerX = fx + fw - 2, cornerY = fy + fh - 2;
    FakePointerTo(cornerX, cornerY);
    FakeButton1(true);
    for (int step = 1; step <= 30; ++step) {
        const int width = 640 - 10 * step, height = 480 - 25 * step / 3;
        const int x = cornerX - 10 * step, y = cornerY - 25 * step / 3;
        bool followed = false;
        for (int moves = 0; moves < 30 && !followed; ++moves) {
            if (moves > 0) FakePointerTo(x + 1, y);
            FakePointerTo(x, y);
            followed = WaitUntil([&] { return Sized(window, width, height); }, 2);
        }
        if (!followed) {
            ADD_FAILURE() << "the window did not follow the drag to " << width << "x" << height << "; "
                          << LastResized(app);
            break;
        }
    }
    FakeButton1(false);
    ASSERT_TRUE(app.Logged(ResizedTo(340, 230))) << LastResized(app);
    EXPECT_TRUE(WaitUntil([&] { return Sized(window, 340, 230); }));
    EXPECT_TRUE(SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/window_dragged_smaller_under_a_window_manager.png"));

    // 61 sizes asked one after the other, larger and smaller, the last
    // 800x600: the window ends at the last, and so does what the program
    // was told.
    std::vector<std::string> storm;
    for (int i = 0; i < 60; ++i) {
        const int width = 500 + i * 37 % 500, height = 350 + i * 53 % 400;
        storm.insert(storm.end(), {"windowsize", id, std::to_string(width),
                                   std::to_string(width == 800 && height == 600 ? 601 : height)});
    }
    storm.insert(storm.end(), {"windowsize", id, "800", "600"});
    ASSERT_TRUE(server.Xdotool(storm));
    EXPECT_TRUE(WaitUntil([&] { return Sized(window, 800, 600) && LastResized(app) == ResizedTo(800, 600); }))
        << LastResized(app);

    // The program shrinks its window (OK), through the window manager.
    ClickOK(window, 800, 600);
    ASSERT_TRUE(app.Logged("program sets 400x300"));
    ASSERT_TRUE(app.Logged(ResizedTo(400, 300))) << LastResized(app);
    EXPECT_TRUE(WaitUntil([&] { return Sized(window, 400, 300); }));

    // Limits set at run time, the user's sizes asked with xdotool: the
    // window manager holds the window to the limits the program set last.
    std::vector<std::string> reported;
    FollowLimitsSetAtRunTime(
        app, window,
        [&](int width, int height) {
            return server.Xdotool({"windowsize", id, std::to_string(width), std::to_string(height)});
        },
        reported);
    const LimitStep& last = kLimitSteps[sizeof kLimitSteps / sizeof *kLimitSteps - 1];
    ClickCancel(window, last.width, last.height);

    const ProgramResult& result = app.Finish();
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    EXPECT_EQ(LastResized(app), reported.back()) << result.out;
    EXPECT_EQ(lines.back(), "main loop ended") << result.out << result.err;
}

TEST(WindowResizeImageDeathTest, SizedUnderAWindowManager)
{
    ServerWithWindowManager server;
    if (!server.Ready()) GTEST_SKIP() << server.Why();
    const DisplayOfServer display(server);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild([&] { UnderAWindowManager(server); }), ::testing::ExitedWithCode(0), "");
}

}  // namespace

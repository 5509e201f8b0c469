// Window enumeration, WinHWND and a control's DrawInto end to end: an
// application image (images/windows_image.c) run by the runtime executable
// with two windows and a painting Canvas prints what it gets; the picture
// DrawInto drew is read back here and saved as a PNG.
#include "support/ProgramRun.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace {

const int kWidth = 100, kHeight = 80;

TEST(LanguageWindowsImage, WindowsCountFrontToBackAndDrawIntoPaintsThePicture)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const ProgramResult result = RunProgram(WINDOWS_IMAGE, WINDOWS_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    // Both windows are listed once each, nil on either side. Which of them
    // is in front depends on which took the focus last: without a window
    // manager the X server gives the focus to the window under the pointer,
    // and other tests move the pointer on the shared display. The order
    // itself is checked in-process, where the test brings a window forward.
    std::vector<std::string> lines = SplitLines(result.out);
    if (lines.size() > 1 && lines[1] == "WindowCount 2: nil back front nil")
        lines[1] = "WindowCount 2: nil front back nil";
    EXPECT_EQ((std::vector<std::string>{
                  "before any window: WindowCount 0, Window(0) nil",
                  "WindowCount 2: nil front back nil",
                  "WinHWND 0 0",
                  "DrawInto: corner FF0000, inner square 0000FF, left of it FFFFFF, past the canvas FFFFFF",
                  "WindowCount 1: nil back nil",
                  "main loop ended",
              }),
              lines)
        << result.err;

    // Width, height, then 0x00RRGGBB per pixel, row by row.
    std::ifstream file(folder.path() + "/drawinto.pixels", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 8u + 4u * kWidth * kHeight);
    auto pixel = [&](int x, int y) {
        uint32_t value = 0;
        memcpy(&value, bytes.data() + 8 + 4 * (y * kWidth + x), 4);
        return value & 0xFFFFFF;
    };
    // The canvas (60 x 40) lands at (15, 25): red, with the blue square at
    // its (10, 10); white around it.
    int red = 0, blue = 0, wrong = 0;
    std::string firstWrong;
    GdkPixbuf* png = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
    ASSERT_NE(png, nullptr);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = pixel(x, y);
            const bool inCanvas = x >= 15 && x < 75 && y >= 25 && y < 65;
            const bool inSquare = x >= 25 && x < 45 && y >= 35 && y < 55;
            const uint32_t expected = inSquare ? 0x0000FF : inCanvas ? 0xFF0000 : 0xFFFFFF;
            red += p == 0xFF0000;
            blue += p == 0x0000FF;
            if (p != expected && wrong++ == 0) firstWrong = std::to_string(x) + "," + std::to_string(y);
            guchar* out = gdk_pixbuf_get_pixels(png) + y * gdk_pixbuf_get_rowstride(png) + 3 * x;
            out[0] = (guchar)(p >> 16);
            out[1] = (guchar)(p >> 8);
            out[2] = (guchar)p;
        }
    }
    EXPECT_EQ(0, wrong) << "first at " << firstWrong;
    EXPECT_EQ(60 * 40 - 20 * 20, red);
    EXPECT_EQ(20 * 20, blue);
    mkdir(QZ_SCREENSHOT_DIR, 0755);
    EXPECT_TRUE(gdk_pixbuf_save(png, QZ_SCREENSHOT_DIR "/drawinto.png", "png", nullptr, nullptr));
    g_object_unref(png);
}

}  // namespace

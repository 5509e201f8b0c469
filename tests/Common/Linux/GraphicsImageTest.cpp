// Drawing from compiled code: an application appended to apphost uses every
// property and method of the Graphics class in a Paint event, draws a
// gallery of shapes and pictures over a backdrop, and works with pictures
// (RGBSurface, packing, a BMP file); it prints what it reads and saves its
// window as graphics_gallery.png, whose pixels are probed here.
#include "SurfacePixels.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The checks run from cheap to detailed: how the program ended, its printed lines, the BMP file it
// wrote, then the saved window. An ASSERT stands wherever later steps need the result, so a run
// that fails early stops there; the EXPECTs let one run report several wrong values together.
TEST(GraphicsImageTest, DrawingFromCompiledCode)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    ScratchFolder folder;
    const std::string png = std::string(QZ_SCREENSHOT_DIR) + "/graphics_gallery.png";
    g_mkdir_with_parents(QZ_SCREENSHOT_DIR, 0755);
    // A picture left by an earlier run would otherwise be probed as if this run had drawn it.
    unlink(png.c_str());
    // The program learns where to save its window through the environment it inherits, so this
    // must come before the run. The variable is removed right after it, so that programs started
    // by later tests in this process do not see it.
    setenv("QZ_GALLERY_PNG", png.c_str(), 1);
    const ProgramResult result = RunProgram(GRAPHICS_IMAGE, GRAPHICS_IMAGE, {}, folder.path());
    unsetenv("QZ_GALLERY_PNG");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 0) << result.err;

    std::vector<std::string> lines = SplitLines(result.out);
    // The BMP file's name varies: its contents are compared byte for byte.
    std::string bmp;
    // The loop takes each line by reference because it edits the list in place: "bmp /some/name"
    // leaves "/some/name" in bmp and plain "bmp" in the list, which can then be compared whole.
    for (std::string& line : lines)
        if (line.compare(0, 4, "bmp ") == 0) {
            bmp = line.substr(4);
            line = "bmp";
        }
    // Comparing whole vectors makes a missing, extra or reordered line fail too. The packed bytes
    // are the width 3 and height 2 as little-endian 32-bit numbers, then four bytes a pixel in the
    // order blue, green, red, zero, top row first: 00 00 FF 00 is red.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "pixels 0000FF 808080, outside 0",
                         "packed 03 00 00 00 02 00 00 00 00 00 FF 00 00 FF 00 00 FF 00 00 00 FF FF FF 00 00 00 00 "
                         "00 80 80 80 00",
                         "saved 1",
                         "bmp",
                         "filled FF00FF, frame FFFFFF, outside 000000",
                         "size 420x320, font Serif 18",
                         "forecolor FF8000, pixel FF00FF",
                         "styles 1 1 1 then 0 1 1",
                         "pen 3x2, old renderer 1, copies 0, pages 0 to 0",
                         "bold wider 1, ascent within height 1, wrapped taller 1, empty 0 0",
                         "next page erased 1",
                         "screenshot 1",
                     }))
        << result.err;
    ASSERT_FALSE(bmp.empty());
    // 54 bytes of headers and two rows make 78: three pixels of 3 bytes are 9, padded to 12 a row.
    // Rows run bottom to top, so white, black and grey come first here though they come last in
    // the packed form.
    const unsigned char expected[78] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 96, 0, 0, 0, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0,  // white, black, grey; the pad zeroed
        0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0,           // red, green, blue
    };
    // The length is given because the array holds zero bytes; built from the pointer alone, the
    // string would end after the third byte.
    EXPECT_EQ(ReadTestFile(bmp), std::string(reinterpret_cast<const char*>(expected), 78));
    unlink(bmp.c_str());

    const Pixels window(png);
    ASSERT_TRUE(window.Loaded()) << png;
    // The background is read from a spot where nothing is drawn, so no fixed colour is assumed.
    // Both tables below depend on it, and a change to the gallery must leave this pixel bare.
    const uint32_t background = window.At(410, 100);
    struct Probe {
        int x, y;
        uint32_t colour;  // 1: the window's background
        const char* what;
    } probes[] = {
        {2, 2, 0x00C000, "the backdrop, under Paint"},
        {20, 20, 0xFF0000, "FillRect"},
        {40, 20, 0x0000FF, "DrawRect's edge"},
        {50, 20, 1, "DrawRect's inside"},
        {80, 20, 0x00FF00, "DrawLine"},
        {110, 10, 0x000000, "DrawOval's top"},
        {110, 20, 1, "DrawOval's inside"},
        {140, 20, 0xFF0000, "FillOval"},
        {175, 10, 0x0000FF, "DrawRoundRect's top"},
        {175, 20, 1, "DrawRoundRect's inside"},
        {160, 10, 1, "DrawRoundRect's rounded corner"},
        {215, 20, 0x00FF00, "FillRoundRect"},
        {200, 10, 1, "FillRoundRect's rounded corner"},
        {242, 12, 0x000000, "around the cleared part"},
        {250, 20, 1, "ClearRect"},
        {20, 40, 0x000000, "DrawPolygon's edge"},
        {15, 45, 1, "DrawPolygon's inside"},
        {45, 45, 0x0000FF, "FillPolygon"},
        {70, 45, 0xFF00FF, "Pixel"},
        {200, 50, 0xFF0000, "DrawPicture scaled twice: the red half"},
        {260, 50, 0x0000FF, "DrawPicture scaled twice: the blue half"},
        {285, 50, 1, "DrawPicture from 10 left of the picture: 10 to the right"},
        {295, 50, 0xFF0000, "then the red half"},
        {315, 50, 0x0000FF, "and the blue"},
        {360, 60, 0xFFA000, "the masked picture's middle"},
        {345, 60, 0x00A000, "inside the mask's disc"},
        {342, 42, 1, "outside the mask's disc"},
        {30, 230, 0xC00000, "RectShape"},
        {10, 230, 0x000000, "RectShape's 3-pixel border"},
        {80, 230, 0x00A0A0, "RoundRectShape"},
        {130, 230, 0xA000A0, "turned OvalShape"},
        {188, 240, 0xE0C000, "ArcShape"},
        {190, 221, 1, "outside the arc's 270 degrees"},
        {300, 240, 0x008000, "FigureShape"},
        {90, 285, 0xFF0000, "PixmapShape: the red half"},
        {110, 285, 0x0000FF, "PixmapShape: the blue half"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(window.At(p.x, p.y), p.colour == 1 ? background : p.colour) << p.what << " at " << p.x << "," << p.y;

    // Glyphs and icons have no single pixel with a dependable colour, so each box only needs a
    // least number of pixels that differ from the background. The underline's box is one row of 60
    // pixels, of which 50 must be inked.
    struct Ink {
        int left, top, right, bottom, least;
        const char* what;
    } inks[] = {
        {80, 40, 112, 72, 100, "the stop icon"},
        {115, 40, 147, 72, 100, "the note icon"},
        {150, 40, 182, 72, 100, "the caution icon"},
        {10, 110, 60, 130, 20, "plain text"},
        {70, 110, 120, 130, 20, "bold text"},
        {130, 110, 190, 130, 20, "italic text"},
        {200, 125, 260, 126, 50, "the underline on the baseline row"},
        {10, 138, 70, 200, 60, "text wrapped to 60 pixels, on several lines"},
        {290, 105, 400, 130, 40, "Serif 18"},
        {210, 200, 262, 270, 20, "CurveShape"},
        {330, 215, 410, 245, 30, "StringShape"},
        {10, 255, 72, 318, 300, "the turned PixmapShape"},
        {280, 270, 380, 318, 30, "the turned StringShape"},
    };
    for (const Ink& ink : inks)
        EXPECT_GE(window.CountOther(ink.left, ink.top, ink.right, ink.bottom, background), ink.least) << ink.what;
    // The wrapped text starts at x 10 and may be 60 wide, so it ends by 70; the box starts at 72,
    // leaving two pixels of slack.
    EXPECT_EQ(window.CountOther(72, 135, 125, 200, background), 0) << "nothing right of the wrap width";
    // This is the same row, 125, in which the underlined text must show its line; plain text must
    // leave it empty.
    EXPECT_EQ(window.CountOther(10, 125, 60, 126, background), 0) << "plain text stands on the baseline";
}

}  // namespace

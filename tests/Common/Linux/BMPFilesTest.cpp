// BMP files another program wrote (ImageMagick's defaults among them: the
// 124-byte header, bit fields, run-length data, tests/Common/graphics/
// fixtures) open through OpenAsPicture as the pictures they hold, without a
// failed-assertion alert; a BMP file with a header no BMP format has gives
// nil, also without one. The pictures are saved side by side, sixteen
// times their size, as build/tests/screenshots/bmp_files.png.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/graphics/PictureObject.h"
#include "SurfacePixels.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RuntimeObject* Open(const std::string& path)
{
    FolderItemImpUnix item(string(path.c_str()), FolderItemImpUnix::kPathAsGiven);
    return item.OpenAsImage((eOpenPictureFormat)0);
}

DrawablePane* SurfaceOf(RuntimeObject* picture)
{
    return dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(picture)->drawable);
}

void FilesOtherProgramsWrite()
{
    AlertRecorder alerts;
    const uint32_t kEight[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF}};
    const std::vector<std::string> names = {"eight.bmp",     "eight_alpha.bmp", "eight_565.bmp", "eight_rle8.bmp",
                                            "eight_os2.bmp", "two.bmp",         "mono.bmp"};
    const int kScale = 16, kGap = 8;
    GdkPixbuf* sheet = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, (int)names.size() * (9 * kScale + kGap), 2 * kScale);
    gdk_pixbuf_fill(sheet, 0x808080FF);
    int left = 0;
    for (const std::string& name : names) {
        HeldObject picture(Open(std::string(QZ_BMP_FIXTURES) + "/" + name));
        ASSERT_NE(picture.object, nullptr) << name;
        DrawablePane* surface = SurfaceOf(picture);
        int width = 0, height = 0;
        surface->getSize(width, height);
        EXPECT_EQ(height, 2) << name;
        const Pixels p(surface);
        if (name.compare(0, 5, "eight") == 0) {
            EXPECT_EQ(width, 4) << name;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x) EXPECT_EQ(p.At(x, y), kEight[y][x]) << name << " at " << x << ", " << y;
        } else if (name == "two.bmp") {
            // A 1-bit picture in red and blue, read by its palette.
            EXPECT_EQ(p.At(0, 0), 0xFF0000u);
            EXPECT_EQ(p.At(1, 0), 0x0000FFu);
            EXPECT_EQ(p.At(0, 1), 0x0000FFu);
        } else {
            // Black first in its palette: bit 0 is black.
            EXPECT_EQ(width, 9);
            for (int x = 0; x < 9; ++x) {
                EXPECT_EQ(p.At(x, 0), x % 2 ? 0xFFFFFFu : 0x000000u) << x;
                EXPECT_EQ(p.At(x, 1), x % 2 ? 0x000000u : 0xFFFFFFu) << x;
            }
        }
        GdkPixbuf* pixels = gdk_pixbuf_get_from_drawable(nullptr, surface->mPixmap, gdk_rgb_get_colormap(), 0, 0, 0, 0,
                                                         width, height);
        ASSERT_NE(pixels, nullptr);
        gdk_pixbuf_scale(pixels, sheet, left, 0, width * kScale, height * kScale, left, 0, kScale, kScale,
                         GDK_INTERP_NEAREST);
        g_object_unref(pixels);
        left += 9 * kScale + kGap;
    }
    g_mkdir_with_parents(QZ_SCREENSHOT_DIR, 0755);
    EXPECT_TRUE(gdk_pixbuf_save(sheet, QZ_SCREENSHOT_DIR "/bmp_files.png", "png", nullptr, nullptr));
    g_object_unref(sheet);

    // A file whose information header has a size no BMP format has.
    ScratchFolder folder;
    std::string odd = ReadTestFile(std::string(QZ_BMP_FIXTURES) + "/eight.bmp");
    odd[14] = (char)200;
    ASSERT_TRUE(WriteTestFile(folder / "odd.bmp", odd));
    EXPECT_EQ(Open(folder / "odd.bmp"), nullptr);
    EXPECT_EQ(alerts.count(), 0u) << "a file never puts up the failed-assertion alert";
}

TEST(BMPFilesDeathTest, FilesOtherProgramsWriteOpenAsTheirPictures)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(FilesOtherProgramsWrite), ::testing::ExitedWithCode(0), "");
}

}  // namespace

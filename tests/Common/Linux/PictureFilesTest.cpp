// Picture files opened by Unix folder items: each format read to the right
// size with probed pixels, whatever the file's name says, BMP files saved
// again byte for byte, and files that are no pictures refused.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/graphics/PictureObject.h"
#include "PictureBytes.h"
#include "SurfacePixels.h"
#include "support/FifoRescue.h"
#include "support/GtkChecks.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

namespace {

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000;

Pixels Of(RuntimeObject* picture)
{
    return Pixels(dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(picture)->drawable));
}

// Within a few steps of each channel (JPEG is lossy).
bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > 24) return false;
    return true;
}

// 16 x 8: red on the left half, blue on the right.
GdkPixbuf* Halves()
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 8);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            guchar* p = pixels + y * gdk_pixbuf_get_rowstride(pixbuf) + x * 3;
            p[0] = x < 8 ? 0xFF : 0;
            p[1] = 0;
            p[2] = x < 8 ? 0 : 0xFF;
        }
    return pixbuf;
}

RuntimeObject* Open(const std::string& path, eOpenPictureFormat format = (eOpenPictureFormat)0)
{
    FolderItemImpUnix item(string(path.c_str()), FolderItemImpUnix::kPathAsGiven);
    return item.OpenAsImage(format);
}

void EachFormatDecodes()
{
    ScratchFolder folder;
    GdkPixbuf* halves = Halves();
    for (const char* type : {"png", "jpeg", "tiff"}) {
        const std::string path = folder / (std::string("halves.") + type);
        ASSERT_TRUE(gdk_pixbuf_save(halves, path.c_str(), type, nullptr, nullptr)) << type;
        HeldObject picture(Open(path));
        ASSERT_NE(picture.object, nullptr) << type;
        Pixels p = Of(picture);
        EXPECT_EQ(pictureWidthGetter(picture, 0), 16) << type;
        EXPECT_EQ(pictureHeightGetter(picture, 0), 8) << type;
        EXPECT_TRUE(Near(p.At(3, 4), kRed)) << type;
        EXPECT_TRUE(Near(p.At(12, 4), kBlue)) << type;
    }
    // The bytes say what the file is, whatever its name says.
    const struct {
        const char* name;
        const char* type;
    } misnamed[] = {
        {"UPPER.PNG", "png"}, {"png.jpg", "png"}, {"png", "png"}, {"jpeg.png", "jpeg"}, {"tiff.jpg", "tiff"},
        {"png.xpm", "png"},
    };
    for (const auto& file : misnamed) {
        ASSERT_TRUE(gdk_pixbuf_save(halves, (folder / file.name).c_str(), file.type, nullptr, nullptr)) << file.name;
        HeldObject picture(Open(folder / file.name));
        ASSERT_NE(picture.object, nullptr) << file.name;
        EXPECT_EQ(pictureWidthGetter(picture, 0), 16) << file.name;
        EXPECT_TRUE(Near(Of(picture).At(3, 4), kRed)) << file.name;
    }
    g_object_unref(halves);

    // 2 x 1 GIF: a red and a green pixel.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0,
                                 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
    ASSERT_TRUE(WriteTestFile(folder / "two.gif", std::string(reinterpret_cast<const char*>(gif), sizeof gif)));
    const std::string xpm =
        "/* XPM */\nstatic char* p[] = {\n\"3 2 2 1\",\n\"r c #FF0000\",\n\". c #0000FF\",\n\"r..\",\n\".r.\"};\n";
    ASSERT_TRUE(WriteTestFile(folder / "three.xpm", xpm));
    const std::string xbm =
        "#define t_width 3\n#define t_height 2\nstatic unsigned char t_bits[] = {\n   0x01, 0x04 };\n";
    ASSERT_TRUE(WriteTestFile(folder / "three.xbm", xbm));
    const struct {
        const char* name;
        int width, height, x, y;
        uint32_t colour, other;  // at (x, y) and at (1, 0)
    } small[] = {
        {"two.gif", 2, 1, 0, 0, kRed, kGreen},
        {"three.xpm", 3, 2, 1, 1, kRed, kBlue},
        {"three.xbm", 3, 2, 2, 1, kBlack, kWhite},
    };
    for (const auto& c : small) {
        HeldObject picture(Open(folder / c.name));
        ASSERT_NE(picture.object, nullptr) << c.name;
        EXPECT_EQ(pictureWidthGetter(picture, 0), c.width) << c.name;
        EXPECT_EQ(pictureHeightGetter(picture, 0), c.height) << c.name;
        EXPECT_EQ(Of(picture).At(c.x, c.y), c.colour) << c.name;
        EXPECT_EQ(Of(picture).At(1, 0), c.other) << c.name;
    }
    HeldObject png(Open(folder / "halves.png"));
    SavePNG(dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(png.object)->drawable), "picture_file_png.png");
}

void BMPFilesSaveAgainByteForByte()
{
    ScratchFolder folder;
    // 3 x 2, rows padded to 12 bytes: blue, green, red above white, black, grey.
    const unsigned char bmp[78] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 96, 0, 0, 0, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0,
        0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0,
    };
    const std::string bytes(reinterpret_cast<const char*>(bmp), sizeof bmp);
    // Found by its first bytes, whatever the name.
    ASSERT_TRUE(WriteTestFile(folder / "picture.data", bytes));
    HeldObject picture(Open(folder / "picture.data"));
    ASSERT_NE(picture.object, nullptr);
    Pixels p = Of(picture);
    EXPECT_EQ(p.At(0, 0), kBlue);
    EXPECT_EQ(p.At(2, 0), kRed);
    EXPECT_EQ(p.At(2, 1), 0x808080u);
    FolderItemImpUnix copy(string((folder / "copy.bmp").c_str()), FolderItemImpUnix::kPathAsGiven);
    EXPECT_TRUE(copy.SaveAsPicture(reinterpret_cast<PictureObject*>(picture.object), (ePictureFormat)0));
    EXPECT_EQ(ReadTestFile(folder / "copy.bmp"), bytes);

    // Files that are not pictures, or not what their names say.
    RaiseRecorder raises;
    ASSERT_TRUE(WriteTestFile(folder / "text.png", "not a picture at all"));
    ASSERT_TRUE(WriteTestFile(folder / "cut.bmp", bytes.substr(0, 60)));
    ASSERT_TRUE(WriteTestFile(folder / "plain.txt", "hello"));
    ASSERT_TRUE(WriteTestFile(folder / "empty.gif", ""));
    for (const char* name : {"text.png", "cut.bmp", "plain.txt", "empty.gif", "missing.png"})
        EXPECT_EQ(Open(folder / name), nullptr) << name;
    EXPECT_TRUE(raises.raised().empty());
    EXPECT_EQ(Open(folder / "picture.data", (eOpenPictureFormat)150), nullptr);
    ASSERT_EQ(raises.count("UnsupportedFormatException"), 1);
}

// Bytes this process has read from files and pipes so far.
long long BytesRead()
{
    FILE* io = fopen("/proc/self/io", "r");
    if (!io) return -1;
    long long bytes = -1;
    char line[128];
    while (fgets(line, sizeof line, io))
        if (sscanf(line, "rchar: %lld", &bytes) == 1) break;
    fclose(io);
    return bytes;
}

using picturebytes::BmpHead;
using picturebytes::Little;
using picturebytes::SavedPixbuf;

// Each file declares a picture 40000 pixels wide, over the largest side a
// surface takes, or one within that side whose pixels would pass the budget
// in bytes (a GIF may do so by a frame alone), and is followed by 4 MiB
// that no picture of it needs: the size is refused as soon as it is read,
// and the rest is never read. TIFF's reader takes the size from a directory
// that may lie anywhere in the file, so it reads the whole file first (at
// most what a picture of the largest size takes) and refuses the size
// before it allocates pixels.
void OversizedPicturesAreRefusedUnread()
{
    ScratchFolder folder;
    const std::string junk(4 << 20, '\x5A');
    const std::string gif = "GIF89a" + Little(40000, 2) + Little(1, 2) + std::string("\x80\0\0\xFF\0\0\0\0\xFF", 9) +
                            "," + Little(0, 4) + Little(40000, 2) + Little(1, 2) + std::string("\0\2\2\x44\1\0;", 7);
    const std::string png = SavedPixbuf("png", 40000, 1), jpeg = SavedPixbuf("jpeg", 40000, 1),
                      tiff = SavedPixbuf("tiff", 40000, 1);
    EXPECT_FALSE(png.empty());
    EXPECT_FALSE(jpeg.empty());
    EXPECT_FALSE(tiff.empty());
    const struct {
        const char* name;
        std::string bytes;
        bool readWhole;
    } files[] = {
        {"wide.png", png + junk, false},
        {"wide.jpg", jpeg + junk, false},
        {"wide.gif", gif + junk, false},
        {"wide.bmp", BmpHead(40000, 1) + junk, false},
        {"wide.xbm", "#define w_width 40000\n#define w_height 1000\nstatic unsigned char w_bits[] = {\n" + junk, false},
        {"wide.xpm", "/* XPM */\nstatic char* w[] = {\n\"40000 1000 1 1\",\n\"r c #FF0000\",\n" + junk, false},
        {"wide.tif", tiff + junk, true},
        {"big.gif", picturebytes::Gif(20000, 20000, {{0, 0, 1, 1, 1}}) + junk, false},
        {"far frame.gif", picturebytes::Gif(59, 1, {{30551, 25640, 29761, 8296, 4}}) + junk, false},
        {"big frame.gif", picturebytes::Gif(10, 1, {{0, 0, 21589, 11590, 4}}) + junk, false},
        {"big.png", picturebytes::PngHead(16000, 16000) + junk, false},
        {"big.bmp", BmpHead(20000, 20000) + junk, false},
        {"big.xbm", "#define b_width 30000\n#define b_height 30000\nstatic unsigned char b_bits[] = {\n" + junk, false},
        {"big.xpm", "/* XPM */\nstatic char* b[] = {\n\"30000 30000 1 1\",\n\"r c #FF0000\",\n" + junk, false},
        {"big.tif", picturebytes::TiffHead(20000, 20000) + junk, true},
    };
    for (const auto& file : files) {
        ASSERT_TRUE(WriteTestFile(folder / file.name, file.bytes)) << file.name;
        const long long before = BytesRead();
        ASSERT_GE(before, 0) << "the bytes read are counted in /proc/self/io";
        EXPECT_EQ(Open(folder / file.name), nullptr) << file.name;
        if (!file.readWhole) {
            EXPECT_LT(BytesRead() - before, 1 << 20) << file.name << " was read on";
        }
    }

    // The largest side opens; one more does not.
    for (int width : {32767, 32768}) {
        const std::string name = "strip" + std::to_string(width) + ".png";
        const std::string strip = SavedPixbuf("png", width, 1);
        EXPECT_FALSE(strip.empty()) << width;
        ASSERT_TRUE(WriteTestFile(folder / name, strip));
        HeldObject picture(Open(folder / name));
        EXPECT_EQ(picture.object != nullptr, width == 32767) << width;
        if (picture.object) {
            EXPECT_EQ(pictureWidthGetter(picture, 0), width);
        }
    }
}

// A FIFO no program writes to, whatever its name, and a folder named as a
// picture are no picture, and say so at once: the open of the FIFO, to
// read the picture's kind from its first bytes or to decode it, would wait
// for a writer.
void NoRegularFileIsNoPicture()
{
    ScratchFolder folder;
    for (const char* name : {"pipe", "pipe.gif", "pipe.png", "pipe.xpm", "pipe.jpg"}) {
        const std::string path = folder / name;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << name;
        RuntimeObject* picture = nullptr;
        EXPECT_FALSE(CallNeededFifoRescue(path, [&] { picture = Open(path); })) << name << ": waited for a writer";
        EXPECT_EQ(picture, nullptr) << name;
        HeldObject held(picture);
    }
    ASSERT_EQ(mkdir((folder / "folder.png").c_str(), 0700), 0);
    EXPECT_EQ(Open(folder / "folder.png"), nullptr);
}

void PictureFilesUnderX()
{
    EachFormatDecodes();
    BMPFilesSaveAgainByteForByte();
    OversizedPicturesAreRefusedUnread();
    NoRegularFileIsNoPicture();
}

TEST(PictureFilesDeathTest, EachFormatOpensAndBMPSavesAgain)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(PictureFilesUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace

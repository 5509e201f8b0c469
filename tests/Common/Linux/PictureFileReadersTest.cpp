// The picture file readers without a display: XPM and XBM headers read as
// GDK's readers read them (each case is also given to GDK's reader, which
// must agree), sizes refused at the largest side before anything more is
// read, BMP files read only as far as their picture goes, and no picture
// made of what its reader never decoded.
#include "Common/Linux/PictureFileReaders.h"
#include "PictureBytes.h"
#include "Universal/FileIO/MemoryStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using picturebytes::BmpHead;
using picturebytes::Little;
using picturebytes::ReadPictureBytes;
using picturebytes::SavedPixbuf;
using picturebytes::WithSide;

// The picture GDK's reader of `type` makes of the bytes, as "WxH", or
// "none".
std::string GdkReads(const char* type, const std::string& bytes)
{
    int width = 0, height = 0;
    return picturebytes::GdkReads(type, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &width, &height)
               ? std::to_string(width) + "x" + std::to_string(height)
               : "none";
}

std::string Xpm(const std::string& before, const std::string& values)
{
    return before + "\"" + values + "\",\n\"r c #FF0000\",\n\". c #0000FF\",\n\"r..\",\n\".r.\"};\n";
}

TEST(PictureFileReaders, XPMHeadersAreFoundAsGDKFindsThem)
{
    const std::string plain = "/* XPM */\nstatic char* p[] = {\n";
    const struct {
        const char* what;
        std::string file;
        const char* header;  // "WxH", or "none"
    } cases[] = {
        {"plain", Xpm(plain, "3 2 2 1"), "3x2"},
        {"a comment before the values", Xpm(plain + "/* \"9 9 9 9\" */ ", "3 2 2 1"), "3x2"},
        {"a slash before the brace hides it", Xpm("/* XPM */ static char* p[] = /{ {", "3 2 2 1"), "3x2"},
        {"no word XPM", Xpm("/*XPM*/\nstatic char* p[] = {\n", "3 2 2 1"), "none"},
        {"no brace", "/* XPM */ \"3 2 2 1\"", "none"},
        {"two numbers", Xpm(plain, "3 2"), "none"},
        {"no closing quote", plain + "\"3 2 2 1", "none"},
    };
    for (const auto& c : cases) {
        FilePtr file(c.file.data(), (int)c.file.size());
        XPMHeader header;
        const bool read = ReadXPMHeader(&file, &header);
        EXPECT_EQ(read ? std::to_string(header.width) + "x" + std::to_string(header.height) : "none", c.header)
            << c.what;
        EXPECT_EQ(GdkReads("xpm", c.file), c.header) << c.what << ": GDK's reader";
    }
    // Numbers past the range of an int read as its largest.
    const std::string huge = Xpm(plain, "99999999999 2 2 1");
    FilePtr file(huge.data(), (int)huge.size());
    XPMHeader header;
    ASSERT_TRUE(ReadXPMHeader(&file, &header));
    EXPECT_FALSE(FitsSurface(header.width, header.height));
}

TEST(PictureFileReaders, XBMSizesAreCheckedUpToTheBits)
{
    const std::string bits = "static unsigned char t_bits[] = {\n 0x01, 0x04 };\n";
    const struct {
        const char* what;
        std::string file;
        bool fits;
    } cases[] = {
        {"small", "#define t_width 3\n#define t_height 2\n" + bits, true},
        {"too wide", "#define t_width 40000\n#define t_height 2\n" + bits, false},
        {"too high, defined again smaller", "#define t_height 40000\n#define t_width 3\n#define t_height 2\n" + bits,
         false},
        {"a define after the bits", "#define t_width 3\n#define t_height 2\n" + bits + "#define u_width 40000\n", true},
        {"bits of a form read further", "#define t_width 3\n#define t_height 2\nstatic short t_bits[] = {\n 1 };\n"
                                        "#define u_width 40000\n",
         false},
        {"a name without a kind", "#define width 40000\n#define t_height 2\n" + bits, false},
    };
    for (const auto& c : cases) {
        FilePtr file(c.file.data(), (int)c.file.size());
        EXPECT_EQ(XBMSizeFits(&file), c.fits) << c.what;
    }
}

TEST(PictureFileReaders, PixbufPicturesStopAtTheLargestSide)
{
    const std::string png = SavedPixbuf("png", 3, 2);
    EXPECT_FALSE(png.empty());
    for (int side : {2, 3}) {
        FilePtr file(png.data(), (int)png.size());
        GdkPixbuf* pixbuf = ReadPixbufPicture("png", &file, nullptr, WithSide(side));
        EXPECT_EQ(pixbuf != nullptr, side == 3) << side;
        if (pixbuf) g_object_unref(pixbuf);
    }
    // Refused at its header: nothing past the first 64 KiB is read.
    const std::string widePng = SavedPixbuf("png", 40000, 1);
    EXPECT_FALSE(widePng.empty());
    const std::string wide = widePng + std::string(1 << 20, 'Z');
    FilePtr file(wide.data(), (int)wide.size());
    EXPECT_EQ(ReadPixbufPicture("png", &file), nullptr);
    EXPECT_LE(file.GetPosition(), 65536);
    // A file longer than the limits allow is not read to its end.
    PictureLimits small = kPictureLimits;
    small.mostBytes = 2 << 20;
    const std::string padded = png + std::string(small.mostBytes, 'Z');
    FilePtr longer(padded.data(), (int)padded.size());
    EXPECT_EQ(ReadPixbufPicture("png", &longer, nullptr, small), nullptr);
    EXPECT_EQ((uint64_t)longer.GetPosition(), small.mostBytes + 1);
}

// Files whose pictures fit the largest side but not the budget are refused
// at the size they declare, before the reader makes their pixels: GDK's
// readers would make a picture of a header alone (a GIF's screen, a PNG's
// header chunk) and give it back when the data ends there.
TEST(PictureFileReaders, PicturesPastTheBudgetAreRefusedAtTheirSize)
{
    const struct {
        const char* type;
        std::string file;
    } cases[] = {
        {"gif", picturebytes::Gif(20000, 20000, {{0, 0, 1, 1, 1}})},
        {"png", picturebytes::PngHead(16000, 16000)},
        // Whole, its pixels at 4 bytes a pixel fit the budget; beside the
        // reader's own part they do not.
        {"png", picturebytes::Png(10240, 9830, 1, 0, 9830)},
        {"tiff", picturebytes::TiffHead(20000, 20000)},
        {"xbm", "#define b_width 30000\n#define b_height 30000\nstatic unsigned char b_bits[] = {\n 0x01 };\n"},
        {"xpm", Xpm("/* XPM */\nstatic char* p[] = {\n", "30000 30000 2 1")},
    };
    for (const auto& c : cases) {
        GdkPixbuf* pixbuf = ReadPictureBytes(c.type, c.file);
        EXPECT_EQ(pixbuf, nullptr) << c.type;
        if (pixbuf) g_object_unref(pixbuf);
    }
    unsigned long length = 0;
    const std::string bmp = BmpHead(20000, 20000);
    FilePtr file(bmp.data(), (int)bmp.size());
    uint8_t* bytes = ReadBMPFile(&file, &length);
    EXPECT_EQ(bytes, nullptr);
    free(bytes);
}

// Counts the critical warnings GdkPixbuf gives while it lives (a program
// run with fatal warnings would end at the first).
class PixbufCriticals {
public:
    PixbufCriticals() : mHandler(g_log_set_handler("GdkPixbuf", G_LOG_LEVEL_CRITICAL, Count, &mCount)) {}
    ~PixbufCriticals() { g_log_remove_handler("GdkPixbuf", mHandler); }
    int count() const { return mCount; }

private:
    static void Count(const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); }
    int mCount = 0;
    guint mHandler;
};

// GDK's GIF reader announces the screen's size, and makes each frame's
// pixels at the frame's own size: every frame is checked first, its size
// and its place on the screen. A frame with a side of 0 is refused before
// the reader, which fails on it only after GdkPixbuf has warned that no
// picture can be made of it.
TEST(PictureFileReaders, EveryGIFFrameIsCheckedBeforeTheReaderGetsIt)
{
    using picturebytes::Gif;
    // An oversized frame after a graphic control extension, with a table of
    // colours of its own.
    const std::string screen = Gif(4, 4, {});
    const std::string extended = screen.substr(0, screen.size() - 1) + std::string("!\xF9\x04\0\0\0\0\0", 8) +
                                 "," + Little(0, 4) + Little(20000, 2) + Little(20000, 2) +
                                 std::string("\x80\0\0\0\xFF\xFF\xFF\x02\x01\x44\0;", 13);
    const struct {
        const char* what;
        std::string file;
        int side;
        bool fits;
    } cases[] = {
        {"a frame filling the screen", Gif(4, 4, {{0, 0, 4, 4, 16}}), kPictureMaxSide, true},
        {"two frames on the screen", Gif(4, 4, {{0, 0, 4, 4, 16}, {2, 2, 2, 2, 4}}), kPictureMaxSide, true},
        {"a frame of no pixels", Gif(4, 4, {{1, 1, 0, 0, 0}}), kPictureMaxSide, false},
        {"a frame of no width", Gif(4, 4, {{1, 1, 0, 4, 0}}), kPictureMaxSide, false},
        {"a frame of no height", Gif(4, 4, {{1, 1, 4, 0, 0}}), kPictureMaxSide, false},
        {"a second frame of no pixels", Gif(4, 4, {{0, 0, 4, 4, 16}, {0, 0, 0, 0, 0}}), kPictureMaxSide, false},
        {"cut short after a frame of no pixels", Gif(4, 4, {{0, 0, 0, 0, 0}}).substr(0, 30), kPictureMaxSide, false},
        {"a huge frame far off a small screen", Gif(59, 1, {{30551, 25640, 29761, 8296, 4}}), kPictureMaxSide, false},
        {"a frame past the budget", Gif(10, 1, {{0, 0, 21589, 11590, 4}}), kPictureMaxSide, false},
        {"a frame placed past the side", Gif(10, 1, {{32700, 0, 100, 1, 4}}), kPictureMaxSide, false},
        {"an oversized second frame", Gif(4, 4, {{0, 0, 4, 4, 16}, {0, 0, 65, 1, 4}}), 64, false},
        {"a frame past a small side", Gif(4, 4, {{0, 0, 65, 1, 4}}), 64, false},
        {"after an extension and a colour table", extended, kPictureMaxSide, false},
        {"cut short in a frame's place", Gif(4, 4, {{0, 0, 20000, 20000, 4}}).substr(0, 25), kPictureMaxSide, true},
        {"no GIF at all", "GIT89a", kPictureMaxSide, true},
    };
    for (const auto& c : cases) {
        FilePtr file(c.file.data(), (int)c.file.size());
        PictureCost cost;
        EXPECT_EQ(GIFDecodeCost(&file, WithSide(c.side), &cost), c.fits) << c.what;
        if (c.fits) continue;
        PixbufCriticals criticals;
        GdkPixbuf* pixbuf = ReadPictureBytes("gif", c.file, WithSide(c.side));
        EXPECT_EQ(pixbuf, nullptr) << c.what;
        EXPECT_EQ(criticals.count(), 0) << c.what;
        if (pixbuf) g_object_unref(pixbuf);
    }
    // Frames that fit are read as before: a picture of the screen's size.
    EXPECT_EQ(GdkReads("gif", Gif(4, 4, {{0, 0, 4, 4, 16}, {2, 2, 2, 2, 4}})), "4x4");
    GdkPixbuf* pixbuf = ReadPictureBytes("gif", Gif(4, 4, {{0, 0, 4, 4, 16}, {2, 2, 2, 2, 4}}));
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 4);
    g_object_unref(pixbuf);
    // An animation of the most frames is read; one frame more is refused.
    PictureLimits fewFrames = kPictureLimits;
    fewFrames.mostFrames = 3;
    for (int frames : {fewFrames.mostFrames, fewFrames.mostFrames + 1}) {
        const std::vector<picturebytes::GifFrame> each((size_t)frames, picturebytes::GifFrame{0, 0, 4, 4, 16});
        GdkPixbuf* animation = ReadPictureBytes("gif", Gif(4, 4, each), fewFrames);
        EXPECT_EQ(animation != nullptr, frames <= fewFrames.mostFrames) << frames << " frames";
        if (animation) g_object_unref(animation);
    }
}

// A picture is only ever made of what its reader decoded: a reader that
// reports an error gives none (the TIFF reader has made the picture before
// it finds samples it cannot read, the GIF reader gives the frames of a
// file cut short), and neither does a PNG or JPEG file that does not hold
// all it declares, whose readers would say nothing. Each whole file opens.
TEST(PictureFileReaders, PicturesOfWhatWasNeverDecodedAreNone)
{
    using picturebytes::Png;
    using picturebytes::Tiff;
    const std::string png = SavedPixbuf("png", 16, 16), jpeg = SavedPixbuf("jpeg", 16, 16);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());
    const std::string progressive = picturebytes::Jpeg(64, 64, 3, true, 4);
    const std::string gif = picturebytes::Gif(4, 4, {{0, 0, 4, 4, 16}});
    const std::string tiff = Tiff(4, 4, 8, 3, 2, 1, true);
    const struct {
        const char* what;
        const char* type;
        std::string file;
        int width;  // of the picture made, 0 for none
    } cases[] = {
        {"PNG", "png", png, 16},
        {"PNG cut in its data", "png", png.substr(0, png.size() * 6 / 10), 0},
        {"PNG without its end", "png", png.substr(0, png.size() - 12), 0},
        {"PNG data that end before the last row", "png", Png(40, 40, 8, 2, 39), 0},
        {"interlaced PNG", "png", Png(40, 40, 8, 2, 80, true), 40},
        {"interlaced PNG data that end in the last pass", "png", Png(40, 40, 8, 2, 40, true), 0},
        {"JPEG", "jpeg", jpeg, 16},
        {"JPEG cut in its data", "jpeg", jpeg.substr(0, jpeg.size() - 20), 0},
        {"JPEG without its end marker", "jpeg", jpeg.substr(0, jpeg.size() - 2), 0},
        {"progressive JPEG", "jpeg", progressive, 64},
        {"progressive JPEG cut in its last scans", "jpeg", progressive.substr(0, progressive.size() - 20), 0},
        {"GIF", "gif", gif, 4},
        {"GIF cut in its frame's data", "gif", gif.substr(0, gif.size() - 3), 0},
        {"GIF without its trailer", "gif", gif.substr(0, gif.size() - 1), 0},
        {"TIFF of 8-bit RGB", "tiff", tiff, 4},
        {"TIFF cut in its strip", "tiff", tiff.substr(0, tiff.size() - 10), 0},
        {"TIFF of 32-bit floating point RGB", "tiff", Tiff(4, 4, 32, 3, 2, 3, true), 0},
        {"TIFF of 16-bit floating point RGB", "tiff", Tiff(4, 4, 16, 3, 2, 3, true), 0},
        {"TIFF of 16-bit CMYK", "tiff", Tiff(4, 4, 16, 4, 5, 1, true), 0},
        {"TIFF of 32-bit integers", "tiff", Tiff(4, 4, 32, 1, 1, 1, true), 0},
        {"TIFF of 200 samples of 4 bits", "tiff", Tiff(4, 4, 4, 200, 1, 1, true), 0},
    };
    for (const auto& c : cases) {
        GdkPixbuf* pixbuf = ReadPictureBytes(c.type, c.file);
        EXPECT_EQ(pixbuf ? gdk_pixbuf_get_width(pixbuf) : 0, c.width) << c.what;
        if (pixbuf) g_object_unref(pixbuf);
    }
}

TEST(PictureFileReaders, BMPFilesAreReadAsFarAsTheirPicture)
{
    const std::string runLength = picturebytes::BmpRunLength8(9000, 9000);
    const struct {
        const char* what;
        std::string file;
        bool read;
        unsigned long length;
    } cases[] = {
        {"3 x 2 and more", BmpHead(3, 2) + std::string(24, '\x7F') + std::string(1000, 'Z'), true, 78},
        {"cut short", BmpHead(3, 2) + std::string(10, '\x7F'), true, 64},
        {"an information header of no BMP format", BmpHead(3, 2, 100) + std::string(1000, 'Z'), true, 54},
        {"too wide", BmpHead(40000, 1) + std::string(120000, '\x7F'), false, 0},
        {"rows far away", BmpHead(3, 2).replace(10, 4, Little(0x10000000, 4)), true, 54},
        {"rows past 2 GiB", BmpHead(3, 2).replace(10, 4, Little(0x7FFFFFF0, 4)), false, 0},
        // 243 MB of pixels in 666 KB: what run-length data of that size
        // could take at most does not count, the file's bytes do.
        {"run-length 9000 x 9000", runLength, true, (unsigned long)runLength.size()},
        {"empty", "", false, 0},
    };
    for (const auto& c : cases) {
        FilePtr file(c.file.data(), (int)c.file.size());
        unsigned long length = 99;
        uint8_t* bytes = ReadBMPFile(&file, &length);
        EXPECT_EQ(bytes != nullptr, c.read) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        if (bytes) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), c.file.substr(0, length)) << c.what;
        }
        free(bytes);
    }
}

// A BMP file's bytes and its pixels are held together beside the reader's
// own part (kPictureDecoderBytes), all within the limits: under 4 MiB, a
// picture whose bytes and pixels leave room for that part is read, and one
// whose bytes and pixels fit only without it is refused, though its pixels
// at 4 bytes each fit beside that part.
TEST(PictureFileReaders, BMPFilesAreHeldWithTheReadersOwnPart)
{
    PictureLimits limits = kPictureLimits;
    limits.mostBytes = 4 << 20;
    const struct {
        int width, height;
        bool read;
    } cases[] = {
        {1024, 256, true},   // 1.5 MiB of bytes and pixels, 1 MiB more
        {1024, 640, false},  // 3.75 MiB, 1 MiB more
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        ASSERT_TRUE(FitsSurface(c.width, c.height, limits)) << what;
        const std::string bmp = BmpHead(c.width, c.height) + std::string((size_t)c.width * 3 * c.height, '\x7F');
        const uint64_t heldWithout = bmp.size() + PixbufBytes(c.width, c.height, 3);
        ASSERT_LE(heldWithout, limits.mostBytes) << what;
        ASSERT_EQ(heldWithout + kPictureDecoderBytes <= limits.mostBytes, c.read) << what;
        FilePtr file(bmp.data(), (int)bmp.size());
        unsigned long length = 0;
        uint8_t* bytes = ReadBMPFile(&file, &length, limits);
        EXPECT_EQ(bytes != nullptr, c.read) << what;
        EXPECT_EQ(length, c.read ? bmp.size() : 0u) << what;
        free(bytes);
    }
}

}  // namespace

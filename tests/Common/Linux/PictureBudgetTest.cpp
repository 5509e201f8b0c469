// Hostile picture files, each opened by a process of its own as
// OpenAsPicture opens it: each is refused, or opens, within the memory one
// picture may take and a bound of seconds, and a 12,000 x 8,000 photograph
// still opens. The files are made here (the large ones sparse, or of a few
// repeated bytes).
#include "PictureBytes.h"
#include "support/ProgramRun.h"
#include "support/Run32.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using picturebytes::Gif;
using picturebytes::GifFrame;
using picturebytes::Jpeg;

// What a process that opens one picture may reach: the 384 MiB one picture
// may hold, and the runtime, GTK and the emulator beside it.
const long kMostPeakKilobytes = 600 * 1000 * 1000 / 1024;
// Far beyond what opening any of these files takes on a loaded machine;
// the faults took many minutes.
const int kKillSeconds = 300;
// What opening one of them may take: several times what the slowest of
// them takes under the emulator on a loaded machine (some 10 s), and far
// less than the faults took.
const long long kMostMilliseconds = 60000;

struct Opened {
    bool ended = false;  // before the kill
    std::string made;    // "picture W H" or "nil"
    long peak = -1;      // kB
    long long milliseconds = -1;
};

Opened OpenInHost(const std::string& path)
{
    std::vector<std::string> words = {"timeout", "-s", "KILL", std::to_string(kKillSeconds)};
    for (const std::string& word : Launch32Prefix()) words.push_back(word);
    words.push_back(PICTURE_HOST);
    words.push_back(path);
    const ProgramResult result = RunCommand("timeout", words, "/");
    Opened opened;
    opened.ended = result.exited && result.status == 0;
    const char* out = result.out.c_str();
    int width = 0, height = 0;
    if (sscanf(out, "picture %d %d", &width, &height) == 2)
        opened.made = "picture " + std::to_string(width) + " " + std::to_string(height);
    else if (strncmp(out, "nil", 3) == 0)
        opened.made = "nil";
    const char* peak = strstr(out, "peak ");
    if (peak) opened.peak = atol(peak + 5);
    const char* took = strstr(out, "milliseconds ");
    if (took) opened.milliseconds = atoll(took + 13);
    return opened;
}

bool WriteFile(const std::string& path, const std::string& bytes, off_t length = 0)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool written = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    // A longer length makes the rest a hole: zeros that take no disk.
    if (length > (off_t)bytes.size() && ftruncate(fd, length) != 0) written = false;
    return close(fd) == 0 && written;
}

// A PNG file whose header declares a picture of `width` x `height`, whose
// text says it is a 1 x 1 XPM picture, and whose pixel data are missing.
std::string PngClaimingXpm(uint32_t width, uint32_t height)
{
    using picturebytes::PngChunk;
    return picturebytes::PngSignature() + picturebytes::PngHeader(width, height) +
           PngChunk("tEXt", std::string("Comment\0 XPM {\"1 1 1 1\" } ", 27)) + PngChunk("IDAT", "");
}

TEST(PictureBudget, HostileFilesStayWithinTheBudget)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    ScratchFolder folder;
    std::vector<GifFrame> manyFrames(100000, GifFrame{0, 0, 1, 1, 1});
    const std::string sixteen = picturebytes::SavedPixbuf("tiff", 16, 16);
    ASSERT_FALSE(sixteen.empty());
    const struct {
        const char* name;
        std::string bytes;
        off_t length;      // past the bytes, a hole
        const char* made;  // what opening it must make
    } files[] = {
        // Progressive: every coefficient is buffered, and the picture drawn
        // again after each of the 50 scans.
        {"progressive cmyk.jpg", Jpeg(10000, 10000, 4, true, 50), 0, "nil"},
        {"progressive rgb.jpg", Jpeg(10000, 10000, 3, true, 30), 0, "nil"},
        // Within the memory, but drawn a thousand times.
        {"many scans.jpg", Jpeg(2000, 2000, 3, true, 1000), 0, "nil"},
        // Drawn after every scan: a row at a time, a whole block at a time
        // however narrow the picture, with a cost for each scan besides.
        // The first two made the most pixel passes the budget takes.
        {"grey at the passes.jpg", Jpeg(1024, 1024, 1, true, 512), 0, "nil"},
        {"narrow at the passes.jpg", Jpeg(1, 32767, 1, true, 16384), 0, "nil"},
        {"narrow.jpg", Jpeg(1, 32767, 1, true, 2048), 0, "nil"},
        {"tall.jpg", Jpeg(1, 8192, 1, true, 1024), 0, "nil"},
        {"a million scans.jpg", Jpeg(8, 8, 1, true, 1000000), 0, "nil"},
        {"three million scans.jpg", Jpeg(8, 8, 1, true, 3000000), 0, "nil"},
        // A photograph in ten progressive scans still opens.
        {"progressive photograph.jpg", Jpeg(2000, 1500, 3, true, 10, 2, 2), 0, "picture 2000 1500"},
        // Three whole-screen frames, each restoring what it covered.
        {"restoring frames.gif", Gif(10000, 10000, {{0, 0, 10000, 10000, 1}, {0, 0, 10000, 10000, 1},
                                                   {0, 0, 10000, 10000, 1}}, 3), 0, "nil"},
        // 100,000 frames of a pixel.
        {"many frames.gif", Gif(1, 1, manyFrames), 0, "nil"},
        // 30 MB of data for a picture of one pixel: read once, linearly.
        {"long data.gif", Gif(1, 1, {{0, 0, 1, 1, 1}}, -1, 80000000), 0, "picture 1 1"},
        // 243 MB of pixels in 666 KB of runs.
        {"run-length.bmp", picturebytes::BmpRunLength8(9000, 9000), 0, "picture 9000 9000"},
        // A 16 x 16 TIFF followed by 1.1 GB nobody needs.
        {"padded.tif", sixteen, 1100000000, "picture 16 16"},
        // 60 million colours for one pixel.
        {"colours.xpm", "/* XPM */\nstatic char* c[] = {\n\"1 1 60000000 1\",\n\"a c #FF0000\",\n\"a\"};\n", 0,
         "nil"},
        // A PNG named as XPM, whose text holds an XPM header of one pixel.
        {"png inside.xpm", PngClaimingXpm(16000, 16000), 0, "nil"},
    };
    for (const auto& file : files) {
        const std::string path = folder / file.name;
        ASSERT_TRUE(WriteFile(path, file.bytes, file.length)) << file.name;
        const Opened opened = OpenInHost(path);
        EXPECT_TRUE(opened.ended) << file.name << " was not opened within " << kKillSeconds << " s";
        EXPECT_EQ(opened.made, file.made) << file.name;
        EXPECT_GT(opened.peak, 0) << file.name;
        EXPECT_LE(opened.peak, kMostPeakKilobytes) << file.name;
        // Refusing is a matter of reading headers, and what is opened
        // takes no longer than the largest file the budget admits.
        EXPECT_GE(opened.milliseconds, 0) << file.name;
        EXPECT_LT(opened.milliseconds, kMostMilliseconds) << file.name;
        printf("%s: %s, peak %ld kB, %lld ms\n", file.name, opened.made.c_str(), opened.peak, opened.milliseconds);
        unlink(path.c_str());
    }
}

// A photograph of 12,000 x 8,000 pixels (a baseline JPEG, sampled as
// cameras sample, its 288 MB of pixels within the budget) still opens.
TEST(PictureBudget, APhotographOf12000By8000Opens)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    ScratchFolder folder;
    const std::string path = folder / "photograph.jpg";
    ASSERT_TRUE(WriteFile(path, Jpeg(12000, 8000, 3, false, 1, 2, 2)));
    const Opened opened = OpenInHost(path);
    EXPECT_TRUE(opened.ended);
    EXPECT_EQ(opened.made, "picture 12000 8000");
    EXPECT_LE(opened.peak, kMostPeakKilobytes);
    printf("photograph: %s, peak %ld kB, %lld ms\n", opened.made.c_str(), opened.peak, opened.milliseconds);
}

}  // namespace

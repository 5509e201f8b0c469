// The walk over a JPEG file's markers that costs its reading before the
// reader sees it, held to what the reader does with the same bytes.
#include "Common/Linux/JPEGDecodeCost.h"
#include "PictureBytes.h"
#include "Universal/FileIO/MemoryStreams.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>

namespace {

// The runtime's limits scaled down (as the picture file fuzzer scales
// them), so that pictures of a few hundred pixels a side pass them.
PictureLimits SmallLimits()
{
    PictureLimits limits = kPictureLimits;
    limits.mostBytes = kPictureDecoderBytes + (1 << 20);
    limits.mostPixelPasses = 1 << 20;
    return limits;
}

// The reader takes a segment whose length reads below 2 for one of no
// bytes and goes on after it: the walk does too, so such a segment, before
// the frame header or before the scans, costs what the file without it
// costs, and a file the walk refuses without it is refused with it.
TEST(JPEGDecodeCost, SegmentsOfNoLengthCostAsTheFileWithoutThem)
{
    using picturebytes::Jpeg;
    const PictureLimits limits = SmallLimits();
    const struct {
        const char* what;
        std::string file;
        bool fits;
    } files[] = {
        {"a small baseline picture", Jpeg(64, 64, 3, false), true},
        {"a small progressive picture", Jpeg(64, 64, 3, true, 3), true},
        {"every coefficient held past the budget", Jpeg(1000, 1000, 3, true, 2), false},
        {"scans past the passes", Jpeg(300, 300, 3, true, 20), false},
    };
    // Application data saved whole, application data passed over, and a
    // comment.
    const std::string segments[] = {std::string("\xFF\xE2\0\0", 4), std::string("\xFF\xE2\0\x01", 4),
                                    std::string("\xFF\xE0\0\x01", 4), std::string("\xFF\xFE\0\0", 4)};
    for (const auto& f : files) {
        FilePtr plain(f.file.data(), (int)f.file.size());
        PictureCost without;
        ASSERT_TRUE(JPEGDecodeCost(&plain, limits, &without)) << f.what;
        ASSERT_EQ(CostFits(without, limits), f.fits) << f.what;
        // After the start marker, before the frame header, before the
        // first scan.
        const size_t frame = std::min(f.file.find("\xFF\xC0"), f.file.find("\xFF\xC2"));
        const size_t scans = f.file.find("\xFF\xDA");
        ASSERT_NE(frame, std::string::npos) << f.what;
        for (size_t at : {(size_t)2, frame, scans}) {
            for (const std::string& segment : segments) {
                const std::string file = f.file.substr(0, at) + segment + f.file.substr(at);
                char what[160];
                snprintf(what, sizeof what, "%s: a segment FF %02X of length %d at byte %zu", f.what,
                         (uint8_t)segment[1], segment[3], at);
                FilePtr in(file.data(), (int)file.size());
                PictureCost with;
                ASSERT_TRUE(JPEGDecodeCost(&in, limits, &with)) << what;
                EXPECT_EQ(CostFits(with, limits), f.fits) << what;
                EXPECT_EQ(with.pixelPasses, without.pixelPasses) << what;
                EXPECT_GE(with.heldBytes, without.heldBytes) << what;
                GdkPixbuf* pixbuf = picturebytes::ReadPictureBytes("jpeg", file, limits);
                EXPECT_EQ(pixbuf != nullptr, f.fits) << what;
                if (pixbuf) g_object_unref(pixbuf);
            }
        }
    }
}

}  // namespace

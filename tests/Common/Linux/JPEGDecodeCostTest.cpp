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

// The reader draws a progressive picture again after every scan, a row at
// a time and a whole block of every component at a time, and sets each
// scan up: the walk counts rows, blocks, pixels by how many components
// they have, and scans, so that no file it admits takes the reader longer
// than the grey progressive picture whose pixels times scans made the
// budget's pixel passes before (its coefficients count as if every one was
// set, so that very file is now past them). A narrow picture of many scans,
// a tiny one of a million, and a sequential file of millions of scans were
// admitted and held the application for minutes; ordinary photographs,
// progressive ones in ten scans too, stay within the budget.
TEST(JPEGDecodeCost, ScansRowsAndBlocksCountWhatTheReaderDoes)
{
    using picturebytes::Jpeg;
    using picturebytes::JpegFile;
    using picturebytes::JpegScan;
    const struct {
        const char* what;
        std::string file;
        bool fits;
    } files[] = {
        {"grey 1 x 8192, 1,024 scans", Jpeg(1, 8192, 1, true, 1024), false},
        {"grey 1 x 8192, 400 scans", Jpeg(1, 8192, 1, true, 400), true},
        {"grey 1 x 32767, 2,048 scans", Jpeg(1, 32767, 1, true, 2048), false},
        {"grey 1 x 32767, 16,384 scans (2^29 pixel passes)", Jpeg(1, 32767, 1, true, 16384), false},
        {"grey 8 x 8, 1,000,000 scans", Jpeg(8, 8, 1, true, 1000000), false},
        {"grey 8 x 8, 3,000,000 scans", Jpeg(8, 8, 1, true, 3000000), false},
        {"sequential 8 x 8, 3,000,000 scans of one component of three",
         JpegFile(8, 8, false, {{1, 1}, {1, 1}, {1, 1}},
                  std::vector<JpegScan>(3000000, JpegScan{{1}, 0, 63, JpegScan::kNoData})),
         false},
        {"grey 1024 x 1024, 512 scans (2^29 pixel passes)", Jpeg(1024, 1024, 1, true, 512), false},
        {"grey 1024 x 1024, 200 scans", Jpeg(1024, 1024, 1, true, 200), true},
        {"colour 1024 x 1024, 512 scans (2^29 pixel passes)", Jpeg(1024, 1024, 3, true, 512), false},
        {"a progressive photograph of 4000 x 3000, 10 scans", Jpeg(4000, 3000, 3, true, 10, 2, 2), true},
        {"a photograph of 12000 x 8000", Jpeg(12000, 8000, 3, false, 1, 2, 2), true},
        {"a photograph of 12000 x 8000 sampled 2 x 1", Jpeg(12000, 8000, 3, false, 1, 2, 1), true},
        {"a photograph of 11648 x 8736 sampled 2 x 1", Jpeg(11648, 8736, 3, false, 1, 2, 1), true},
        {"CMYK of 7000 x 7000", Jpeg(7000, 7000, 4, false), true},
        // Four components, three of them upsampled from a quarter of the
        // width: twice as slow a pixel as a photograph's, and the memory
        // budget admits as many.
        {"CMYK of 9000 x 9000 sampled 4 x 1", Jpeg(9000, 9000, 4, false, 1, 4, 1), false},
    };
    for (const auto& f : files) {
        FilePtr in(f.file.data(), (int)f.file.size());
        PictureCost cost;
        ASSERT_TRUE(JPEGDecodeCost(&in, kPictureLimits, &cost)) << f.what;
        EXPECT_EQ(CostFits(cost, kPictureLimits), f.fits)
            << f.what << ": " << (double)cost.pixelPasses / kPictureMostPixelPasses << " of the passes";
    }
}

// A scan header the reader refuses (one naming a component the frame lacks,
// one whose length is not that of its list) makes the file one the walk
// does not cost, and the reader makes no picture of it either.
TEST(JPEGDecodeCost, ScanHeadersTheReaderRefusesAreRefused)
{
    const std::string file = picturebytes::Jpeg(16, 16, 3, true, 3);
    const size_t scan = file.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    std::string unknown = file, longer = file;
    unknown[scan + 5] = 9;  // the first component's identifier
    longer[scan + 3] += 1;  // the length, one byte too long
    for (const std::string& damaged : {unknown, longer}) {
        FilePtr in(damaged.data(), (int)damaged.size());
        PictureCost cost;
        EXPECT_FALSE(JPEGDecodeCost(&in, kPictureLimits, &cost));
        int width = 0, height = 0;
        EXPECT_FALSE(picturebytes::GdkReads("jpeg", reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(),
                                            &width, &height));
    }
    FilePtr in(file.data(), (int)file.size());
    PictureCost cost;
    EXPECT_TRUE(JPEGDecodeCost(&in, kPictureLimits, &cost));
}

// A baseline file whose first scan holds some of the frame's components
// only is read into a buffer of every coefficient first, as a progressive
// one is: the walk counts that buffer. Three components each in a scan of
// its own cost the buffer more than the same picture in one scan, and under
// limits between the two only the picture in one scan is read.
TEST(JPEGDecodeCost, ABaselineFileWhoseFirstScanLacksAComponentHoldsEveryCoefficient)
{
    using picturebytes::JpegFile;
    using picturebytes::JpegScan;
    const int side = 256;
    const std::vector<picturebytes::JpegComponent> colour = {{1, 1}, {1, 1}, {1, 1}};
    const auto scan = [](std::vector<int> components) {
        return JpegScan{std::move(components), 0, 63, JpegScan::kEndOfBlock};
    };
    const std::string oneScan = JpegFile(side, side, false, colour, {scan({0, 1, 2})});
    const std::string scanEach = JpegFile(side, side, false, colour, {scan({0}), scan({1}), scan({2})});
    // Three components of 32 x 32 blocks, 64 coefficients of 2 bytes each.
    const uint64_t coefficients = 3 * (side / 8) * (side / 8) * 64 * 2;
    const auto costOf = [](const std::string& file, const PictureLimits& limits) {
        FilePtr in(file.data(), (int)file.size());
        PictureCost cost = {};
        EXPECT_TRUE(JPEGDecodeCost(&in, limits, &cost));
        return cost;
    };
    const PictureCost together = costOf(oneScan, kPictureLimits), apart = costOf(scanEach, kPictureLimits);
    EXPECT_EQ(apart.heldBytes - together.heldBytes, coefficients);

    PictureLimits limits = kPictureLimits;
    limits.mostBytes = together.heldBytes + coefficients / 2;
    EXPECT_TRUE(CostFits(costOf(oneScan, limits), limits));
    EXPECT_FALSE(CostFits(costOf(scanEach, limits), limits));
    GdkPixbuf* read = picturebytes::ReadPictureBytes("jpeg", oneScan, limits);
    EXPECT_NE(read, nullptr) << "the picture in one scan";
    if (read) g_object_unref(read);
    GdkPixbuf* refused = picturebytes::ReadPictureBytes("jpeg", scanEach, limits);
    EXPECT_EQ(refused, nullptr) << "a scan for each component";
    if (refused) g_object_unref(refused);
    // Read with room for the buffer, it is the same picture.
    GdkPixbuf* whole = picturebytes::ReadPictureBytes("jpeg", scanEach, kPictureLimits);
    EXPECT_NE(whole, nullptr);
    if (whole) g_object_unref(whole);
}

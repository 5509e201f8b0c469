// What a JPEG file costs its reader against what the walk over its markers
// counts for it (`JPEGDecodeCost`), for files of every shape the reader's
// time depends on: pictures wide and narrow, of one, three and four
// components sampled every way, progressive files of ten scans to a
// million, with coefficients that the inverse transform passes over and
// ones it cannot, sequential files of many scans and baseline files. Each
// file is read as OpenAsPicture reads it (`ReadPixbufPicture`, its walk
// included), with the limit of passes lifted so that every file is read,
// taking turns with the reference: a grey 1024 x 1024 progressive file
// whose pixels times scans make the same fraction of the budget's 2^29
// pixel passes, the file those passes stand for. Every file is made at a
// fraction of the budget (the reader's time follows its work linearly),
// and its time is scaled to the largest file of its shape the budget
// admits: by its scans, or, for a file drawn once, by its pixels, which the
// memory budget bounds too. A line's ratio is that file's time over the
// reference's at 2^29 pixel passes, at most 1 where no file of that shape
// within the budget takes longer. Files whose every coefficient is coded
// ("data") take the time their data take, which follows the file's length
// and is not counted; they are left out of the worst ratio. The best of the
// rounds on the processor clock counts, which a loaded machine disturbs
// least.
//
//   jpegcost_bench [rounds [fraction [filter]]]   (default 3, 16: each file
//                  at 1/16 of the budget; filter: lines whose name holds it)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BestOfRounds.h"
#include "Common/Linux/JPEGDecodeCost.h"
#include "Common/Linux/PictureFileReaders.h"
#include "Universal/FileIO/MemoryStreams.h"
#include "tests/Common/Linux/PictureBytes.h"

namespace {

using picturebytes::JpegComponent;
using picturebytes::JpegFile;
using picturebytes::JpegScan;

// The budget's limits, but for the work: every file here is read.
PictureLimits Lifted()
{
    PictureLimits limits = kPictureLimits;
    limits.mostPixelPasses = UINT64_MAX;
    return limits;
}

// What the walk counts for the file: its pixel passes and the memory
// reading it holds; nothing when the walk refuses it.
PictureCost WalkCost(const std::string& file)
{
    FilePtr in(file.data(), (int)file.size());
    PictureCost cost;
    if (!JPEGDecodeCost(&in, Lifted(), &cost)) return PictureCost{0, 0, 0};
    return cost;
}

bool Read(const std::string& file)
{
    FilePtr in(file.data(), (int)file.size());
    GdkPixbuf* pixbuf = ReadPixbufPicture("jpeg", &in, nullptr, Lifted());
    if (!pixbuf) return false;
    g_object_unref(pixbuf);
    return true;
}

// Layouts: grey, three components as photographs sample them and every
// other way the reader takes, four components (CMYK).
std::vector<JpegComponent> Grey()
{
    return {{1, 1}};
}
std::vector<JpegComponent> Colour(int h, int v)
{
    return {{h, v}, {1, 1}, {1, 1}};
}
std::vector<JpegComponent> Cmyk(int h, int v)
{
    return {{h, v}, {1, 1}, {1, 1}, {1, 1}};
}

// A progressive file: a first scan of every component's DC coefficients,
// then `scans` - 1 scans of AC coefficients, one component each, in turn.
// With `dense`, each component's first AC scan sets every coefficient, so
// that every later drawing of the picture transforms whole blocks; the
// other scans hold `data` (none: the reader takes the missing bits for
// zeros).
std::string Progressive(int width, int height, const std::vector<JpegComponent>& components, long scans, bool dense,
                        JpegScan::Data data = JpegScan::kNoData)
{
    std::vector<JpegScan> list;
    std::vector<int> every;
    for (size_t c = 0; c < components.size(); ++c) every.push_back((int)c);
    list.push_back({every, 0, 0, JpegScan::kEndOfBlock});
    for (long i = 1; i < scans; ++i) {
        const int c = (int)((i - 1) % (long)components.size());
        const bool first = i - 1 < (long)components.size();
        list.push_back({{c}, 1, 63, dense && first ? JpegScan::kEveryCoefficient : data});
    }
    return JpegFile(width, height, true, components, list);
}

// A progressive file whose AC scans refine coefficients that are all 0: the
// end of every block coded, after which the reader looks at each of the
// block's coefficients for one to refine.
std::string Refining(int width, int height, const std::vector<JpegComponent>& components, long scans)
{
    std::vector<JpegScan> list;
    std::vector<int> every;
    for (size_t c = 0; c < components.size(); ++c) every.push_back((int)c);
    list.push_back({every, 0, 0, JpegScan::kEndOfBlock});
    for (long i = 1; i < scans; ++i)
        list.push_back({{(int)((i - 1) % (long)components.size())}, 1, 63, JpegScan::kEndOfBlock, 0x10});
    return JpegFile(width, height, true, components, list);
}

// A sequential file whose first scan holds one component, then `scans` - 1
// more of one component each: the reader buffers every coefficient and
// draws the picture once, at the end.
std::string SequentialScans(int width, int height, const std::vector<JpegComponent>& components, long scans,
                            JpegScan::Data data)
{
    std::vector<JpegScan> list;
    for (long i = 0; i < scans; ++i) list.push_back({{(int)(i % (long)components.size())}, 0, 63, data});
    return JpegFile(width, height, false, components, list);
}

// A baseline file: one scan of every component.
std::string Baseline(int width, int height, const std::vector<JpegComponent>& components, JpegScan::Data data)
{
    std::vector<int> every;
    for (size_t c = 0; c < components.size(); ++c) every.push_back((int)c);
    return JpegFile(width, height, false, components, {{every, 0, 63, data}});
}

struct Shape {
    std::string name;
    std::string file;
    // Its scans are what grows it to the budget (a progressive file); else
    // its pixels, which the memory budget bounds too.
    bool growsByScans;
    // Most of its time is spent decoding its data, every coefficient of
    // many blocks coded: a time that follows the file's length, which the
    // walk does not count.
    bool dataBound;
};

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? atoi(argv[1]) : 3;
    const long fraction = argc > 2 ? atol(argv[2]) : 16;
    const char* filter = argc > 3 ? argv[3] : "";
    if (rounds < 1 || fraction < 1) {
        fputs("usage: jpegcost_bench [rounds [fraction [filter]]]\n", stderr);
        return 2;
    }
    // Scans for a picture of `pixels` to make 2^29 / fraction pixel passes,
    // and at least 2.
    auto scansFor = [&](long long pixels) {
        const long long scans = (1LL << 29) / fraction / pixels;
        return (long)(scans < 2 ? 2 : scans);
    };
    const long referenceScans = scansFor(1024 * 1024);
    const std::string reference = Progressive(1024, 1024, Grey(), referenceScans, false);
    // Every layout: one component; three as photographs sample them and
    // every other way the reader takes; four (CMYK).
    struct Layout {
        std::string name;
        std::vector<JpegComponent> components;
    };
    std::vector<Layout> layouts = {{"grey", Grey()}};
    const int samplings[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {1, 3}, {3, 2}, {2, 3},
                                {4, 1}, {1, 4}, {4, 2}, {2, 4}};
    for (const char* kind : {"colour", "cmyk"}) {
        for (const auto& s : samplings) {
            const bool cmyk = kind[1] == 'm';
            // The reader takes at most 10 blocks to a unit.
            if (s[0] * s[1] + (cmyk ? 3 : 2) > 10) continue;
            char name[32];
            snprintf(name, sizeof name, "%s %dx%d", kind, s[0], s[1]);
            layouts.push_back({name, cmyk ? Cmyk(s[0], s[1]) : Colour(s[0], s[1])});
        }
    }
    const JpegScan::Data kCoded = JpegScan::kEndOfBlock, kDense = JpegScan::kEveryCoefficient;
    std::vector<Shape> shapes = {
        {"grey 1024 x 1024, no data (the reference's shape)", reference, true, false},
        {"grey 1024 x 1024, coded", Progressive(1024, 1024, Grey(), referenceScans, false, kCoded), true, false},
        {"grey 1024 x 1024, refining", Refining(1024, 1024, Grey(), referenceScans), true, false},
        {"grey 8192 x 8, dense", Progressive(8192, 8, Grey(), scansFor(8192 * 8), true), true, false},
        {"grey 4000 x 1, many scans", Progressive(4000, 1, Grey(), 20000 / fraction, false), true, false},
        {"grey 1 x 32767", Progressive(1, 32767, Grey(), 2048 / fraction, false), true, false},
        {"grey 1 x 1, many scans", Progressive(1, 1, Grey(), 1000000 / fraction, false), true, false},
        {"grey 8 x 8, many coded scans", Progressive(8, 8, Grey(), 1000000 / fraction, false, kCoded), true, false},
    };
    for (const Layout& layout : layouts) {
        const std::string& name = layout.name;
        const auto& components = layout.components;
        shapes.push_back(
            {name + " 256 x 256, dense", Progressive(256, 256, components, scansFor(256 * 256), true), true, false});
        shapes.push_back({name + " 1 x 8192", Progressive(1, 8192, components, 1024 / fraction, true), true, false});
        shapes.push_back(
            {name + " 8 x 8, many scans", Progressive(8, 8, components, 1000000 / fraction, false), true, false});
        shapes.push_back({"baseline " + name + " 4096 x 4096", Baseline(4096, 4096, components, kCoded), false, false});
        shapes.push_back(
            {"baseline " + name + " 2048 x 2048, dense", Baseline(2048, 2048, components, kDense), false, true});
    }
    const std::vector<Shape> more = {
        {"colour 2x2 2048 x 1536, 10 scans (a progressive photograph)",
         Progressive(2048, 1536, Colour(2, 2), 10, true), false, false},
        {"grey 8192 x 8192, one scan", Progressive(8192, 8192, Grey(), 1, false), false, false},
        {"colour 2x2 8192 x 8192, one scan", Progressive(8192, 8192, Colour(2, 2), 1, false), false, false},
        {"cmyk 4x1 8192 x 8192, one scan", Progressive(8192, 8192, Cmyk(4, 1), 1, false), false, false},
        {"sequential colour 1024 x 1024, scans coded",
         SequentialScans(1024, 1024, Colour(1, 1), referenceScans, kCoded), true, false},
        {"sequential colour 1024 x 1024, scans dense",
         SequentialScans(1024, 1024, Colour(1, 1), referenceScans / 8, kDense), true, true},
        {"sequential colour 8 x 8, many scans", SequentialScans(8, 8, Colour(1, 1), 1000000 / fraction, kCoded), true,
         false},
    };
    shapes.insert(shapes.end(), more.begin(), more.end());

    const PictureCost referenceCost = WalkCost(reference);
    printf("reference: grey 1024 x 1024, %ld scans, %zu bytes; the walk counts %.4f of the budget's passes\n",
           referenceScans, reference.size(), (double)referenceCost.pixelPasses / kPictureMostPixelPasses);
    printf("%-60s %9s %7s %7s %8s %8s %6s\n", "file", "bytes", "passes", "memory", "seconds", "ref.", "ratio");
    double worst = 0;
    bool allRead = true;
    for (const Shape& shape : shapes) {
        if (!strstr(shape.name.c_str(), filter)) continue;
        const PictureCost cost = WalkCost(shape.file);
        bool read = true, referenceRead = true;
        double seconds = 0, referenceSeconds = 0;
        BestOfRoundsThen([](int) {}, [] {}, [&] { read = Read(shape.file) && read; },
                         [&] { referenceRead = Read(reference) && referenceRead; }, [](int) {}, &seconds,
                         &referenceSeconds, ProcessorTime, rounds);
        allRead = allRead && read && referenceRead && cost.pixelPasses;
        // The shares of the budget the file takes, and how many times over
        // the largest file of its shape the budget admits holds it: its
        // scans grow a progressive file, its pixels (and with them its
        // memory) any other.
        const double passes = (double)cost.pixelPasses / kPictureMostPixelPasses;
        const double memory =
            (double)(cost.heldBytes - kPictureDecoderBytes) / (kPictureMostBytes - kPictureDecoderBytes);
        const double grows = shape.growsByScans ? 1 / passes : 1 / std::max(passes, memory);
        // That file's time against the reference's at the old limit.
        const double ratio = seconds * grows / (referenceSeconds * kPictureMostPixelPasses /
                                                (1024.0 * 1024.0 * (double)referenceScans));
        if (!shape.dataBound && ratio > worst) worst = ratio;
        printf("%-60s %9zu %7.4f %7.4f %8.3f %8.3f %6.2f%s\n", shape.name.c_str(), shape.file.size(), passes, memory,
               seconds, referenceSeconds, ratio,
               !read || !cost.pixelPasses ? "  (not read)" : shape.dataBound ? "  (data)" : "");
        fflush(stdout);
    }
    printf("worst ratio %.2f (the lines marked data aside)\n", worst);
    return allRead ? 0 : 1;
}

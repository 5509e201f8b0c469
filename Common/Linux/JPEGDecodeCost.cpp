#include "Common/Linux/JPEGDecodeCost.h"

#include <string.h>

#include "Common/Linux/PictureFileBytes.h"

namespace {

struct Component {
    int id, h, v;
};

// What the frame header declares, and the scans that follow it.
struct JPEGFrame {
    int width;
    int height;
    int components;
    bool progressive;
    uint64_t scans;
};

// What the reader's time follows, in pixel passes: the time it takes to
// draw one pixel of a grey picture once. Weights in sixteenths of one,
// measured against the reader natively and under qemu-i386, the larger of
// the two (bench/JPEGCostBench.cpp): no file whose count stays within the
// budget takes the reader longer than a grey progressive picture of as
// many pixels times scans as the budget has passes.
namespace work {
// Each scan: reading its header and setting up, then each block it covers
// (its bits decoded, or passed over where they are missing).
const uint64_t kScan = 500 * 16;
const uint64_t kScanBlock = 25 * 16;
// Each drawing of the picture (a progressive file is drawn after every
// scan, any other file once): setting it up, and each row of pixels (the
// reader hands them out a row at a time, and each component's row is
// upsampled and converted on its own).
const uint64_t kDrawing = 300 * 16;
const uint64_t kRow = 120 * 16;
const uint64_t kComponentRow = 15 * 16;
// A picture drawn again and again, from coefficients it keeps, counts each
// sample of every component's blocks (whole blocks, however narrow the
// picture: a block is transformed whole, and its coefficients may all be
// set) and each pixel's colour: more for three components, more again for
// four, and more for each component upsampled from a third or a quarter
// of the width.
const uint64_t kSample = 24;
const uint64_t kGreyPixel = 4;
const uint64_t kColourPixel = 30;
const uint64_t kFourComponentPixel = 72;
const uint64_t kWideUpsampling = 18;
// A picture drawn once counts its pixels' colour and this besides.
const uint64_t kOnceDrawnPixel = 32;
}  // namespace work

// Sums that stop growing far past any budget instead of wrapping.
uint64_t Add(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
uint64_t Times(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// The blocks of a component with these factors: its own width and height
// in samples (the picture's, scaled by its factors against the largest),
// in whole blocks.
uint64_t ComponentBlocks(const JPEGFrame& frame, const Component& c, int hMax, int vMax)
{
    const uint64_t columns = ((uint64_t)frame.width * c.h + hMax - 1) / hMax;
    const uint64_t rows = ((uint64_t)frame.height * c.v + vMax - 1) / vMax;
    return (columns + 7) / 8 * ((rows + 7) / 8);
}

// The blocks a scan covers: a scan of one component covers that
// component's blocks, one of several covers whole units of every
// component it holds (padded at the right and the bottom).
uint64_t ScanBlocks(const JPEGFrame& frame, const Component* components, const Component* const* scanned, int count)
{
    int hMax = 1, vMax = 1;
    for (int i = 0; i < frame.components && i < 4; ++i) {
        if (components[i].h > hMax) hMax = components[i].h;
        if (components[i].v > vMax) vMax = components[i].v;
    }
    if (count == 1) return ComponentBlocks(frame, *scanned[0], hMax, vMax);
    const uint64_t units = ((uint64_t)frame.width + 8 * hMax - 1) / (8 * hMax) *
                           (((uint64_t)frame.height + 8 * vMax - 1) / (8 * vMax));
    uint64_t blocks = 0;
    for (int i = 0; i < count; ++i) blocks += units * (uint64_t)(scanned[i]->h * scanned[i]->v);
    return blocks;
}

// The reader saves these markers whole (application data 1 and 2, and
// comments) as it meets them, each in a block of its own.
bool Saved(int marker)
{
    return marker == 0xE1 || marker == 0xE2 || marker == 0xFE;
}

// The byte after the next 0xFF (fill bytes passed over), as the reader
// looks for a marker, passing over anything else; -1 at the end.
int NextMarker(PictureBytes& in)
{
    int c;
    do {
        while ((c = in.Next()) >= 0 && c != 0xFF) {
        }
        if (c < 0) return -1;
        while ((c = in.Next()) == 0xFF) {
        }
    } while (c == 0);
    return c;
}

// Passes over the entropy-coded data of a scan, up to the marker that ends
// it (restart markers belong to the scan); the marker, or -1 at the end.
int PassScanData(PictureBytes& in)
{
    for (;;) {
        const int c = NextMarker(in);
        if (c < 0xD0 || c > 0xD7) return c;
    }
}

}  // namespace

bool JPEGDecodeCost(RandomAccessMechanism* file, const PictureLimits& limits, PictureCost* cost)
{
    JPEGFrame frame = {0, 0, 0, false, 0};
    // The reader's work, in sixteenths of a pixel pass, scan by scan.
    uint64_t work = 0;
    *cost = kNoPictureCost;
    PictureBytes in(file, limits.mostBytes);
    if (in.Next() != 0xFF || in.Next() != 0xD8) return false;
    Component components[4] = {};
    bool sawFrame = false, multiScan = false;
    uint64_t savedBytes = 0, profileBytes = 0;
    int marker = NextMarker(in);
    while (marker >= 0 && marker != 0xD9) {
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            marker = NextMarker(in);
            continue;
        }
        const long length = in.BigWord();
        if (length < 0) return false;
        // The reader takes a length below 2 for a segment of nothing, and
        // looks for the next marker right after it.
        const long body = length < 2 ? 0 : length - 2;
        if (Saved(marker)) savedBytes += (uint64_t)length + 64;
        const bool frameHeader = marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
        if (frameHeader && !sawFrame) {
            // The reader takes the first frame header and refuses a second.
            sawFrame = true;
            if (body < 6) return false;
            in.Next();  // precision
            frame.height = (int)in.BigWord();
            frame.width = (int)in.BigWord();
            frame.components = in.Next();
            frame.progressive = marker == 0xC2 || marker == 0xCA;
            if (frame.height <= 0 || frame.width <= 0 || frame.components <= 0) return false;
            for (int i = 0; i < frame.components && i < 4; ++i) {
                const int id = in.Next();
                const int sampling = in.Next();
                in.Next();  // quantisation table
                components[i] = Component{id, sampling >> 4, sampling & 15};
            }
            const long rest = body - 6 - 3L * (frame.components < 4 ? frame.components : 4);
            if (rest > 0 && !in.Skip((uint64_t)rest)) return false;
            marker = NextMarker(in);
            continue;
        }
        if (marker == 0xE2 && body >= 14) {
            // A colour profile in numbered pieces: the reader allocates room
            // for every piece the first one names.
            char id[12];
            for (char& c : id) c = (char)in.Next();
            const int piece = in.Next(), pieces = in.Next();
            if (memcmp(id, "ICC_PROFILE", 12) == 0 && piece > 0 && piece <= pieces && profileBytes == 0)
                profileBytes = pieces == 1 ? (uint64_t)(body - 14) : (uint64_t)pieces * 0xFFFF;
            if (!in.Skip((uint64_t)(body - 14))) return false;
            marker = NextMarker(in);
            continue;
        }
        if (marker == 0xDA) {
            // The reader refuses a scan before the frame header, a scan
            // header whose length is not that of its list of one to four
            // components, and a component the frame does not have.
            if (!sawFrame || body < 1) return false;
            const int inScan = in.Next();
            if (inScan < 1 || inScan > 4 || body != 2L * inScan + 4) return false;
            if (frame.scans == 0 && inScan < frame.components) multiScan = true;
            ++frame.scans;
            const Component* scanned[4];
            for (int i = 0; i < inScan; ++i) {
                const int id = in.Next();
                in.Next();  // tables
                scanned[i] = nullptr;
                for (int c = 0; c < frame.components && c < 4 && !scanned[i]; ++c)
                    if (components[c].id == id) scanned[i] = &components[c];
                if (!scanned[i]) return false;
            }
            if (!in.Skip(3)) return false;
            work = Add(work, Add(work::kScan, Times(work::kScanBlock, ScanBlocks(frame, components, scanned, inScan))));
            marker = PassScanData(in);
            continue;
        }
        if (!in.Skip((uint64_t)body)) return false;
        marker = NextMarker(in);
    }
    // A file cut short ends without its end marker.
    if (marker != 0xD9) return false;
    // Without a frame header the reader makes no picture; it refuses more
    // than four components, or two, before it allocates.
    if (!sawFrame || (frame.components != 1 && frame.components != 3 && frame.components != 4)) return false;
    int hMax = 1, vMax = 1;
    for (int i = 0; i < frame.components; ++i) {
        // The reader refuses a sampling factor outside 1 to 4.
        if (components[i].h < 1 || components[i].h > 4 || components[i].v < 1 || components[i].v > 4) return false;
        if (components[i].h > hMax) hMax = components[i].h;
        if (components[i].v > vMax) vMax = components[i].v;
    }
    const uint64_t width = (uint64_t)frame.width, height = (uint64_t)frame.height;
    const uint64_t mcuColumns = (width + 8 * hMax - 1) / (8 * hMax), mcuRows = (height + 8 * vMax - 1) / (8 * vMax);
    uint64_t coefficients = 0, rows = 0;
    for (int i = 0; i < frame.components; ++i) {
        const uint64_t blockColumns = mcuColumns * components[i].h, blockRows = mcuRows * components[i].v;
        // A block of 64 coefficients of 2 bytes each.
        coefficients += blockColumns * blockRows * 128;
        // The rows of samples the reader keeps for a row of blocks, with
        // those above and below it for smooth upsampling.
        rows += blockColumns * 8 * (uint64_t)components[i].v * 8 * 2;
    }
    rows += mcuColumns * 8 * hMax * (uint64_t)frame.components * vMax * 8;
    const int channels = frame.components == 4 ? 4 : 3;
    cost->heldBytes += PixbufBytes(frame.width, frame.height, channels) + rows + savedBytes * 3;
    // The profile, and twice its text in base 64.
    cost->heldBytes += profileBytes + profileBytes / 3 * 8 + 8;
    // A progressive file, or one whose first scan does not hold every
    // component, is read into a buffer of every coefficient first.
    if (frame.progressive || multiScan) cost->heldBytes += coefficients;
    // A progressive file is drawn after every scan, any other once, at the
    // end: each drawing transforms every block of every component, upsamples
    // and converts every row, and hands the rows out one at a time.
    uint64_t samples = 0, rowWork = work::kRow, pixelWork = frame.components == 1 ? work::kGreyPixel
                                                              : frame.components == 3 ? work::kColourPixel
                                                                                      : work::kFourComponentPixel;
    for (int i = 0; i < frame.components; ++i) {
        samples += 64 * ComponentBlocks(frame, components[i], hMax, vMax);
        rowWork += work::kComponentRow;
        if (hMax / components[i].h >= 3) pixelWork += work::kWideUpsampling;
    }
    const uint64_t drawings = frame.progressive && frame.scans > 1 ? frame.scans : 1;
    uint64_t drawing = Add(work::kDrawing, Times(rowWork, height));
    if (drawings == 1) {
        // Drawn once, a picture transforms each coefficient once, and every
        // coefficient it sets came with bits of its own in the data, whose
        // decoding takes longer than the transform and follows the file's
        // length: its blocks count as a photograph's hold them, in its
        // pixels' weight, so that the largest photographs the memory
        // budget admits stay within the passes.
        drawing = Add(drawing, Times(pixelWork + work::kOnceDrawnPixel, width * height));
    } else {
        drawing = Add(drawing, Add(Times(work::kSample, samples), Times(pixelWork, width * height)));
    }
    work = Add(work, Times(drawing, drawings));
    cost->pixelPasses = work / 16 + (work % 16 != 0);
    return true;
}

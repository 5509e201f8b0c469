#include "Common/Linux/JPEGDecodeCost.h"

#include <string.h>

#include "Common/Linux/PictureFileBytes.h"

namespace {

struct Component {
    int h, v;
};

// What the frame header declares, and the scans that follow it.
struct JPEGFrame {
    int width;
    int height;
    int components;
    bool progressive;
    int scans;
};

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
                in.Next();  // identifier
                const int sampling = in.Next();
                in.Next();  // quantisation table
                components[i] = Component{sampling >> 4, sampling & 15};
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
            // The reader refuses a scan before the frame header, and a scan
            // header without its list of components.
            if (!sawFrame || body < 1) return false;
            const int inScan = in.Next();
            if (frame.scans == 0 && inScan < frame.components) multiScan = true;
            ++frame.scans;
            if (!in.Skip((uint64_t)(body - 1))) return false;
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
    const uint64_t pixels = width * height;
    cost->pixelPasses = frame.progressive ? pixels * (uint64_t)(frame.scans > 0 ? frame.scans : 1) : pixels;
    return true;
}

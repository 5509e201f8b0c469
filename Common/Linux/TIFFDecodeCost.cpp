#include "Common/Linux/TIFFDecodeCost.h"

#include <stdlib.h>

#include "Common/Linux/PictureFileBytes.h"

namespace {

// The most entries a directory is read for; the reader takes no more.
const uint32_t kMostEntries = 65535;

class Reader {
public:
    Reader(RandomAccessMechanism* file, bool big) : mFile(file), mBig(big) {}
    // The bytes at `offset`, in the file's order; false when not there.
    bool Number(uint64_t offset, int size, uint64_t* value)
    {
        uint8_t bytes[8];
        if (!ReadPictureBytesAt(mFile, offset, bytes, (size_t)size)) return false;
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) v = mBig ? v << 8 | bytes[i] : v | (uint64_t)bytes[i] << (8 * i);
        *value = v;
        return true;
    }

private:
    RandomAccessMechanism* mFile;
    bool mBig;
};

int TypeSize(uint32_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
    }
}

struct Entry {
    uint32_t type;
    uint64_t count;
    uint64_t at;  // where its values lie
};

struct Directory {
    uint64_t extent = 0;       // the end of the directory and of every value it points to
    uint64_t valueBytes = 0;   // of the values stored apart from the directory
    uint64_t next = 0;         // the next directory's offset
    Entry entries[16] = {};    // the tags below, by index
    bool has[16] = {};
};

enum {
    kWidth, kHeight, kBits, kCompression, kFillOrder, kStripOffsets, kSamples, kRowsPerStrip, kStripCounts,
    kPlanar, kTileWidth, kTileHeight, kTileOffsets, kTileCounts, kProfile, kTags
};
const uint16_t kTagIds[kTags] = {256, 257, 258, 259, 266, 273, 277, 278, 279, 284, 322, 323, 324, 325, 34675};

bool ReadDirectory(Reader& in, uint64_t offset, Directory* d)
{
    uint64_t count = 0;
    if (offset < 8 || !in.Number(offset, 2, &count) || count > kMostEntries) return false;
    d->extent = offset + 2 + count * 12 + 4;
    if (!in.Number(offset + 2 + count * 12, 4, &d->next)) d->next = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = offset + 2 + i * 12;
        uint64_t tag = 0, type = 0, n = 0;
        if (!in.Number(at, 2, &tag) || !in.Number(at + 2, 2, &type) || !in.Number(at + 4, 4, &n)) return false;
        const int size = TypeSize((uint32_t)type);
        if (size == 0) continue;  // the reader passes over a type it does not know
        Entry entry = {(uint32_t)type, n, at + 8};
        const uint64_t bytes = n * (uint64_t)size;
        if (bytes > 4) {
            uint64_t where = 0;
            if (!in.Number(at + 8, 4, &where)) return false;
            entry.at = where;
            d->valueBytes += bytes;
            if (where + bytes > d->extent) d->extent = where + bytes;
        }
        for (int t = 0; t < kTags; ++t)
            if (tag == kTagIds[t] && !d->has[t]) {
                // The reader keeps the first of two entries of one tag.
                d->has[t] = true;
                d->entries[t] = entry;
            }
    }
    return true;
}

// The first value of an entry, or `otherwise` without one.
uint64_t Value(Reader& in, const Directory& d, int tag, uint64_t otherwise)
{
    if (!d.has[tag] || d.entries[tag].count == 0) return otherwise;
    uint64_t v = 0;
    return in.Number(d.entries[tag].at, TypeSize(d.entries[tag].type), &v) ? v : otherwise;
}

}  // namespace

bool TIFFDecodeCost(RandomAccessMechanism* file, const PictureLimits& limits, PictureCost* cost, TIFFPage* page)
{
    *cost = kNoPictureCost;
    *page = TIFFPage{0, 0, 0};
    uint8_t head[8];
    if (!ReadPictureBytesAt(file, 0, head, sizeof head)) return false;
    const bool little = head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0;
    const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42;
    if (!little && !big) return false;
    Reader in(file, big);
    uint64_t first = 0;
    Directory d;
    if (!in.Number(4, 4, &first) || !ReadDirectory(in, first, &d)) return false;
    const uint64_t width = Value(in, d, kWidth, 0), height = Value(in, d, kHeight, 0);
    const uint64_t samples = Value(in, d, kSamples, 1), bits = Value(in, d, kBits, 1);
    const uint64_t compression = Value(in, d, kCompression, 1);
    page->width = width > 0x7FFFFFFF ? 0x7FFFFFFF : (int)width;
    page->height = height > 0x7FFFFFFF ? 0x7FFFFFFF : (int)height;
    switch (compression) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 32773: case 32946: break;
    default: return false;
    }
    if (width == 0 || height == 0 || samples == 0 || bits == 0 || bits > 64) return false;
    const bool separate = Value(in, d, kPlanar, 1) == 2;
    const bool tiled = d.has[kTileOffsets];
    const int offsets = tiled ? kTileOffsets : kStripOffsets, counts = tiled ? kTileCounts : kStripCounts;
    if (!d.has[offsets] || !d.has[counts] || d.entries[offsets].count != d.entries[counts].count) return false;
    // What one strip or tile decodes to, every sample of it.
    uint64_t pieceWidth = width, pieceHeight = Value(in, d, kRowsPerStrip, height);
    if (tiled) {
        pieceWidth = Value(in, d, kTileWidth, 0);
        pieceHeight = Value(in, d, kTileHeight, 0);
        if (pieceWidth == 0 || pieceHeight == 0) return false;
    }
    if (pieceWidth > width && !tiled) pieceWidth = width;
    if (pieceHeight == 0 || pieceHeight > height) pieceHeight = tiled ? pieceHeight : height;
    const uint64_t pieceBytes = (pieceWidth * samples * bits + 7) / 8 * pieceHeight;
    const uint64_t across = tiled ? (width + pieceWidth - 1) / pieceWidth : 1;
    const uint64_t pieces = across * ((height + pieceHeight - 1) / pieceHeight) * (separate ? samples : 1);
    // Every strip or tile must lie within the bytes given.
    const Entry& o = d.entries[offsets];
    const Entry& c = d.entries[counts];
    const int oSize = TypeSize(o.type), cSize = TypeSize(c.type);
    uint64_t extent = d.extent, largest = 0;
    for (uint64_t i = 0; i < o.count; ++i) {
        uint64_t where = 0, length = 0;
        if (!in.Number(o.at + i * oSize, oSize, &where) || !in.Number(c.at + i * cSize, cSize, &length)) return false;
        if (where + length > extent) extent = where + length;
        if (length > largest) largest = length;
        if (extent > limits.mostBytes) return false;
    }
    // The reader reads the next directory too, as far as it lies within
    // the bytes it was given.
    Directory next;
    uint64_t nextBytes = 0;
    if (d.next && d.next < extent && ReadDirectory(in, d.next, &next))
        nextBytes = next.valueBytes * 2 + (next.extent - d.next) * 2;
    page->neededBytes = extent;
    // The reader's buffer grows by doubling; at its last growth the old
    // and the new are held together.
    uint64_t buffer = 1;
    while (buffer < extent) buffer *= 2;
    const uint64_t directories = (d.valueBytes + (d.extent - first)) * 2 + (pieces + o.count) * 16 + nextBytes;
    const uint64_t profile = d.has[kProfile] ? d.entries[kProfile].count / 3 * 8 + 8 : 0;
    const uint64_t work = pieceBytes * (compression == 7 ? 4 : 2) + largest;
    uint64_t held = buffer + directories + PixbufBytes((long long)width, (long long)height, 4) + work + profile;
    if (buffer + buffer / 2 > held) held = buffer + buffer / 2;
    cost->heldBytes += held;
    cost->pixelPasses = width * height;
    return true;
}

/*
 * Packs character styles into a compact byte stream and turns such a stream back into ranges. The
 * writer appends one record per Add call to a growing buffer, remembering the last font it wrote
 * so that a repeated name costs nothing. The reader keeps one open range per style while it steps
 * through the records, and calls the sink when a range ends. Both sides must keep the same field
 * order: flags, font, colour, size.
 */
#include "Common/framework/StyleStream.h"

#include <string.h>

#include "Universal/TextEncodings.h"

namespace {

// A style that runs from `start` while records carry it; -1: not open.
struct PendingRun {
    long start = -1;
};

}  // namespace

StyleStreamWriter::StyleStreamWriter() : mBuffer(nullptr), mLength(0), mCapacity(0), mFont("System") {}

StyleStreamWriter::~StyleStreamWriter()
{
    delete[] mBuffer;
}

void StyleStreamWriter::Put(const void* bytes, unsigned long count)
{
    if (mLength + count > mCapacity) {
        // Capacity starts at 64 and doubles until the new bytes fit: 60 bytes held plus 10 more do
        // not fit in 64, so the buffer grows to 128.
        unsigned long capacity = mCapacity ? mCapacity * 2 : 64;
        while (capacity < mLength + count) capacity *= 2;
        unsigned char* grown = new unsigned char[capacity];
        if (mLength) memcpy(grown, mBuffer, mLength);
        delete[] mBuffer;
        mBuffer = grown;
        mCapacity = capacity;
    }
    memcpy(mBuffer + mLength, bytes, count);
    mLength += count;
}

void StyleStreamWriter::Add(bool bold, bool italic, bool underline, const string& font, uint16_t red,
                            uint16_t green, uint16_t blue, long size)
{
    uint8_t flags = (bold ? kStyleRecordBold : 0) | (italic ? kStyleRecordItalic : 0) |
                    (underline ? kStyleRecordUnderline : 0);
    const string name = font.GetUTF8String();
    // The UTF-8 form is what gets compared and measured, because its length must fit the single
    // length byte. mFont changes only when a name is written, so it stays equal to the font a
    // reader would have at this point.
    const bool newFont = name.Compare(mFont) != 0 && name.Length() <= 255;
    if (newFont) flags |= kStyleRecordFont;
    const bool coloured = red || green || blue;
    if (coloured) flags |= kStyleRecordColor;
    Put(&flags, 1);
    if (newFont) {
        const uint8_t n = (uint8_t)name.Length();
        Put(&n, 1);
        Put(name.CString(), n);
        mFont = name;
    }
    if (coloured) {
        // Dividing by 257 maps 65535 to 255, and the reader's multiplication by 257 brings it back
        // to 65535.
        const uint8_t rgb[3] = {(uint8_t)(red / 257), (uint8_t)(green / 257), (uint8_t)(blue / 257)};
        Put(rgb, 3);
    }
    // Sizes wrap at 256: 300 is stored as 44.
    const uint8_t sizeByte = (uint8_t)(size & 0xFF);
    Put(&sizeByte, 1);
}

string StyleStreamWriter::Bytes() const
{
    return StringFromBytes(mBuffer, (long)mLength, kEncodingUnknown);
}

long ReadStyleStream(const string& style, long characters, StyleStreamSink& sink)
{
    // Skips the length byte in front of a Pascal string; the count comes from Length instead.
    const unsigned char* bytes = style.PString() + 1;
    const long length = style.Length();
    long at = 0;
    long k = 0;
    PendingRun bold, italic, underline;
    long fontStart = -1;
    string font;
    long colorStart = -1;
    uint16_t color[3] = {0, 0, 0};
    long sizeStart = -1;
    long size = 0;

    // Styles that end at a record without their flag.
    auto style3 = [&](PendingRun& run, bool on, void (StyleStreamSink::*apply)(long, long)) {
        // Bold on records 0 and 1 but not on 2 opens at 0 and closes at 2, giving ApplyBold(0, 2).
        if (on && run.start < 0) run.start = k;
        if (!on && run.start >= 0) {
            if (run.start < k) (sink.*apply)(run.start, k);
            run.start = -1;
        }
    };

    while (at < length && k < characters) {
        // The whole record must be there before any of it counts.
        const uint8_t flags = bytes[at];
        // Adds up the record's size before anything is applied. A three-letter font name with a
        // colour needs 1 + 1 + 3 + 3 + 1 = 9 bytes.
        long need = 1;
        long nameLength = 0;
        if (flags & kStyleRecordFont) {
            if (at + need >= length) break;
            nameLength = bytes[at + need];
            need += 1 + nameLength;
        }
        if (flags & kStyleRecordColor) need += 3;
        need += 1;  // the size
        if (need > length - at) break;

        long p = at + 1;
        style3(bold, flags & kStyleRecordBold, &StyleStreamSink::ApplyBold);
        style3(italic, flags & kStyleRecordItalic, &StyleStreamSink::ApplyItalic);
        style3(underline, flags & kStyleRecordUnderline, &StyleStreamSink::ApplyUnderline);
        if (flags & kStyleRecordFont) {
            // The ending range must be reported before font is overwritten, as it still holds that
            // range's name. Characters before the first font record get no ApplyFont call.
            if (fontStart >= 0 && fontStart < k) sink.ApplyFont(fontStart, k, font);
            font = StringFromBytes(bytes + p + 1, nameLength, kEncodingUTF8);
            fontStart = k;
            p += 1 + nameLength;
        }
        if (flags & kStyleRecordColor) {
            const uint16_t next[3] = {(uint16_t)(bytes[p] * 257), (uint16_t)(bytes[p + 1] * 257),
                                      (uint16_t)(bytes[p + 2] * 257)};
            p += 3;
            if (colorStart < 0) {
                colorStart = k;
            } else if (memcmp(next, color, sizeof color) != 0) {
                if (colorStart < k) sink.ApplyColor(colorStart, k, color[0], color[1], color[2]);
                colorStart = k;
            }
            memcpy(color, next, sizeof color);
        } else if (colorStart >= 0) {
            if (colorStart < k) sink.ApplyColor(colorStart, k, color[0], color[1], color[2]);
            colorStart = -1;
        }
        const long recordSize = bytes[p];
        if (sizeStart < 0) {
            sizeStart = k;
            size = recordSize;
        } else if (recordSize != size) {
            if (sizeStart < k) sink.ApplySize(sizeStart, k, size);
            sizeStart = k;
            size = recordSize;
        }
        at += need;
        ++k;
    }

    // Ranges still open end at the number of records read. An empty stream has opened none, so the
    // sink is not called and the result is 0.
    const long m = k;
    if (bold.start >= 0 && bold.start < m) sink.ApplyBold(bold.start, m);
    if (italic.start >= 0 && italic.start < m) sink.ApplyItalic(italic.start, m);
    if (underline.start >= 0 && underline.start < m) sink.ApplyUnderline(underline.start, m);
    if (fontStart >= 0 && fontStart < m) sink.ApplyFont(fontStart, m, font);
    if (colorStart >= 0 && colorStart < m) sink.ApplyColor(colorStart, m, color[0], color[1], color[2]);
    if (sizeStart >= 0 && sizeStart < m) sink.ApplySize(sizeStart, m, size);
    return m;
}

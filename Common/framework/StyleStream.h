// The style stream of edit fields (TextStyleData): one record per
// character of the text, in text order. A record is a flag byte (0x01
// bold, 0x02 italic, 0x04 underline, 0x08 a font name follows, 0x10 a
// colour follows), then, with 0x08, a length byte and that many bytes of
// font name, then, with 0x10, red, green and blue of 8 bits each, and
// last the font size's low 8 bits. A font name is written only when it
// differs (without regard to case) from the one before ("System" before
// the first record); a record without colour means black. The stream is
// bytes without encoding.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

enum : uint8_t {
    kStyleRecordBold = 0x01,
    kStyleRecordItalic = 0x02,
    kStyleRecordUnderline = 0x04,
    kStyleRecordFont = 0x08,
    kStyleRecordColor = 0x10,
};

class StyleStreamWriter {
public:
    StyleStreamWriter();
    ~StyleStreamWriter();
    StyleStreamWriter(const StyleStreamWriter&) = delete;
    StyleStreamWriter& operator=(const StyleStreamWriter&) = delete;

    // One character's record. Colour channels are 16-bit (written divided
    // by 257). A font name longer than 255 bytes cannot be recorded: the
    // record then names no font, and the font before it carries on.
    void Add(bool bold, bool italic, bool underline, const string& font, uint16_t red, uint16_t green,
             uint16_t blue, long size);
    // The bytes so far, tagged unknown.
    string Bytes() const;

private:
    void Put(const void* bytes, unsigned long count);

    unsigned char* mBuffer;
    unsigned long mLength;
    unsigned long mCapacity;
    string mFont;
};

// What reading a stream applies, range by range ([start, end) in
// characters, start < end), in the order the reader meets them.
class StyleStreamSink {
public:
    virtual void ApplyBold(long start, long end) = 0;
    virtual void ApplyItalic(long start, long end) = 0;
    virtual void ApplyUnderline(long start, long end) = 0;
    // The name as the stream holds it (bytes tagged UTF-8).
    virtual void ApplyFont(long start, long end, const string& name) = 0;
    // 16-bit channels (each stream byte times 257).
    virtual void ApplyColor(long start, long end, uint16_t red, uint16_t green, uint16_t blue) = 0;
    virtual void ApplySize(long start, long end, long size) = 0;

protected:
    ~StyleStreamSink() = default;
};

// Reads records while bytes remain and fewer than `characters` were read;
// a record that would run past the end of the stream ends the walk. Styles
// run until the first record without them; a font until the next record
// with a font; a colour until a record with another colour or without one;
// a size until a record with another size; what is still open at the end
// is applied up to the last record read. Returns the number of records
// read.
long ReadStyleStream(const string& style, long characters, StyleStreamSink& sink);

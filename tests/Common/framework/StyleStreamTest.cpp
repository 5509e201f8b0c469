// The style stream of edit fields without a display: records written byte
// for byte, and read back as the ranges they style, from whole, short,
// long and cut streams.
#include "Common/framework/StyleStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pins the byte format of the style stream from both sides. The first test gives StyleStreamWriter
// one Add per character and compares its bytes; the second wraps hand-made bytes with Stream,
// passes them to ReadStyleStream and compares the Apply calls that Recorder turned into lines. The
// last joins the two, writing five styled characters and replaying the ranges on a Model of them.
// The bytes may hold zeros, so Bytes and Stream go by an explicit length, not by a terminator.
std::string Bytes(const string& s)
{
    return std::string(s.CString(), (size_t)s.Length());
}

// What a read applies, one line per range.
class Recorder final : public StyleStreamSink {
public:
    void ApplyBold(long s, long e) override { Add("bold", s, e, ""); }
    void ApplyItalic(long s, long e) override { Add("italic", s, e, ""); }
    void ApplyUnderline(long s, long e) override { Add("underline", s, e, ""); }
    void ApplyFont(long s, long e, const string& name) override { Add("font", s, e, name.CString()); }
    void ApplyColor(long s, long e, uint16_t r, uint16_t g, uint16_t b) override
    {
        char c[32];
        // Four digits per channel give twelve in all, so full red reads FFFF00000000.
        snprintf(c, sizeof c, "%04X%04X%04X", r, g, b);
        Add("colour", s, e, c);
    }
    void ApplySize(long s, long e, long size) override { Add("size", s, e, std::to_string(size)); }
    std::vector<std::string> lines;

private:
    void Add(const char* what, long s, long e, const std::string& value)
    {
        // The end is exclusive: "bold 0-2" covers characters 0 and 1. An empty value also drops
        // the blank before it.
        lines.push_back(std::string(what) + " " + std::to_string(s) + "-" + std::to_string(e) +
                        (value.empty() ? "" : " " + value));
    }
};

string Stream(const std::string& bytes)
{
    return StringFromBytes(bytes.data(), (long)bytes.size(), kEncodingUnknown);
}

// A record is a flag byte, its optional parts and a size byte. The flags are 1 bold, 2 italic, 4
// underline, 8 a font name after its length byte, and 0x10 three colour bytes; bold with a colour
// is therefore 0x11, then FF 80 01, then the size 0C.
TEST(StyleStream, RecordsAreWrittenByteForByte)
{
    struct Record {
        bool b, i, u;
        const char* font;
        uint16_t r, g, bl;
        long size;
    };
    // A font is named only when it differs from the one before, ignoring case, and the start
    // counts as System: Serif takes 8 bytes, SERIF then only 00 0C, and going back to System needs
    // the name again. The size keeps its low byte, so 300 (0x12C) is written as 2C. Lengths are
    // given because a C string would end at the first \x00.
    struct {
        const char* name;
        std::vector<Record> records;
        std::string bytes;
    } cases[] = {
        {"plain System 12", {{0, 0, 0, "System", 0, 0, 0, 12}, {0, 0, 0, "System", 0, 0, 0, 12}},
         std::string("\x00\x0C\x00\x0C", 4)},
        {"styles", {{1, 1, 1, "system", 0, 0, 0, 9}}, std::string("\x07\x09", 2)},
        {"a font once, then its case changes nothing",
         {{0, 0, 0, "Serif", 0, 0, 0, 12}, {0, 0, 0, "SERIF", 0, 0, 0, 12}, {0, 0, 0, "System", 0, 0, 0, 300}},
         std::string("\x08\x05Serif\x0C\x00\x0C\x08\x06System\x2C", 19)},
        {"colour", {{1, 0, 0, "System", 0xFFFF, 0x8080, 0x0101, 12}}, std::string("\x11\xFF\x80\x01\x0C", 5)},
    };
    for (const auto& c : cases) {
        // The writer remembers the last font, so each case needs a new one.
        StyleStreamWriter writer;
        for (const Record& r : c.records) writer.Add(r.b, r.i, r.u, string(r.font), r.r, r.g, r.bl, r.size);
        const string out = writer.Bytes();
        EXPECT_EQ(Bytes(out), c.bytes) << c.name;
        EXPECT_EQ(out.GetEncoding(), kEncodingUnknown) << c.name;
    }
    // A name that its length byte cannot hold names no font.
    StyleStreamWriter writer;
    // 256 is one more than a byte can count, so the font bit stays clear and no name follows.
    writer.Add(false, false, false, string(std::string(256, 'x').c_str()), 0, 0, 0, 12);
    EXPECT_EQ(Bytes(writer.Bytes()), std::string("\x00\x0C", 2));
}

// An attribute is applied once its run ends. Bold stops at 2, where c has the bit clear, but the
// font of b runs on to 5 because no later record names one. The red of c and d joins into one
// range, and the byte FF comes back as FFFF.
TEST(StyleStream, ReadingAppliesRunsUpToTheRecordsThereAre)
{
    // Records: bold a, bold+font b, c plain red, d red size 18, e blue.
    const std::string stream = std::string("\x01\x0C", 2) + std::string("\x09\x04Mono\x0C", 7) +
                               std::string("\x10\xFF\x00\x00\x0C", 5) + std::string("\x10\xFF\x00\x00\x12", 5) +
                               std::string("\x10\x00\x00\xFF\x12", 5);
    // In the order the reader meets them: ends inside the walk, then what
    // is still open.
    const std::vector<std::string> whole = {"bold 0-2",      "size 0-3 12",             "colour 2-4 FFFF00000000",
                                            "font 1-5 Mono", "colour 4-5 00000000FFFF", "size 3-5 18"};
    // `read` is the smaller of the text's characters and the complete records. Records start at
    // bytes 0, 2, 9, 14 and 19, so 6 bytes leave one whole record and 13 leave two; the cut record
    // applies nothing, not even the colour it already holds.
    struct {
        const char* name;
        std::string bytes;
        long characters;
        long read;
        std::vector<std::string> lines;
    } cases[] = {
        {"whole", stream, 5, 5, whole},
        {"longer text than stream", stream, 9, 5, whole},
        {"shorter text than stream", stream, 2, 2, {"bold 0-2", "font 1-2 Mono", "size 0-2 12"}},
        {"cut inside a font name", stream.substr(0, 6), 5, 1, {"bold 0-1", "size 0-1 12"}},
        {"cut before a size byte", stream.substr(0, 13), 5, 2, {"bold 0-2", "font 1-2 Mono", "size 0-2 12"}},
        {"empty", "", 5, 0, {}},
        {"a length byte and nothing more", std::string("\x08", 1), 3, 0, {}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        EXPECT_EQ(ReadStyleStream(Stream(c.bytes), c.characters, recorder), c.read) << c.name;
        EXPECT_EQ(recorder.lines, c.lines) << c.name;
    }
}

TEST(StyleStream, WhatIsWrittenReadsBackAsTheSameRuns)
{
    // Per character: bold, italic, underline, font, colour, size.
    struct Character {
        bool b, i, u;
        const char* font;
        // Channels written as n * 257 repeat one byte (0xFF * 257 is 0xFFFF, 0x10 * 257 is
        // 0x1010), so they survive being stored as a single byte and widened again.
        uint16_t r, g, bl;
        long size;
    } text[] = {
        {1, 0, 0, "System", 0, 0, 0, 12},      {1, 1, 0, "Serif", 0, 0, 0, 12},  {0, 1, 1, "Serif", 0xFF * 257, 0, 0, 14},
        {0, 0, 1, "System", 0xFF * 257, 0, 0, 14}, {0, 0, 0, "Mono", 0, 0x10 * 257, 0, 12},
    };
    StyleStreamWriter writer;
    for (const Character& c : text) writer.Add(c.b, c.i, c.u, string(c.font), c.r, c.g, c.bl, c.size);

    // Replays the ranges on a model of the five characters.
    struct Model final : StyleStreamSink {
        Character chars[5] = {};
        Model()
        {
            // The first character is in System, for which the stream holds no name; without this
            // start its font would stay null.
            for (Character& c : chars) c.font = "System";
        }
        void ApplyBold(long s, long e) override
        {
            for (long k = s; k < e; ++k) chars[k].b = true;
        }
        void ApplyItalic(long s, long e) override
        {
            for (long k = s; k < e; ++k) chars[k].i = true;
        }
        void ApplyUnderline(long s, long e) override
        {
            for (long k = s; k < e; ++k) chars[k].u = true;
        }
        void ApplyFont(long s, long e, const string& name) override
        {
            names.push_back(name.CString());
            for (long k = s; k < e; ++k) chars[k].font = names.back().c_str();
        }
        void ApplyColor(long s, long e, uint16_t r, uint16_t g, uint16_t b) override
        {
            for (long k = s; k < e; ++k) {
                chars[k].r = r;
                chars[k].g = g;
                chars[k].bl = b;
            }
        }
        void ApplySize(long s, long e, long size) override
        {
            for (long k = s; k < e; ++k) chars[k].size = size;
        }
        std::vector<std::string> names = std::vector<std::string>();
    } model;
    // The characters point into these strings, and growing the vector could move them and leave
    // the pointers dangling. Font ranges do not overlap, so five characters need at most five of
    // the eight places.
    model.names.reserve(8);
    EXPECT_EQ(ReadStyleStream(writer.Bytes(), 5, model), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(model.chars[k].b, text[k].b) << k;
        EXPECT_EQ(model.chars[k].i, text[k].i) << k;
        EXPECT_EQ(model.chars[k].u, text[k].u) << k;
        EXPECT_STREQ(model.chars[k].font, text[k].font) << k;
        EXPECT_EQ(model.chars[k].r, text[k].r) << k;
        EXPECT_EQ(model.chars[k].g, text[k].g) << k;
        EXPECT_EQ(model.chars[k].size, text[k].size) << k;
    }
}

}  // namespace

// Reading and checking image bytes, on hand-made sections: well-formed
// records come out as the loader applies them, and each kind of damage is
// caught with its message before anything is acted on.
#include "Common/kernel/ImageParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every append returns the object itself, so a whole section is written as one chained expression.
// Numbers go in with the low byte first, the byte order of the image format. The buffer is a plain
// vector with no record structure, which lets a test leave out or bend any byte it likes.
class Bytes {
public:
    Bytes& Byte(uint8_t value)
    {
        mBytes.push_back(value);
        return *this;
    }
    // The low byte goes first: Half(128) appends 80 00.
    Bytes& Half(uint16_t value) { return Byte(value & 0xFF).Byte(value >> 8); }
    // Built from two halves, low half first, so Word(100) appends 64 00 00 00.
    Bytes& Word(uint32_t value) { return Half(value & 0xFFFF).Half(value >> 16); }
    Bytes& Text(const std::string& text)
    {
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Zeros(size_t count)
    {
        mBytes.insert(mBytes.end(), count, 0);
        return *this;
    }
    // A length byte and the text.
    Bytes& Counted(const std::string& text) { return Byte((uint8_t)text.size()).Text(text); }
    // Overwrites four bytes that are already there, low byte first, and does not grow the buffer.
    // The caller must keep offset + 4 within Size(), so the Zeros or appends that make the room
    // come earlier in the chain.
    Bytes& At(size_t offset, uint32_t word)
    {
        for (int i = 0; i < 4; ++i) mBytes[offset + i] = (uint8_t)(word >> (8 * i));
        return *this;
    }
    // The view borrows the vector's storage. It holds while this object lives and nothing more is
    // appended, since an append may move the bytes.
    ImageBytes View() const { return ImageBytes{mBytes.data(), (uint32_t)mBytes.size()}; }
    size_t Size() const { return mBytes.size(); }
    const uint8_t* Data() const { return mBytes.data(); }

private:
    std::vector<uint8_t> mBytes;
};

// 40 bytes of code: a chain 4 -> 10 -> end, a chain 20 alone, words at
// 26 (a data offset: the string record at 8) and 32 (a data offset, the end
// of the data), 14 (a code offset, 0).
Bytes SampleCode()
{
    // The word at each site is the link to the next site, with 0 ending the chain, or else the
    // offset to be fixed up. The sites 4, 10, 14, 20, 26 and 32 lie at least four bytes apart, so
    // none overlap until a test makes them. Cases that need other contents patch a fresh copy with
    // At.
    return Bytes().Zeros(40).At(4, 10).At(10, 0).At(20, 0).At(26, 8).At(32, 32);
}

// 8 bytes of other data, then the record of "Hi" (count 1, no buffer,
// size 4, length 2, ASCII), its length byte, the text and a NUL.
Bytes SampleData()
{
    // The record starts at 8, so its count is at 8, the buffer pointer at 12, the size at 16, the
    // length at 20 and the encoding at 24. The length byte is at 28, the text at 29 and 30, and
    // the NUL at 31, which makes 32 bytes in all. The damage cases patch 12 and 20 by these
    // numbers.
    return Bytes().Zeros(8).Word(1).Word(0).Word(4).Word(2).Word(0x600).Byte(2).Text("Hi").Byte(0);
}

// The outcome of one parse. ParseImports resets the damage but not the plan, so each parse gets a
// new Parsed.
struct Parsed {
    bool ok;
    ImageDamage damage;
    ImportPlan plan;
};

// Runs the import parser on three sections alone; the others stay zero, that is, null with size 0.
// The damage is cleared first, so a message found afterwards comes from this parse.
void ParseImports(const Bytes& code, const Bytes& data, const Bytes& imports, Parsed* out)
{
    ImageSections sections = {};
    sections.code = code.View();
    sections.data = data.View();
    sections.imports = imports.View();
    out->damage = ImageDamage{};
    out->ok = ParseImportRecords(sections, &out->plan, &out->damage);
}

// The sites of all chains lie in one array of the plan, and a record names its slice by first
// index and length. A record with chainLength 0 gives an empty vector. The sites come out in the
// order the chain was followed.
std::vector<uint32_t> Chain(const ImportPlan& plan, const ImportRecord& record)
{
    return std::vector<uint32_t>(plan.chainSites.items + record.firstChainSite,
                                 plan.chainSites.items + record.firstChainSite + record.chainLength);
}

TEST(ImageParserTest, TrailerFindsThePayloadOrNoImage)
{
    uint32_t length = 0;
    uint64_t offset = 0;
    ImageDamage damage = {};
    // A trailer is 13 bytes: the payload length in four bytes, then the nine letters of the
    // signature. The payload ends where the trailer starts, so in a file of 1000 bytes it begins
    // at 1000 - 13 - 100 = 887.
    const Bytes tail = Bytes().Word(100).Text("CehNehDeh");
    EXPECT_EQ(ParseImageTrailer(tail.Data(), 13, 1000, &length, &offset, &damage), kAppendedImage);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(offset, 1000u - 13 - 100);
    // The payload may fill the whole file in front of the trailer.
    EXPECT_EQ(ParseImageTrailer(tail.Data(), 13, 113, &length, &offset, &damage), kAppendedImage);
    EXPECT_EQ(offset, 0u);

    // One wrong letter in the signature means an ordinary file without an image, which is not
    // reported as damage.
    const Bytes other = Bytes().Word(100).Text("CehNehDeX");
    EXPECT_EQ(ParseImageTrailer(other.Data(), 13, 1000, &length, &offset, &damage), kNoImage);
    // The last four bytes, "hDeh", as a whole file: too short to hold the signature, so again no
    // image.
    EXPECT_EQ(ParseImageTrailer(tail.Data() + 9, 4, 4, &length, &offset, &damage), kNoImage);

    // One byte less than the 113 that payload and trailer need. The signature is right, so this
    // counts as damage and not as a missing image.
    EXPECT_EQ(ParseImageTrailer(tail.Data(), 13, 112, &length, &offset, &damage), kDamagedTrailer);
    EXPECT_STREQ(damage.what, "the image length runs past the start of the file");
    // A file of 10 bytes ending in the signature: no room for the length.
    EXPECT_EQ(ParseImageTrailer(tail.Data() + 3, 10, 10, &length, &offset, &damage), kDamagedTrailer);
    EXPECT_STREQ(damage.what, "the image trailer is cut short");
}

TEST(ImageParserTest, PayloadSplitsIntoSixSections)
{
    // Each section is a four-byte size followed by its contents, in the order code, data, imports,
    // symbols, resources, options. The six end at byte 31. The five bytes of "extra" after them do
    // not make the split fail.
    const Bytes payload = Bytes().Word(2).Text("cc").Word(1).Text("d").Word(0).Word(0).Word(3).Text("rrr").Word(1).Text("o").Text("extra");
    ImageSections sections = {};
    ImageDamage damage = {};
    ASSERT_TRUE(SplitImagePayload(payload.Data(), (uint32_t)payload.Size(), 5000, &sections, &damage));
    EXPECT_EQ(std::string((const char*)sections.code.bytes, sections.code.size), "cc");
    EXPECT_EQ(std::string((const char*)sections.data.bytes, sections.data.size), "d");
    EXPECT_EQ(sections.imports.size, 0u);
    EXPECT_EQ(sections.symbols.size, 0u);
    EXPECT_EQ(std::string((const char*)sections.resources.bytes, sections.resources.size), "rrr");
    EXPECT_EQ(std::string((const char*)sections.options.bytes, sections.options.size), "o");
    // The resources' contents start after four counts and three contents.
    EXPECT_EQ(sections.resourcesFileOffset, 5000u + 4 + 2 + 4 + 1 + 4 + 4 + 4);

    // The cuts fall in different places: 3 inside the code's size, 5 after one of the two code
    // bytes, 24 after one of the three resource bytes (which start at 23), and 30 right after the
    // options' size, before its one byte.
    for (uint32_t cut : {3u, 5u, 24u, 30u}) {
        EXPECT_FALSE(SplitImagePayload(payload.Data(), cut, 0, &sections, &damage)) << cut;
    }
    // Cut at 5 again, because the loop left the damage of its last cut behind. The size takes four
    // bytes and promises two of code, but one is left, hence the offset 1 below.
    EXPECT_FALSE(SplitImagePayload(payload.Data(), 5, 0, &sections, &damage));
    EXPECT_STREQ(damage.what, "the section runs past the end of the image");
    EXPECT_STREQ(damage.section, "code");
    EXPECT_EQ(damage.offset, 1u);  // where the image ends within the section
    // The code section ends at byte 6, so two of the four bytes of the data section's size remain.
    EXPECT_FALSE(SplitImagePayload(payload.Data(), 8, 0, &sections, &damage));
    EXPECT_STREQ(damage.what, "the section size is cut short");
    EXPECT_STREQ(damage.section, "data");
}

TEST(ImageParserTest, ImportRecordsOfEveryKind)
{
    // Op 1 is followed by a mode byte, the first site, a counted name and a NUL. Ops 2, 3 and 5
    // have a site alone. Op 4 has a site and two counted names, each with its NUL, and no mode
    // byte. The bytes 0, 6, 255 and 200 stand alone and are passed over one at a time.
    const Bytes imports = Bytes()
                              .Byte(0).Byte(6).Byte(255)                            // skipped
                              .Byte(1).Byte(1).Word(4).Counted("Relative").Byte(0)  // chain 4, 10
                              .Byte(1).Byte(0).Word(20).Counted("Absolute").Byte(0) // chain 20
                              .Byte(1).Byte(1).Word(0).Counted("Empty").Byte(0)     // no sites
                              .Byte(2).Word(32)
                              .Byte(3).Word(14)
                              .Byte(4).Word(0).Counted("strlen").Byte(0).Counted("libc.so.6").Byte(0)
                              .Byte(5).Word(26)
                              .Byte(200);
    Parsed parsed;
    ParseImports(SampleCode(), SampleData(), imports, &parsed);
    ASSERT_TRUE(parsed.ok) << parsed.damage.what;
    const SimpleVector<ImportRecord>& records = parsed.plan.records;
    // Three of op 1 and one each of ops 2 to 5; the bytes passed over leave no record behind.
    ASSERT_EQ(records.count, 7u);
    EXPECT_EQ(records.items[0].op, 1);
    EXPECT_TRUE(records.items[0].relative);
    EXPECT_EQ(std::string((const char*)records.items[0].name, records.items[0].nameLength), "Relative");
    EXPECT_EQ(Chain(parsed.plan, records.items[0]), (std::vector<uint32_t>{4, 10}));
    EXPECT_FALSE(records.items[1].relative);
    EXPECT_EQ(Chain(parsed.plan, records.items[1]), (std::vector<uint32_t>{20}));
    // A first site of 0 means there is nothing to patch, yet the record is kept with its name.
    EXPECT_EQ(records.items[2].chainLength, 0u);
    EXPECT_EQ(records.items[3].op, 2);
    // The word at 32 holds 32, the size of the data section. A data fix-up may point just past the
    // last byte, so this is accepted, while 33 is refused among the damaged records.
    EXPECT_EQ(records.items[3].site, 32u);
    EXPECT_EQ(records.items[4].op, 3);
    EXPECT_EQ(records.items[5].op, 4);
    // This record stores no mode, and the parser reports its sites as relative.
    EXPECT_TRUE(records.items[5].relative);
    EXPECT_EQ(std::string((const char*)records.items[5].library, records.items[5].libraryLength), "libc.so.6");
    EXPECT_EQ(records.items[6].op, 5);
    EXPECT_EQ(records.items[6].site, 26u);
}

TEST(ImageParserTest, DamagedImportRecordsAreCaught)
{
    // The three sections are held by value, so a case can damage one of them without touching the
    // samples of the others.
    struct Case {
        const char* name;
        Bytes imports;
        Bytes code;
        Bytes data;
        const char* what;
    };
    // Each case keeps the rest valid so that one check alone can fail. A site at 37 needs bytes up
    // to 41 of 40. A literal at 20 needs a 20-byte header, up to 40 of 32. With length 3 the text
    // takes bytes 29 to 31 and leaves no room for a NUL; with length 1 the byte after the text is
    // "i". The length 0xFFFFFFFF added to 29 would wrap to 28 in 32 bits, so the bound must not
    // rest on such a sum.
    const Case cases[] = {
        {"entry name cut short", Bytes().Byte(1).Byte(1).Word(0).Byte(9).Text("Short"),
         SampleCode(), SampleData(), "an import record is cut short"},
        {"entry without the byte after its name", Bytes().Byte(1).Byte(1).Word(0).Counted("Name"),
         SampleCode(), SampleData(), "an import record is cut short"},
        {"library name cut short",
         Bytes().Byte(4).Word(0).Counted("f").Byte(0).Byte(20).Text("lib"), SampleCode(),
         SampleData(), "an import record is cut short"},
        {"site cut short", Bytes().Byte(2).Byte(1).Byte(2), SampleCode(), SampleData(),
         "an import record is cut short"},
        {"site past the code", Bytes().Byte(3).Word(40), SampleCode(), SampleData(),
         "a site lies outside the code section"},
        {"site crossing the end of the code", Bytes().Byte(2).Word(37), SampleCode(), SampleData(),
         "a site lies outside the code section"},
        {"chain link outside the code", Bytes().Byte(1).Byte(1).Word(4).Counted("F").Byte(0),
         SampleCode().At(10, 1000), SampleData(), "a site lies outside the code section"},
        // Neither absolute nor relative: whichever way the sites were
        // patched, a call or an address could go astray.
        {"entry with mode 255", Bytes().Byte(1).Byte(255).Word(4).Counted("F").Byte(0), SampleCode(),
         SampleData(), "an import record's mode is neither absolute (0) nor relative (1)"},
        {"empty chain with mode 2", Bytes().Byte(1).Byte(2).Word(0).Counted("F").Byte(0), SampleCode(),
         SampleData(), "an import record's mode is neither absolute (0) nor relative (1)"},
        {"absolute chain link outside the code", Bytes().Byte(1).Byte(0).Word(4).Counted("F").Byte(0),
         SampleCode().At(10, 38), SampleData(), "a site lies outside the code section"},
        {"data fix-up past the data", Bytes().Byte(2).Word(32), SampleCode().At(32, 33), SampleData(),
         "a data fix-up lies outside the data section"},
        {"data fix-up in empty data", Bytes().Byte(2).Word(32), SampleCode().At(32, 4), Bytes(),
         "a data fix-up lies outside the data section"},
        {"code fix-up past the code", Bytes().Byte(3).Word(14), SampleCode().At(14, 41), SampleData(),
         "a code fix-up lies outside the code section"},
        // The end of a data array, but no place code may be bound to.
        {"code fix-up at the end of the code", Bytes().Byte(3).Word(14), SampleCode().At(14, 40), SampleData(),
         "a code fix-up lies outside the code section"},
        // A name's length one too large: the NUL is taken into the name and
        // the next record's op byte for the NUL, and that record is lost.
        {"entry name's length one too large",
         Bytes().Byte(1).Byte(1).Word(0).Byte(5).Text("Name").Byte(0).Byte(3).Word(14), SampleCode(),
         SampleData(), "an import record's name is not followed by a NUL"},
        {"entry name holding its NUL", Bytes().Byte(1).Byte(1).Word(0).Byte(5).Text("Name").Byte(0).Byte(0),
         SampleCode(), SampleData(), "an import record's name is not followed by a NUL"},
        // Only the byte after the name shows these: the length takes in the
        // next record's op byte (whose site's zero bytes would then be read
        // as padding, and the record lost), or leaves out the name's last
        // letter.
        {"entry name one byte shorter than its length, without its NUL",
         Bytes().Byte(1).Byte(1).Word(0).Byte(5).Text("Name").Byte(3).Word(14), SampleCode(), SampleData(),
         "an import record's name is not followed by a NUL"},
        {"entry name one byte longer than its length",
         Bytes().Byte(1).Byte(1).Word(0).Byte(3).Text("Name").Byte(0).Byte(3).Word(14), SampleCode(),
         SampleData(), "an import record's name is not followed by a NUL"},
        {"function name's length one too large",
         Bytes().Byte(4).Word(0).Byte(2).Text("f").Byte(0).Byte(3).Counted("lib").Byte(0), SampleCode(),
         SampleData(), "an import record's name is not followed by a NUL"},
        {"library name's length one too large",
         Bytes().Byte(4).Word(0).Counted("f").Byte(0).Byte(4).Text("lib").Byte(0).Byte(3).Word(14), SampleCode(),
         SampleData(), "an import record's name is not followed by a NUL"},
        {"chain looping to itself", Bytes().Byte(1).Byte(1).Word(4).Counted("F").Byte(0),
         SampleCode().At(10, 4), SampleData(), "two sites overlap or a chain comes back to a site"},
        {"two records on one site", Bytes().Byte(2).Word(32).Byte(3).Word(32), SampleCode(),
         SampleData(), "two sites overlap or a chain comes back to a site"},
        {"overlapping sites", Bytes().Byte(2).Word(32).Byte(3).Word(34), SampleCode(), SampleData(),
         "two sites overlap or a chain comes back to a site"},
        {"chain through another record's site",
         Bytes().Byte(3).Word(10).Byte(4).Word(4).Counted("f").Byte(0).Counted("l").Byte(0),
         SampleCode(), SampleData(), "two sites overlap or a chain comes back to a site"},
        {"literal outside the data", Bytes().Byte(5).Word(26), SampleCode().At(26, 20), SampleData(),
         "a string literal lies outside the data section"},
        {"literal in empty data", Bytes().Byte(5).Word(26), SampleCode(), Bytes(),
         "a string literal lies outside the data section"},
        {"literal text past the data", Bytes().Byte(5).Word(26), SampleCode(),
         SampleData().At(20, 3), "a string literal's text runs past the data section"},
        {"literal with a huge length", Bytes().Byte(5).Word(26), SampleCode(),
         SampleData().At(20, 0xFFFFFFFF), "a string literal's text runs past the data section"},
        {"literal with a buffer pointer", Bytes().Byte(5).Word(26), SampleCode(),
         SampleData().At(12, 0x1234), "a string literal's buffer pointer is not 0"},
        {"literal without its NUL", Bytes().Byte(5).Word(26), SampleCode(),
         SampleData().At(20, 1), "a string literal's text is not followed by a NUL"},
    };
    for (const Case& c : cases) {
        // New for each case, so records and sites from an earlier case cannot be taken for
        // overlaps.
        Parsed parsed;
        ParseImports(c.code, c.data, c.imports, &parsed);
        EXPECT_FALSE(parsed.ok) << c.name;
        // A case that parses against expectation has already been reported, and its cleared damage
        // has no message worth comparing.
        if (!parsed.ok) {
            EXPECT_STREQ(parsed.damage.what, c.what) << c.name;
        }
    }
}

TEST(ImageParserTest, ALongChainThatComesBackIsCaughtInBoundedTime)
{
    // Every 4-byte word links to the next, the last one back to the first.
    const uint32_t size = 1 << 16;
    Bytes code = Bytes().Zeros(size);
    // The words at 4, 8 and so on up to 65532 form one chain of 16383 sites. At 65532 the next
    // offset would be 65536, the size itself, so that word links back to 4. The word at 0 stays
    // out of it, since a link of 0 ends a chain.
    for (uint32_t site = 4; site < size; site += 4) code.At(site, site + 4 < size ? site + 4 : 4);
    Parsed parsed;
    ParseImports(code, Bytes(), Bytes().Byte(1).Byte(1).Word(4).Counted("F").Byte(0), &parsed);
    // The loop is met again only after all 16383 sites were passed. A walk that does not notice a
    // visited site would not come to an end here.
    EXPECT_FALSE(parsed.ok);
}

TEST(ImageParserTest, ResourcesKeepTheirStoredTypeAndOffsets)
{
    // A record has a 14-byte header: type in four bytes, id in two, a word this test does not look
    // at, and the length of the data, which follows directly.
    const Bytes resources = Bytes()
                                .Text("lPZQ").Half(0xFFFF).Word(0xDEADBEEF).Word(3).Text("abc")
                                .Text("TXET").Half(128).Word(0).Word(0);
    SimpleVector<ImageResource> out;
    ImageDamage damage = {};
    ASSERT_TRUE(ParseResources(resources.View(), &out, &damage));
    ASSERT_EQ(out.count, 2u);
    // The four letters are read as a number with the low byte first: "l" is 6C and ends up lowest,
    // so the letters appear reversed in the value.
    EXPECT_EQ(out.items[0].type, 0x515A506Cu);  // 'QZPl'
    // The id is kept unsigned; as a signed 16-bit value it would compare as -1.
    EXPECT_EQ(out.items[0].id, 0xFFFF);
    EXPECT_EQ(out.items[0].length, 3u);
    EXPECT_EQ(out.items[0].offset, 14u);
    EXPECT_EQ(std::string((const char*)out.items[0].data, 3), "abc");
    EXPECT_EQ(out.items[1].type, 0x54455854u);  // 'TEXT'
    EXPECT_EQ(out.items[1].length, 0u);
    // Offsets count from the start of the resources and point at the data, past the header: the
    // first data ends at 14 + 3 = 17, and the second header adds 14. That is also the end of the
    // section, which is fine for an empty resource.
    EXPECT_EQ(out.items[1].offset, 31u);

    // Lengths 1 and 13 end inside the first header; 16 leaves two of its three data bytes.
    for (uint32_t cut : {1u, 13u, 16u}) {
        SimpleVector<ImageResource> partial;
        EXPECT_FALSE(ParseResources(ImageBytes{resources.Data(), cut}, &partial, &damage)) << cut;
    }
    // This is the message of the last cut, 16, so the order of the list above matters.
    EXPECT_STREQ(damage.what, "a resource's data runs past the end of the resources");
    SimpleVector<ImageResource> partial;
    EXPECT_FALSE(ParseResources(ImageBytes{resources.Data(), 13}, &partial, &damage));
    EXPECT_STREQ(damage.what, "a resource record is cut short");
}

TEST(ImageParserTest, OptionsOfEveryTag)
{
    // Tag 1 is an icon: width, height, then four bytes a pixel. Tag 2 is a version: six words and
    // three counted texts. Any other tag here is one byte without contents, so the parser can go
    // on right after it.
    const Bytes options = Bytes()
                              .Byte(1).Byte(2).Byte(1).Word(0x44332211).Word(0x88776655)
                              .Byte(9)
                              .Byte(2).Word(1).Word(2).Word(3).Word(4).Word(5).Word(6)
                              .Counted("1.0").Counted("").Counted("Pack")
                              .Byte(1).Byte(0).Byte(7)
                              .Byte(0);
    SimpleVector<ImageOption> out;
    ImageDamage damage = {};
    ASSERT_TRUE(ParseOptions(options.View(), &out, &damage));
    ASSERT_EQ(out.count, 5u);
    EXPECT_EQ(out.items[0].kind, kOptionIcon);
    EXPECT_EQ(out.items[0].width, 2);
    EXPECT_EQ(out.items[0].height, 1);
    // 2 * 1 pixels of four bytes. The bytes start behind the width and height, so the first one is
    // the low byte of 0x44332211.
    EXPECT_EQ(out.items[0].length, 8u);
    EXPECT_EQ(out.items[0].bytes[0], 0x11);
    EXPECT_EQ(out.items[1].kind, kOptionUnknown);
    EXPECT_EQ(out.items[1].tag, 9);
    EXPECT_EQ(out.items[2].kind, kOptionVersion);
    // The six words, then "1.0", the empty text and "Pack", each with its length byte.
    EXPECT_EQ(out.items[2].length, 24u + 4 + 1 + 5);
    EXPECT_EQ(out.items[2].bytes[0], 1);
    EXPECT_EQ(out.items[3].kind, kOptionIcon);  // no pixels
    EXPECT_EQ(out.items[3].length, 0u);
    // The final 0 is recorded as an unknown option like the 9 before; it is no end mark.
    EXPECT_EQ(out.items[4].kind, kOptionUnknown);

    struct Case {
        const char* name;
        Bytes options;
    };
    // Each record stops before its own contents are complete. The 2 by 2 icon needs 16 pixel bytes
    // and has 15; the last version has two of its three texts.
    const Case cases[] = {
        {"icon without its height", Bytes().Byte(1).Byte(2)},
        {"icon pixels cut short", Bytes().Byte(1).Byte(2).Byte(2).Zeros(15)},
        {"version words cut short", Bytes().Byte(2).Word(1)},
        {"version text cut short", Bytes().Byte(2).Zeros(24).Counted("1.0").Byte(5).Text("ab")},
        {"version without its last text", Bytes().Byte(2).Zeros(24).Counted("1.0").Counted("x")},
    };
    for (const Case& c : cases) {
        SimpleVector<ImageOption> partial;
        EXPECT_FALSE(ParseOptions(c.options.View(), &partial, &damage)) << c.name;
        EXPECT_STREQ(damage.what, "an option record is cut short") << c.name;
    }
}

TEST(ImageParserTest, SymbolsAndTheirNames)
{
    SimpleVector<ImageSymbol> out;
    ImageDamage damage = {};
    // A section of size 0 with no bytes at all is valid and means no symbols, so even the count
    // may be absent.
    EXPECT_TRUE(ParseSymbols(ImageBytes{nullptr, 0}, &out, &damage));
    EXPECT_EQ(out.count, 0u);

    // The count comes first, then a code offset and a name offset for each symbol, then the names.
    // Name offsets count from the start of the names: "Main" and its NUL take five bytes, so
    // "Tail" is at 5.
    const Bytes symbols = Bytes().Word(2).Word(5).Word(0).Word(9).Word(5).Text("Main").Byte(0).Text("Tail").Byte(0);
    ASSERT_TRUE(ParseSymbols(symbols.View(), &out, &damage));
    ASSERT_EQ(out.count, 2u);
    EXPECT_EQ(out.items[0].codeOffset, 5u);
    EXPECT_STREQ(out.items[0].name, "Main");
    EXPECT_EQ(out.items[1].codeOffset, 9u);
    EXPECT_STREQ(out.items[1].name, "Tail");

    struct Case {
        const char* name;
        Bytes symbols;
        const char* what;
    };
    // With eight bytes an entry, 0x20000000 entries make 2^32 bytes, which is 0 in 32 bits, so the
    // count must be checked without that wrap. In the third case the names are three bytes long
    // and offset 3 points just behind them.
    const Case cases[] = {
        {"count cut short", Bytes().Byte(1).Byte(0), "the symbol entries run past the end of the symbols"},
        {"entries past the end", Bytes().Word(0x20000000).Word(0).Word(0),
         "the symbol entries run past the end of the symbols"},
        {"name offset past the names", Bytes().Word(1).Word(0).Word(3).Text("ab").Byte(0),
         "a symbol's name lies outside the names"},
        {"name without a NUL", Bytes().Word(1).Word(0).Word(0).Text("ab"),
         "a symbol's name lies outside the names"},
        {"entry without names", Bytes().Word(1).Word(0).Word(0), "a symbol's name lies outside the names"},
    };
    for (const Case& c : cases) {
        SimpleVector<ImageSymbol> partial;
        EXPECT_FALSE(ParseSymbols(c.symbols.View(), &partial, &damage)) << c.name;
        EXPECT_STREQ(damage.what, c.what) << c.name;
    }
}

TEST(ImageParserTest, AnImageNeedsCode)
{
    // All sections are null with size 0. Empty imports and symbols are accepted elsewhere, so the
    // missing code is what stops the parse.
    ImageSections sections = {};
    ParsedImage parsed;
    ImageDamage damage = {};
    EXPECT_FALSE(ParseImage(sections, &parsed, &damage));
    EXPECT_STREQ(damage.what, "the image has no code");
}

}  // namespace

#include "Common/kernel/ImageParser.h"

#include <string.h>

uint32_t ReadImageWord(const uint8_t* bytes)
{
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
           (uint32_t)bytes[3] << 24;
}

namespace {

bool Fail(ImageDamage* damage, const char* what, const char* section, uint64_t offset)
{
    damage->what = what;
    damage->section = section;
    damage->offset = offset;
    return false;
}

// Bounds-checked reading of one section from front to back.
class SectionReader {
public:
    SectionReader(const ImageBytes& section) : mBytes(section.bytes), mSize(section.size), mAt(0) {}

    bool AtEnd() const { return mAt >= mSize; }
    uint32_t Offset() const { return mAt; }
    uint32_t Left() const { return mSize - mAt; }
    const uint8_t* Here() const { return mBytes + mAt; }

    bool Byte(uint8_t* value)
    {
        if (Left() < 1) return false;
        *value = mBytes[mAt++];
        return true;
    }
    bool Half(uint16_t* value)
    {
        if (Left() < 2) return false;
        *value = (uint16_t)(mBytes[mAt] | mBytes[mAt + 1] << 8);
        mAt += 2;
        return true;
    }
    bool Word(uint32_t* value)
    {
        if (Left() < 4) return false;
        *value = ReadImageWord(mBytes + mAt);
        mAt += 4;
        return true;
    }
    // `count` bytes, returned in place.
    bool Bytes(uint64_t count, const uint8_t** where)
    {
        if (count > Left()) return false;
        *where = mBytes + mAt;
        mAt += (uint32_t)count;
        return true;
    }

private:
    const uint8_t* mBytes;
    uint32_t mSize;
    uint32_t mAt;
};

// Which code bytes a record patches: one bit per byte, so that two records
// (or one chain coming back to a site) never patch the same bytes and every
// chain walk ends after at most size / 4 sites.
class SiteClaims {
public:
    explicit SiteClaims(uint32_t codeSize)
        : mCodeSize(codeSize), mBits(new uint8_t[codeSize / 8 + 1]())
    {
    }
    ~SiteClaims() { delete[] mBits; }
    SiteClaims(const SiteClaims&) = delete;
    SiteClaims& operator=(const SiteClaims&) = delete;

    // The four bytes at `site` lie in the code and no other site has them.
    bool InCode(uint32_t site) const { return mCodeSize >= 4 && site <= mCodeSize - 4; }
    bool Claim(uint32_t site)
    {
        for (uint32_t i = site; i < site + 4; ++i) {
            if (mBits[i / 8] & (1u << (i % 8))) return false;
        }
        for (uint32_t i = site; i < site + 4; ++i) mBits[i / 8] |= (uint8_t)(1u << (i % 8));
        return true;
    }

private:
    uint32_t mCodeSize;
    uint8_t* mBits;
};

const char kImports[] = "import records";
const char kCode[] = "code";
const char kData[] = "data";

bool ClaimSite(SiteClaims& claims, uint32_t site, uint64_t recordOffset, ImageDamage* damage)
{
    if (!claims.InCode(site))
        return Fail(damage, "a site lies outside the code section", kImports, recordOffset);
    if (!claims.Claim(site))
        return Fail(damage, "two sites overlap or a chain comes back to a site", kImports,
                    recordOffset);
    return true;
}

// Follows a chain through the links stored at its sites in the unpatched
// code. A first site of 0 is an empty chain.
bool WalkChain(const ImageSections& sections, SiteClaims& claims, uint32_t firstSite,
               uint64_t recordOffset, ImportPlan* plan, ImportRecord* record, ImageDamage* damage)
{
    record->firstChainSite = (uint32_t)plan->chainSites.count;
    record->chainLength = 0;
    for (uint32_t site = firstSite; site != 0; site = ReadImageWord(sections.code.bytes + site)) {
        // Claiming stops a looping chain: its sites would repeat.
        if (!ClaimSite(claims, site, recordOffset, damage)) return false;
        plan->chainSites.push_back(site);
        ++record->chainLength;
    }
    return true;
}

// A data or code fix-up: the word at the site is an offset into that
// section, to which the loader adds the section's address. One past the
// last data byte is an address the code may form (the end of an array);
// anything further would point at memory the image does not own. Code is
// bound to places it jumps to or calls, and one past the last code byte is
// none: code bound there would run into memory the image does not own.
bool CheckFixUpOffset(const ImageSections& sections, uint8_t op, uint32_t site, uint64_t recordOffset,
                      ImageDamage* damage)
{
    const uint32_t offset = ReadImageWord(sections.code.bytes + site);
    if (op == 2 && offset > sections.data.size)
        return Fail(damage, "a data fix-up lies outside the data section", kImports, recordOffset);
    if (op == 3 && offset >= sections.code.size)
        return Fail(damage, "a code fix-up lies outside the code section", kImports, recordOffset);
    return true;
}

// The name of an entry-point or library record: a length byte, the name,
// then a NUL. The NUL is what shows that the length is right: a length one
// too large takes the NUL into the name and the next record's op byte for
// the NUL, and so swallows that record.
enum NameReading { kNameRead, kNameCutShort, kNameWithoutItsNul };

NameReading ReadName(SectionReader& reader, uint8_t* length, const uint8_t** name)
{
    uint8_t terminator = 0;
    if (!reader.Byte(length) || !reader.Bytes(*length, name) || !reader.Byte(&terminator)) return kNameCutShort;
    if (terminator != 0 || memchr(*name, 0, *length)) return kNameWithoutItsNul;
    return kNameRead;
}

// A string literal: the word at the site is the offset of a static string
// record in the data section. The record (20 bytes), its length byte, text
// and NUL must lie in the data, and its buffer pointer must be 0 as stored:
// any other value would point at memory the image does not own.
bool CheckStringLiteral(const ImageSections& sections, uint32_t site, uint64_t recordOffset,
                        ImageDamage* damage)
{
    const uint32_t offset = ReadImageWord(sections.code.bytes + site);
    const uint32_t dataSize = sections.data.size;
    if (dataSize < 20 || offset > dataSize - 20)
        return Fail(damage, "a string literal lies outside the data section", kImports,
                    recordOffset);
    const uint8_t* record = sections.data.bytes + offset;
    if (ReadImageWord(record + 4) != 0)
        return Fail(damage, "a string literal's buffer pointer is not 0", kData, offset);
    const uint32_t length = ReadImageWord(record + 12);
    // Length byte, text and NUL after the 20-byte record.
    if ((uint64_t)offset + 20 + 1 + (uint64_t)length + 1 > dataSize)
        return Fail(damage, "a string literal's text runs past the data section", kData, offset);
    if (record[20 + 1 + length] != 0)
        return Fail(damage, "a string literal's text is not followed by a NUL", kData, offset);
    return true;
}

}  // namespace

ImageTrailerKind ParseImageTrailer(const uint8_t* tail, uint32_t tailLength, uint64_t fileSize,
                                   uint32_t* payloadLength, uint64_t* payloadOffset,
                                   ImageDamage* damage)
{
    if (tailLength < kImageSignatureLength || fileSize < tailLength ||
        memcmp(tail + tailLength - kImageSignatureLength, kImageSignature,
               kImageSignatureLength) != 0)
        return kNoImage;
    if (tailLength < kImageTrailerLength) {
        Fail(damage, "the image trailer is cut short", "trailer", 0);
        return kDamagedTrailer;
    }
    const uint32_t length = ReadImageWord(tail + tailLength - kImageTrailerLength);
    if ((uint64_t)length > fileSize - kImageTrailerLength) {
        Fail(damage, "the image length runs past the start of the file", "trailer", 0);
        return kDamagedTrailer;
    }
    *payloadLength = length;
    *payloadOffset = fileSize - kImageTrailerLength - length;
    return kAppendedImage;
}

const char* const kImageSectionNames[6] = {"code", "data", "import records",
                                          "symbols", "resources", "options"};

bool SplitImagePayload(PayloadSource& source, uint32_t length, uint64_t payloadFileOffset,
                       ImageSections* sections, ImageDamage* damage)
{
    ImageBytes* const parts[6] = {&sections->code,      &sections->data,
                                  &sections->imports,   &sections->symbols,
                                  &sections->resources, &sections->options};
    uint64_t at = 0;
    for (int i = 0; i < 6; ++i) {
        const ImageSectionIndex section = (ImageSectionIndex)i;
        uint32_t size = 0;
        if (length - at < 4) return Fail(damage, "the section size is cut short", kImageSectionNames[i], 0);
        if (!source.Size(at, section, &size, damage)) return false;
        at += 4;
        // The fault lies where the image ends, within this section.
        const uint64_t left = length - at;
        if (size > left)
            return Fail(damage, "the section runs past the end of the image", kImageSectionNames[i], left);
        if (i == kImageResources) {
            const uint64_t fileOffset = payloadFileOffset + at;
            if (fileOffset > 0xFFFFFFFFu)
                return Fail(damage, "the resources lie beyond 4 GiB in the file", kImageSectionNames[i], 0);
            sections->resourcesFileOffset = (uint32_t)fileOffset;
        }
        const uint8_t* bytes = source.Contents(at, section, size, damage);
        if (!bytes) return false;
        *parts[i] = ImageBytes{bytes, size};
        at += size;
    }
    return true;
}

namespace {

class PayloadInMemory : public PayloadSource {
public:
    explicit PayloadInMemory(const uint8_t* payload) : mPayload(payload) {}
    bool Size(uint64_t at, ImageSectionIndex, uint32_t* size, ImageDamage*) override
    {
        *size = ReadImageWord(mPayload + at);
        return true;
    }
    const uint8_t* Contents(uint64_t at, ImageSectionIndex, uint32_t, ImageDamage*) override
    {
        return mPayload + at;
    }

private:
    const uint8_t* mPayload;
};

}  // namespace

bool SplitImagePayload(const uint8_t* payload, uint32_t length, uint64_t payloadFileOffset,
                       ImageSections* sections, ImageDamage* damage)
{
    PayloadInMemory source(payload);
    return SplitImagePayload(source, length, payloadFileOffset, sections, damage);
}

bool ParseImportRecords(const ImageSections& sections, ImportPlan* plan, ImageDamage* damage)
{
    SiteClaims claims(sections.code.size);
    SectionReader reader(sections.imports);
    while (!reader.AtEnd()) {
        const uint32_t recordOffset = reader.Offset();
        uint8_t op = 0;
        reader.Byte(&op);
        if (op == 0 || op > 5) continue;

        ImportRecord record = {};
        record.op = op;
        bool complete = true;
        NameReading names = kNameRead;
        uint32_t firstSite = 0;
        switch (op) {
        case 1: {
            uint8_t mode = 0;
            complete = reader.Byte(&mode) && reader.Word(&firstSite);
            if (complete) names = ReadName(reader, &record.nameLength, &record.name);
            // Mode 0: the sites are addresses (absolute); mode 1: operands
            // of calls or jumps (relative). A patch of the other kind would
            // send the code astray, so a mode that is neither is damage.
            if (complete && names != kNameCutShort && mode > 1)
                return Fail(damage, "an import record's mode is neither absolute (0) nor relative (1)", kImports,
                            recordOffset);
            record.relative = mode == 1;
            break;
        }
        case 4:
            complete = reader.Word(&firstSite);
            if (complete) names = ReadName(reader, &record.nameLength, &record.name);
            if (names == kNameRead) names = ReadName(reader, &record.libraryLength, &record.library);
            record.relative = true;
            break;
        default:
            complete = reader.Word(&record.site);
            break;
        }
        if (!complete || names == kNameCutShort)
            return Fail(damage, "an import record is cut short", kImports, recordOffset);
        if (names == kNameWithoutItsNul)
            return Fail(damage, "an import record's name is not followed by a NUL", kImports, recordOffset);

        if (op == 1 || op == 4) {
            if (!WalkChain(sections, claims, firstSite, recordOffset, plan, &record, damage))
                return false;
        } else {
            if (!ClaimSite(claims, record.site, recordOffset, damage)) return false;
            if (op == 5 && !CheckStringLiteral(sections, record.site, recordOffset, damage))
                return false;
            if (!CheckFixUpOffset(sections, op, record.site, recordOffset, damage)) return false;
        }
        plan->records.push_back(record);
    }
    return true;
}

bool ParseResources(const ImageBytes& resources, SimpleVector<ImageResource>* out,
                    ImageDamage* damage)
{
    SectionReader reader(resources);
    while (!reader.AtEnd()) {
        const uint32_t recordOffset = reader.Offset();
        ImageResource resource = {};
        uint32_t skipped = 0;
        if (!reader.Word(&resource.type) || !reader.Half(&resource.id) ||
            !reader.Word(&skipped) || !reader.Word(&resource.length))
            return Fail(damage, "a resource record is cut short", "resources", recordOffset);
        resource.offset = reader.Offset();
        if (!reader.Bytes(resource.length, &resource.data))
            return Fail(damage, "a resource's data runs past the end of the resources", "resources",
                        recordOffset);
        out->push_back(resource);
    }
    return true;
}

bool ParseOptions(const ImageBytes& options, SimpleVector<ImageOption>* out, ImageDamage* damage)
{
    SectionReader reader(options);
    while (!reader.AtEnd()) {
        const uint32_t recordOffset = reader.Offset();
        ImageOption option = {};
        reader.Byte(&option.tag);
        bool complete = true;
        if (option.tag == 1) {
            option.kind = kOptionIcon;
            complete = reader.Byte(&option.width) && reader.Byte(&option.height);
            option.length = (uint32_t)option.width * option.height * 4;
            complete = complete && reader.Bytes(option.length, &option.bytes);
        } else if (option.tag == 2) {
            option.kind = kOptionVersion;
            option.bytes = reader.Here();
            const uint8_t* words = nullptr;
            complete = reader.Bytes(24, &words);
            for (int i = 0; complete && i < 3; ++i) {
                uint8_t textLength = 0;
                const uint8_t* text = nullptr;
                complete = reader.Byte(&textLength) && reader.Bytes(textLength, &text);
            }
            option.length = reader.Offset() - recordOffset - 1;
        } else {
            // Reported when the options are applied; the next byte is the
            // next tag.
            option.kind = kOptionUnknown;
        }
        if (!complete) return Fail(damage, "an option record is cut short", "options", recordOffset);
        out->push_back(option);
    }
    return true;
}

bool ParseSymbols(const ImageBytes& symbols, SimpleVector<ImageSymbol>* out, ImageDamage* damage)
{
    if (symbols.size == 0) return true;
    SectionReader reader(symbols);
    uint32_t count = 0;
    const uint8_t* entries = nullptr;
    if (!reader.Word(&count) || !reader.Bytes((uint64_t)count * 8, &entries))
        return Fail(damage, "the symbol entries run past the end of the symbols", "symbols", 0);
    const char* names = (const char*)reader.Here();
    const uint32_t namesSize = reader.Left();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameOffset = ReadImageWord(entries + 8 * i + 4);
        if (nameOffset >= namesSize || !memchr(names + nameOffset, 0, namesSize - nameOffset))
            return Fail(damage, "a symbol's name lies outside the names", "symbols", 4 + 8 * (uint64_t)i);
        out->push_back(ImageSymbol{ReadImageWord(entries + 8 * i), names + nameOffset});
    }
    return true;
}

bool ParseImage(const ImageSections& sections, ParsedImage* parsed, ImageDamage* damage)
{
    if (sections.code.size == 0) return Fail(damage, "the image has no code", kCode, 0);
    return ParseImportRecords(sections, &parsed->imports, damage) &&
           ParseResources(sections.resources, &parsed->resources, damage) &&
           ParseOptions(sections.options, &parsed->options, damage) &&
           ParseSymbols(sections.symbols, &parsed->symbols, damage);
}

// Reading an application image's bytes: the trailer, the six sections, the
// import records, resources, options and symbols. Everything here only reads
// and checks byte buffers (no memory is mapped, nothing is bound or run), so
// the loader can check a whole image before it acts on any of it, and tests
// and the fuzzer can feed it any bytes.
//
// Integers are little-endian and unaligned.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Universal/SimpleVector.h"

// The end of an executable that carries an image: the payload length, then
// these nine bytes (no NUL).
const char kImageSignature[] = "CehNehDeh";
const uint32_t kImageSignatureLength = 9;
const uint32_t kImageTrailerLength = 13;

struct ImageBytes {
    const uint8_t* bytes;
    uint32_t size;
};

struct ImageSections {
    ImageBytes code, data, imports, symbols, resources, options;
    // Where the resources' contents begin in the file they came from (0 for
    // the part file, whose offsets count from its own start).
    uint32_t resourcesFileOffset;
};

// Why an image cannot be used. `what` is a fixed text; `section` names the
// part of the image and `offset` the byte within it where the fault lies.
struct ImageDamage {
    const char* what;
    const char* section;
    uint64_t offset;
};

enum ImageTrailerKind { kNoImage, kAppendedImage, kDamagedTrailer };

// Looks at the last 13 bytes of a file of `fileSize` bytes (fewer when the
// file is shorter). With an image, sets the payload's length and its offset
// in the file.
ImageTrailerKind ParseImageTrailer(const uint8_t* tail, uint32_t tailLength, uint64_t fileSize,
                                   uint32_t* payloadLength, uint64_t* payloadOffset,
                                   ImageDamage* damage);

// The payload's six sections in their order, and the names damage reports
// give them.
enum ImageSectionIndex {
    kImageCode, kImageData, kImageImports, kImageSymbols, kImageResources, kImageOptions
};
extern const char* const kImageSectionNames[6];

// Where the sections of a payload come from as SplitImagePayload walks
// them: the payload in memory, or the file the loader reads each section
// of into the place where it keeps it.
class PayloadSource {
public:
    virtual ~PayloadSource() {}
    // The section's size: the four bytes `at` bytes into the payload.
    // False when they cannot be had (`damage` says why).
    virtual bool Size(uint64_t at, ImageSectionIndex section, uint32_t* size, ImageDamage* damage) = 0;
    // The section's `size` bytes from `at`, where they are kept; null when
    // they cannot all be had (`damage` says why).
    virtual const uint8_t* Contents(uint64_t at, ImageSectionIndex section, uint32_t size,
                                    ImageDamage* damage) = 0;
};

// Splits a payload of `length` bytes into its six sized sections (code,
// data, imports, symbols, resources, options), in their order: each size
// is checked against what the payload has left before the section's bytes
// are asked for. Bytes after the sixth are ignored.
bool SplitImagePayload(PayloadSource& source, uint32_t length, uint64_t payloadFileOffset,
                       ImageSections* sections, ImageDamage* damage);
// The same for a payload in memory.
bool SplitImagePayload(const uint8_t* payload, uint32_t length, uint64_t payloadFileOffset,
                       ImageSections* sections, ImageDamage* damage);

// One import record, checked. Sites are byte offsets into the code section;
// the sites of a chain are listed in `ImportPlan::chainSites`.
struct ImportRecord {
    uint8_t op;              // 1 to 5
    bool relative;           // ops 1 (mode 1; mode 0 is absolute) and 4
    uint8_t nameLength;      // ops 1 and 4
    uint8_t libraryLength;   // op 4
    const uint8_t* name;     // in the import section, not NUL-terminated
    const uint8_t* library;
    uint32_t site;           // ops 2, 3 and 5
    uint32_t firstChainSite; // ops 1 and 4: index into chainSites
    uint32_t chainLength;
};

struct ImportPlan {
    SimpleVector<ImportRecord> records;  // in stream order; ops 0 and 6-255 left out
    SimpleVector<uint32_t> chainSites;
};

// Reads every import record and checks it against the code and data as they
// are in the image, before anything is patched: every site (and its four
// bytes) lies in the code section, whatever the record's kind and mode;
// every chain ends (a chain that comes back to a site is damage); no two
// records patch the same bytes; an entry-point record's mode is absolute or
// relative; every name of a record is followed by its NUL (and holds none);
// a data fix-up's offset lies within the data section or just past its end,
// a code fix-up's within the code section; a string literal's record lies
// wholly in the data section, with a buffer pointer of 0 as stored and a NUL
// after its text.
bool ParseImportRecords(const ImageSections& sections, ImportPlan* plan, ImageDamage* damage);

struct ImageResource {
    uint32_t type;  // the stored word: first character in the most significant byte
    uint16_t id;
    uint32_t length;
    const uint8_t* data;  // in the resources section
    uint32_t offset;      // of the data within the resources section
};

bool ParseResources(const ImageBytes& resources, SimpleVector<ImageResource>* out,
                    ImageDamage* damage);

enum ImageOptionKind { kOptionIcon, kOptionVersion, kOptionUnknown };

struct ImageOption {
    ImageOptionKind kind;
    uint8_t tag;
    uint8_t width, height;  // icon
    const uint8_t* bytes;   // icon: the RGBA pixels; version: the record without its tag
    uint32_t length;        // of `bytes`
};

bool ParseOptions(const ImageBytes& options, SimpleVector<ImageOption>* out, ImageDamage* damage);

struct ImageSymbol {
    uint32_t codeOffset;
    const char* name;  // NUL-terminated, in the symbols section
};

// An empty section has no symbols.
bool ParseSymbols(const ImageBytes& symbols, SimpleVector<ImageSymbol>* out, ImageDamage* damage);

// The whole check of an image, as the loader runs it before acting.
struct ParsedImage {
    ImportPlan imports;
    SimpleVector<ImageResource> resources;
    SimpleVector<ImageOption> options;
    SimpleVector<ImageSymbol> symbols;
};
bool ParseImage(const ImageSections& sections, ParsedImage* parsed, ImageDamage* damage);

uint32_t ReadImageWord(const uint8_t* bytes);

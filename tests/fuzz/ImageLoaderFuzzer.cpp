// Feeds any bytes to the checks the loader runs on an image before acting
// on it: the trailer of a file, the six sections of a payload, the import
// records (sites, chains and their modes, fix-ups, string literals),
// resources, options and symbols. Nothing is mapped, bound or run.
#include "Common/kernel/ImageParser.h"
#include "Universal/FailedAssertion.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// The parsers report through return values only; an alert would be a fault
// of theirs (a vector read past its end, for instance).
static void AbortOnAlert(short, const char*, long, const char*, const char*) { abort(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (size > 0xFFFFFFF0u) return 0;
    const uint32_t length = (uint32_t)size;

    // The input as a whole file: its last 13 bytes as the trailer.
    const uint32_t tailLength = length < kImageTrailerLength ? length : kImageTrailerLength;
    uint32_t payloadLength = 0;
    uint64_t payloadOffset = 0;
    ImageDamage damage = {};
    if (ParseImageTrailer(data + length - tailLength, tailLength, length, &payloadLength,
                          &payloadOffset, &damage) == kAppendedImage) {
        if (payloadOffset + payloadLength + kImageTrailerLength != length) abort();
    }

    // The input as a payload.
    ImageSections sections = {};
    if (!SplitImagePayload(data, length, 0, &sections, &damage)) return 0;
    ParsedImage parsed;
    if (!ParseImage(sections, &parsed, &damage)) return 0;

    // What the loader relies on after a successful check.
    const ImportPlan& plan = parsed.imports;
    for (unsigned long i = 0; i < plan.records.count; ++i) {
        const ImportRecord& record = plan.records.items[i];
        if (record.op == 1 || record.op == 4) {
            for (uint32_t j = 0; j < record.chainLength; ++j) {
                if (plan.chainSites.items[record.firstChainSite + j] > sections.code.size - 4) abort();
            }
            // Each name is whole: no NUL in it, its NUL right after it.
            if (memchr(record.name, 0, record.nameLength) || record.name[record.nameLength] != 0) abort();
            if (record.op == 4 &&
                (memchr(record.library, 0, record.libraryLength) || record.library[record.libraryLength] != 0))
                abort();
        } else if (record.site > sections.code.size - 4) {
            abort();
        } else {
            // A fix-up's offset stays within its section: data up to its
            // end, code short of it.
            const uint32_t offset = ReadImageWord(sections.code.bytes + record.site);
            if (record.op == 2 && offset > sections.data.size) abort();
            if (record.op == 3 && offset >= sections.code.size) abort();
        }
    }
    return 0;
}

/*
 * Counts the lines of a text and its longest line in one pass over the bytes, then turns those
 * figures and the length into an error number, without changing or copying the text.
 */
#include "Common/controls/FileTextBounds.h"

#include <errno.h>

namespace {

// The bytes of the line end at `at`, or 0 where no line ends.
size_t LineEndAt(const unsigned char* text, size_t at, size_t length)
{
    switch (text[at]) {
    case '\n': return 1;
    case '\r': return at + 1 < length && text[at + 1] == '\n' ? 2 : 1;
    case 0xE2: return at + 2 < length && text[at + 1] == 0x80 && text[at + 2] == 0xA9 ? 3 : 0;
    default: return 0;
    }
}

}  // namespace

FileTextShape MeasureFileText(const char* utf8, size_t length)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
    FileTextShape shape = {0, 0};
    size_t start = 0;
    // For "ab\r\nc" the pair at 2 ends a line of 2 bytes and the next starts at 4; the rest is 1
    // byte, so the shape is 2 lines, longest 2.
    for (size_t at = 0; at < length;) {
        const size_t end = LineEndAt(text, at, length);
        if (!end) {
            ++at;
            continue;
        }
        ++shape.lines;
        if (at - start > shape.longestLine) shape.longestLine = at - start;
        at += end;
        start = at;
    }
    if (length > start) {
        ++shape.lines;
        if (length - start > shape.longestLine) shape.longestLine = length - start;
    }
    return shape;
}

int FileTextBoundsError(size_t length, const FileTextShape& shape, bool singleLine)
{
    // Size is tested first: a text too big with a line too long gives EFBIG.
    if (length > (size_t)kMostFileTextBytes || shape.lines > (size_t)kMostFileTextLines) return EFBIG;
    if (shape.longestLine > (size_t)kMostFileLineBytes) return EOVERFLOW;
    if (singleLine && length > (size_t)kMostSingleLineBytes) return EFBIG;
    return 0;
}

#include "dbengine/sql/WildcardMatch.h"

#include <vector>

#include "dbengine/storage/TovikCaseFolding.h"

namespace {

// A pattern's wildcards among its folded characters, which never take
// these values (a code point is at most 0x10FFFF, a lone byte is marked
// with the top bit and at most 0xFF besides).
const unsigned long kAnyRun = 0xFFFFFFFFUL;
const unsigned long kAnyCharacter = 0xFFFFFFFEUL;

// The escape byte as a character written in the pattern's encoding (an
// ASCII byte is that character in each); none (kAnyRun, which no character
// is) for 0.
unsigned long EscapeCharacter(unsigned char escapeChar, const string& pattern)
{
    if (!escapeChar)
        return kAnyRun;
    if (escapeChar < 0x80)
        return escapeChar;
    CaseFoldingReader reader(StringFromBytes(&escapeChar, 1, pattern.GetEncoding()));
    unsigned long written = kAnyRun;
    if (!reader.AtEnd())
        reader.Next(&written);
    return written;
}

}  // namespace

// The matcher walks text and pattern once, remembering only the last "%" it
// passed: on a mismatch it lets that "%" take one more character and
// retries from there. This is the usual wildcard matcher; it needs at most
// (text length x pattern length) steps however many "%" the pattern holds,
// where trying every split recursively grows exponentially with them.
bool WildcardMatch(const string& text, const string& pattern, unsigned char escapeChar)
{
    const unsigned long escape = EscapeCharacter(escapeChar, pattern);
    std::vector<unsigned long> elements;
    elements.reserve((size_t)pattern.Length());
    for (CaseFoldingReader reader(pattern); !reader.AtEnd();) {
        unsigned long written;
        const unsigned long folded = reader.Next(&written);
        if (written == escape) {
            if (!reader.AtEnd())
                elements.push_back(reader.Next());
            // An escape character at the very end is dropped.
        } else if (written == '%') {
            elements.push_back(kAnyRun);
        } else if (written == '_') {
            elements.push_back(kAnyCharacter);
        } else {
            elements.push_back(folded);
        }
    }
    std::vector<unsigned long> characters;
    characters.reserve((size_t)text.Length());
    for (CaseFoldingReader reader(text); !reader.AtEnd();)
        characters.push_back(reader.Next());

    const size_t count = elements.size(), length = characters.size();
    size_t t = 0, p = 0;
    size_t lastRun = count, resumeAt = 0;  // the last "%" seen (count: none) and where it resumes
    while (t < length) {
        if (p < count && (elements[p] == kAnyCharacter || elements[p] == characters[t])) {
            ++t;
            ++p;
        } else if (p < count && elements[p] == kAnyRun) {
            lastRun = p++;
            resumeAt = t;
        } else if (lastRun < count) {
            p = lastRun + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < count && elements[p] == kAnyRun)
        ++p;
    return p == count;
}

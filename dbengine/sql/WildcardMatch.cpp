#include "dbengine/sql/WildcardMatch.h"

#include "Universal/ByteStrings.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

namespace {

// One element of a pattern after escapes are resolved.
enum : short { kAnyRun = -1, kAnyByte = -2 };

bool SameLetter(unsigned char a, unsigned char b)
{
    return gMacRomanUpperCase[a] == gMacRomanUpperCase[b];
}

}  // namespace

// The matcher walks text and pattern once, remembering only the last "%" it
// passed: on a mismatch it lets that "%" take one more byte and retries from
// there. This is the usual wildcard matcher; it needs at most
// (text length x pattern length) steps however many "%" the pattern holds,
// where trying every split recursively grows exponentially with them.
bool WildcardMatch(const string& text, const string& patternText, unsigned char escapeChar)
{
    // Texts in different known encodings are compared in the text's one.
    string pattern = patternText;
    unsigned long textEncoding = text.GetEncoding(), patternEncoding = pattern.GetEncoding();
    if (textEncoding != patternEncoding && textEncoding != kEncodingUnknown &&
        patternEncoding != kEncodingUnknown)
        pattern = ConvertEncoding(pattern, textEncoding);

    const unsigned char* raw = (const unsigned char*)pattern.CString();
    long rawLength = pattern.Length();
    short* elements = new short[rawLength > 0 ? rawLength : 1];
    long count = 0;
    for (long i = 0; i < rawLength; ++i) {
        unsigned char c = raw[i];
        if (escapeChar && c == escapeChar) {
            if (i + 1 < rawLength)
                elements[count++] = raw[++i];
            // An escape character at the very end is dropped.
        } else if (c == '%') {
            elements[count++] = kAnyRun;
        } else if (c == '_') {
            elements[count++] = kAnyByte;
        } else {
            elements[count++] = c;
        }
    }

    const unsigned char* bytes = (const unsigned char*)text.CString();
    long length = text.Length();
    long t = 0, p = 0;
    long lastRun = -1, resumeAt = 0;  // the last "%" seen and where it resumes
    while (t < length) {
        if (p < count && (elements[p] == kAnyByte ||
                          (elements[p] >= 0 && SameLetter((unsigned char)elements[p], bytes[t])))) {
            ++t;
            ++p;
        } else if (p < count && elements[p] == kAnyRun) {
            lastRun = p++;
            resumeAt = t;
        } else if (lastRun >= 0) {
            p = lastRun + 1;
            t = ++resumeAt;
        } else {
            delete[] elements;
            return false;
        }
    }
    while (p < count && elements[p] == kAnyRun)
        ++p;
    bool matched = p == count;
    delete[] elements;
    return matched;
}

/*
 * Removes "&" marks from a caption and reports the character that the last lone one marks. Both
 * public forms end in Strip, which copies the text unit by unit into a scratch buffer, two bytes
 * at a time for UTF-16 and one otherwise, and builds a new string that carries the same encoding.
 */
#include "Common/builtins/StripAmpersand.h"

#include <string.h>

#include "Universal/Unicode.h"

namespace {

// Walks units of `width` bytes; each "&" goes and the unit after it is
// kept as it is (so "&&" leaves one "&").
string Strip(const string& s, long width, unsigned long* mnemonic)
{
    const unsigned char* bytes = s.PString() + 1;
    const long length = s.Length();
    unsigned char* out = new unsigned char[length + 1];
    long n = 0;
    auto unitAt = [&](long i) -> unsigned long {
        // Past the end a unit reads as 0, so a trailing "&" goes without setting a mnemonic, and
        // an odd last byte of UTF-16 text is copied as it is.
        if (i + width > length) return 0;
        if (width == 1) return bytes[i];
        uint16_t unit;
        memcpy(&unit, bytes + i, 2);
        return unit;
    };
    for (long i = 0; i < length;) {
        if (unitAt(i) != '&') {
            const long count = i + width <= length ? width : length - i;
            memcpy(out + n, bytes + i, (size_t)count);
            n += count;
            i += count;
            continue;
        }
        // In "A&&B" the first "&" goes and the second is copied and stepped over below, so it
        // cannot start a mark of its own: the result is "A&B".
        i += width;  // the "&" goes
        const unsigned long next = unitAt(i);
        if (next != '&' && next != 0 && mnemonic)
            *mnemonic = width == 1 && s.GetEncoding() == kEncodingUTF8 ? UTF8Decode(bytes + i, bytes + length) : next;
        if (i < length) {
            // The unit after it stays, whatever it is.
            const long count = i + width <= length ? width : length - i;
            memcpy(out + n, bytes + i, (size_t)count);
            n += count;
            i += count;
        }
    }
    string result;
    result.ConstructFromBuffer(out, n);
    result.SetEncoding(s.GetEncoding());
    delete[] out;
    return result;
}

}  // namespace

void StripAmpersand(string* s, unsigned long* mnemonic)
{
    if (mnemonic) *mnemonic = 0;
    if (!s || s->IsEmpty()) return;
    *s = Strip(*s, s->GetEncoding() == kEncodingUTF16 ? 2 : 1, mnemonic);
}

string StripAmpersand(const string& s, unsigned long* mnemonic)
{
    string copy = s;
    StripAmpersand(&copy, mnemonic);
    return copy;
}

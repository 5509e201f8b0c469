#include "dbengine/storage/TovikCaseFolding.h"

#include "Universal/TextEncodings.h"
#include "Universal/Unicode.h"

namespace {

// The length of the well-formed UTF-8 character at `p` (2 to 4; shortest
// form, no surrogate, at most U+10FFFF), or 0 when none starts there.
long WellFormedLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    long length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (long i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

// The text whose bytes are walked: itself, or its UTF-8 form when its
// bytes are not UTF-8's.
string WalkedForm(const string& text)
{
    const unsigned long encoding = text.GetEncoding();
    if (encoding == kEncodingUTF8 || encoding == kEncodingASCII || encoding == kEncodingUnknown)
        return text;
    return text.GetUTF8String();
}

}  // namespace

CaseFoldingReader::CaseFoldingReader(const string& text) : mWalked(WalkedForm(text))
{
    mCursor = reinterpret_cast<const unsigned char*>(mWalked.CString());
    mEnd = mCursor + mWalked.Length();
}

unsigned long CaseFoldingReader::Next(unsigned long* written)
{
    const unsigned char byte = *mCursor;
    if (byte < 0x80) {
        ++mCursor;
        if (written)
            *written = byte;
        return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
    }
    const long length = WellFormedLength(mCursor, mEnd);
    if (length == 0) {
        ++mCursor;
        if (written)
            *written = kLoneByte | byte;
        return kLoneByte | byte;
    }
    const unsigned long c = UTF8Decode(mCursor, mEnd);
    mCursor += length;
    if (written)
        *written = c;
    // The fold is the lower-case partner, the one character every form of
    // a letter shares (K, k and the Kelvin sign all fold to k); written in
    // upper case, as texts once were, so groups keep sorting as they did.
    return UnicodeCharToUpper(UnicodeCharToLower(c));
}

void AppendCaseFolded(const string& text, std::string& out)
{
    CaseFoldingReader reader(text);
    while (!reader.AtEnd()) {
        const unsigned long folded = reader.Next();
        if (folded & CaseFoldingReader::kLoneByte) {
            out.push_back((char)(folded & 0xFF));
        } else {
            unsigned char bytes[5];
            const unsigned long length = UTF8Encode(folded, bytes);
            out.append(reinterpret_cast<const char*>(bytes), length);
        }
    }
}

bool CaseFoldedEqual(const string& a, const string& b)
{
    CaseFoldingReader readerA(a), readerB(b);
    while (!readerA.AtEnd() && !readerB.AtEnd())
        if (readerA.Next() != readerB.Next())
            return false;
    return readerA.AtEnd() && readerB.AtEnd();
}

#include "Universal/StringCompareKeys.h"

#include <string.h>

#include "Universal/StringEntryPoints.h"
#include "Universal/StringStorage.h"
#include "Universal/TextEncodings.h"
#include "Universal/Unicode.h"

namespace {

// Texts whose comparison with any other such text is the caseless one of
// their Unicode characters: UTF-8 texts, and ASCII texts of 7-bit bytes
// (two ASCII texts are compared by folding bytes, which for 7-bit bytes
// makes the same upper case; ASCII with UTF-8 is compared as UTF-8).
// Other texts keep the general comparison.
bool Preparable(const stringStorage* text)
{
    if (text->encoding == kEncodingUTF8)
        return true;
    if (text->encoding != kEncodingASCII)
        return false;
    const unsigned char* bytes = stringStorage::PString(text) + 1;
    for (long i = 0; i < text->length; ++i)
        if (bytes[i] & 0x80)
            return false;
    return true;
}

}  // namespace

StringCompareKeys::StringCompareKeys(long capacity)
    : mKeys(new Key[capacity > 0 ? capacity : 1]), mCapacity(capacity)
{
}

StringCompareKeys::~StringCompareKeys()
{
    delete[] mKeys;
    delete[] mCharacters;
}

void StringCompareKeys::Add(stringStorage* text)
{
    if (mCount >= mCapacity)
        return;
    Key& key = mKeys[mCount++];
    key.text = text;
    key.start = mUsed;
    key.count = -1;
    if (!text || !Preparable(text))
        return;
    const long length = text->length > 0 ? text->length : 0;
    if (mUsed + (uint32_t)length > mRoom) {
        uint32_t room = mRoom ? mRoom : 64;
        while (mUsed + (uint32_t)length > room) room *= 2;
        uint32_t* grown = new uint32_t[room];
        if (mUsed)
            memcpy(grown, mCharacters, sizeof(uint32_t) * mUsed);
        delete[] mCharacters;
        mCharacters = grown;
        mRoom = room;
    }
    // The decoding the UTF-8 comparison makes, character by character.
    const unsigned char* cursor = stringStorage::PString(text) + 1;
    const unsigned char* end = cursor + length;
    uint32_t* out = mCharacters + mUsed;
    int32_t count = 0;
    while (cursor < end) out[count++] = (uint32_t)UnicodeCharToUpper(UTF8DecodeAndAdvance(cursor, end));
    key.count = count;
    mUsed += (uint32_t)count;
}

int StringCompareKeys::Compare(long i, long j) const
{
    const Key& a = mKeys[i];
    const Key& b = mKeys[j];
    if (a.text == b.text)
        return 0;
    if (!a.text)
        return -1;
    if (!b.text)
        return 1;
    if (a.count < 0 || b.count < 0)
        return RuntimeStringCompare(a.text, b.text);
    const uint32_t* ca = mCharacters + a.start;
    const uint32_t* cb = mCharacters + b.start;
    const int32_t common = a.count < b.count ? a.count : b.count;
    for (int32_t k = 0; k < common; ++k)
        if (ca[k] != cb[k])
            return ca[k] < cb[k] ? -1 : 1;
    // Equal as far as the shorter goes: the longer text in bytes is after.
    const long lengthA = a.text->length, lengthB = b.text->length;
    return (lengthA > lengthB) - (lengthA < lengthB);
}

// `string`: the text value of the whole system. One pointer to a shared,
// reference-counted stringStorage record (nil: the empty string, which has no
// record and so no encoding code). Copies share the record; a text is never
// changed in place except through MutableChar and SetEncoding, which first
// give this string a record of its own when the record is shared or
// immortal. Positions and counts are in bytes.
//
// This is not std::string: never `using namespace std` next to it.
#pragma once

#include "Universal/ByteStrings.h"
#include "Universal/StringStorage.h"
#include "Universal/TextEncodings.h"

class string {
public:
    string() : mStorage(nullptr) {}
    // The bytes up to the NUL, tagged ASCII whatever they are; nil: empty.
    string(const char* text);
    // Shares the record (one more reference); nil: empty.
    string(stringStorage* storage);
    string(const string& other);
    string(string&& other) noexcept : mStorage(other.mStorage) { other.mStorage = nullptr; }
    ~string() { stringStorage::RemoveReference(mStorage); }

    string& operator=(const string& other);
    string& operator=(string&& other) noexcept;

    // Drops the current record; n < 1 leaves the string empty, otherwise a
    // fresh private record of n bytes tagged unknown (text not cleared).
    // When the buffer cannot be allocated the string stays empty.
    void AllocateBuffer(long n);
    // AllocateBuffer(n), then the n bytes copied when `bytes` is given (else
    // the caller fills them through MutableChar); tagged unknown.
    void ConstructFromBuffer(const void* bytes, long n);
    void ConstructFromBuffer(const stringStorage* storage);
    // n <= 0: empty. Otherwise the low 16 bits of each wide character as
    // UTF-16 units, a 16-bit zero after them, tagged UTF-16.
    void ConstructFromWString(const wchar_t* wide, long n);

    // The record with one more reference, for the receiver (compiled code or
    // a plug-in); nil for the empty string.
    stringStorage* ExtractStringStorage() const;
    // The record without a reference (borrowed; nil for the empty string).
    stringStorage* GetStringStorage() const { return mStorage; }

    long Length() const { return mStorage ? mStorage->length : 0; }
    bool IsEmpty() const { return Length() == 0; }
    // The encoding code; an empty string counts as ASCII.
    unsigned long GetEncoding() const { return mStorage ? mStorage->encoding : kEncodingASCII; }
    // Re-tags without converting: the empty string stays empty; a private
    // record is re-tagged in place, a shared or immortal one is copied first.
    void SetEncoding(unsigned long encoding);

    // Views of the buffer. Read-only: write only through MutableChar.
    const unsigned char* PString() const { return stringStorage::PString(mStorage); }
    operator const unsigned char*() const { return PString(); }
    const char* CString() const { return stringStorage::CString(mStorage); }
    operator const char*() const { return CString(); }
    // The text as wide characters, whatever the encoding; kNullWString when
    // empty.
    operator const wchar_t*() const;
    // The same, only for UTF-16 text (any other encoding is reported
    // through the failed-assertion alert and gives kNullWString).
    const wchar_t* WString() const;

    // True for the empty string; false for the UTF-16 family; otherwise true
    // when no byte has its high bit set.
    bool ContainsOnlyASCII() const;

    // Writable pointer to text byte `pos` (0-based). A shared or immortal
    // record is first copied, so nobody else sees the change. A position
    // outside the text is reported and gets a scratch byte of no string.
    unsigned char* MutableChar(long pos);

    // This string in UTF-8 / UTF-16 (itself when empty or already so).
    string GetUTF8String() const;
    string GetUTF16String() const;

    // Case-insensitive (bytes folded through the Mac Roman upper-case
    // table) and exact orders: -1, 0 or 1, after bringing both sides to a
    // common encoding.
    int Compare(const string& other) const
    {
        // Inline for two texts of one encoding, the common case of name
        // lookups and sorting.
        const stringStorage* a = mStorage;
        const stringStorage* b = other.mStorage;
        if (a == b) return 0;
        if (a && b && a->encoding == b->encoding)
            return CompareBytesFolded(a->buffer + 1, a->length, b->buffer + 1, b->length);
        return CompareInCommonEncoding(other);
    }
    int CompareInCommonEncoding(const string& other) const;
    int CompareWithCase(const string& other) const;
    // Exact order of the NUL-terminated text against `text`.
    int CompareWithCase(const char* text) const;

    // Inline: the next piece of a text being built goes straight into the
    // room its block has; everything else is Append.
    string& operator+=(const string& other)
    {
        stringStorage* o = other.mStorage;
        if (o && mStorage != o && o->length > 0 && HasRoomInPlace(mStorage, o->length) &&
            mStorage->encoding == o->encoding && mStorage->length > 0) {
            AppendIntoRoom(mStorage, mStorage->buffer, o->buffer + 1, o->length);
            return *this;
        }
        return Append(other);
    }
    string& Append(const string& other);
    // An empty string takes the text's bytes tagged unknown; otherwise the
    // bytes are joined and keep this string's encoding.
    string& operator+=(const char* text);

private:
    friend string OwningString(stringStorage* s);
    void Adopt(stringStorage* storage);  // takes over one reference
    stringStorage* mStorage;
};

// A string that takes over the one reference the caller held on `s`.
string OwningString(stringStorage* s);

string operator+(const string& a, const string& b);
// One byte appended: a 7-bit byte keeps the common encoding of the string
// and ASCII (ASCII for an empty string); a byte of 0x80 or more gives a
// result tagged unknown.
string operator+(const string& s, char ch);

inline bool operator==(const string& a, const string& b) { return a.Compare(b) == 0; }
inline bool operator!=(const string& a, const string& b) { return a.Compare(b) != 0; }
// Case-insensitive byte comparison of the NUL-terminated text (no encoding
// handling).
bool operator==(const string& s, const char* text);
inline bool operator!=(const string& s, const char* text) { return !(s == text); }

// Substrings with the source's encoding; the whole text shares the record,
// nothing gives the empty string.
string left(const string& s, long n);
string right(const string& s, long n);
string mid(const string& s, long start);
string mid(const string& s, long start, long count);
// Remove leading / trailing / both spaces (0x20) and tabs (0x09).
string ltrim(const string& s);
string rtrim(const string& s);
string trim(const string& s);

// The bytes [bytes, bytes + n) as a new string tagged `encoding` (empty when
// n < 1 or the buffer cannot be allocated).
string StringFromBytes(const void* bytes, long n, unsigned long encoding);

// The string critical section of a threaded system: nothing to do here.
void InitializeStringCriticalSection();
void deleteStringCriticalSection();

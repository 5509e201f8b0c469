#include "Universal/QZString.h"

#include <string.h>

#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/VectorStuff.h"

namespace {

// Handed out by MutableChar for a position outside the text, so a faulty
// caller writes into no string.
unsigned char sScratchByte;

// A UTF-16 text ends with a 16-bit zero: one byte more than the NUL.
long ExtraFor(unsigned long encoding) { return IsUTF16Encoding(encoding) ? 1 : 0; }

// A record holding the bytes of a then of b, tagged `encoding`; nil when the
// buffer cannot be allocated.
stringStorage* JoinBytes(const unsigned char* a, long lengthA, const unsigned char* b,
                         long lengthB, unsigned long encoding)
{
    if (lengthA > 0x7FFFFFFF - lengthB)
        return nullptr;
    stringStorage* s = stringStorage::Allocate(lengthA + lengthB, ExtraFor(encoding));
    if (!s)
        return nullptr;
    if (lengthA > 0)
        memcpy(s->buffer + 1, a, lengthA);
    if (lengthB > 0)
        memcpy(s->buffer + 1 + lengthA, b, lengthB);
    s->encoding = encoding;
    return s;
}

// Appends n bytes to the text of a record that its holder alone sees, so
// that a text built piece by piece is not copied whole for every piece. A
// large buffer grows with room to spare, which later appends fill without
// asking the allocator; the size field still says only what the text uses
// (length + 2), and the block is released as before. False (nothing changed)
// when the record is shared or immortal, when `bytes` lie in its own buffer,
// or when memory runs out.
bool AppendInPlace(stringStorage* s, const unsigned char* bytes, long n)
{
    if (!IsPrivateString(s) || n > 0x7FFFFFFF / 2 - s->bufferSize)
        return false;
    if (bytes >= s->buffer && bytes < s->buffer + s->bufferSize)
        return false;
    long newSize = s->bufferSize + n;
    unsigned char* buffer = s->buffer;
    // The room of the block grown last is remembered, so that a text built
    // piece by piece does not ask the allocator at every piece.
    long room = gGrownText.record == s && gGrownText.buffer == buffer ? gGrownText.room
                                                                       : OSusablelen(buffer, s->bufferSize);
    if (newSize > room) {
        // Room to spare only for large blocks: a small block's size must
        // stay the size it is released with.
        long request = s->bufferSize > kLargestSmallBlock ? 2 * newSize : newSize;
        buffer = static_cast<unsigned char*>(
            OSrealloclen(s->buffer, s->bufferSize, request, kMemFullReturnNil));
        if (!buffer)
            return false;
        room = request;
    }
    if (room > kLargestSmallBlock) {
        gGrownText.record = s;
        gGrownText.buffer = buffer;
        gGrownText.room = room;
    }
    AppendIntoRoom(s, buffer, bytes, n);
    return true;
}

const unsigned char* TextOf(const string& s) { return s.PString() + 1; }

bool IsSpaceOrTab(unsigned char c) { return c == ' ' || c == '\t'; }

// False when the bytes of both sides compare as they are: equal encodings,
// or either unknown.
bool NeedsCommonEncoding(const string& a, const string& b)
{
    unsigned long ea = a.GetEncoding(), eb = b.GetEncoding();
    return !(ea == eb || ea == kEncodingUnknown || eb == kEncodingUnknown);
}

// The forms of both sides whose bytes are compared: the strings themselves
// when their encodings agree or either is unknown, otherwise copies brought
// to a common encoding.
void ToComparableForms(const string& a, const string& b, string& ca, string& cb)
{
    ca = a;
    cb = b;
    unsigned long ea = a.GetEncoding(), eb = b.GetEncoding();
    if (ea == eb || ea == kEncodingUnknown || eb == kEncodingUnknown)
        return;
    ConvertToSameEncoding(&ca, &cb);
}

}  // namespace

string OwningString(stringStorage* s)
{
    // The reference passes over as it is: every new text is made this way.
    string result;
    result.mStorage = s;
    return result;
}

string::string(const char* text) : mStorage(nullptr)
{
    if (!text)
        return;
    ConstructFromBuffer(text, (long)strlen(text));
    if (mStorage)
        mStorage->encoding = kEncodingASCII;
}

string::string(stringStorage* storage) : mStorage(storage)
{
    stringStorage::AddReference(storage);
}

string::string(const string& other) : mStorage(other.mStorage)
{
    stringStorage::AddReference(mStorage);
}

string& string::operator=(const string& other)
{
    if (other.mStorage != mStorage) {
        stringStorage::AddReference(other.mStorage);
        stringStorage::RemoveReference(mStorage);
        mStorage = other.mStorage;
    }
    return *this;
}

string& string::operator=(string&& other) noexcept
{
    if (this != &other) {
        stringStorage* old = mStorage;
        mStorage = other.mStorage;
        other.mStorage = nullptr;
        stringStorage::RemoveReference(old);
    }
    return *this;
}

void string::Adopt(stringStorage* storage)
{
    stringStorage* old = mStorage;
    mStorage = storage;
    stringStorage::RemoveReference(old);
}

void string::AllocateBuffer(long n)
{
    Adopt(n < 1 ? nullptr : stringStorage::Allocate(n));
}

void string::ConstructFromBuffer(const void* bytes, long n)
{
    // Copy first: `bytes` may lie in the record about to be dropped.
    stringStorage* s = n < 1 ? nullptr : stringStorage::Allocate(n);
    if (s && bytes)
        memcpy(s->buffer + 1, bytes, n);
    Adopt(s);
}

void string::ConstructFromBuffer(const stringStorage* storage)
{
    if (!storage) {
        Adopt(nullptr);
        return;
    }
    ConstructFromBuffer(storage->buffer + 1, storage->length);
}

void string::ConstructFromWString(const wchar_t* wide, long n)
{
    // One extra byte after the NUL makes the 16-bit zero a UTF-16 text ends
    // with.
    stringStorage* s = n <= 0 ? nullptr : stringStorage::Allocate(2 * n, 1);
    if (s) {
        for (long i = 0; i < n; ++i) {
            unsigned long unit = (unsigned long)wide[i] & 0xFFFF;
            s->buffer[1 + 2 * i] = (unsigned char)(unit & 0xFF);
            s->buffer[2 + 2 * i] = (unsigned char)(unit >> 8);
        }
        s->encoding = kEncodingUTF16;
    }
    Adopt(s);
}

stringStorage* string::ExtractStringStorage() const
{
    stringStorage::AddReference(mStorage);
    return mStorage;
}

void string::SetEncoding(unsigned long encoding)
{
    if (!mStorage || mStorage->encoding == encoding)
        return;
    if (!IsPrivateString(mStorage)) {
        ConstructFromBuffer(mStorage);
        if (!mStorage)
            return;
    }
    mStorage->encoding = encoding;
}

string::operator const wchar_t*() const
{
    return mStorage ? (const wchar_t*)(mStorage->buffer + 1) : kNullWString;
}

const wchar_t* string::WString() const
{
    if (!mStorage)
        return kNullWString;
    if (mStorage->encoding == kEncodingUTF16)
        return (const wchar_t*)(mStorage->buffer + 1);
    DisplayRuntimeError(4, "../Universal/string", 617, "0", nullptr);
    return kNullWString;
}

bool string::ContainsOnlyASCII() const
{
    if (!mStorage)
        return true;
    if (IsUTF16Encoding(mStorage->encoding))
        return false;
    return VectorStuff()->ContainsOnlyLowBytes(mStorage->buffer + 1, mStorage->length);
}

unsigned char* string::MutableChar(long pos)
{
    if (!mStorage) {
        if (pos != 0)
            DisplayRuntimeError(4, "../Universal/string", 747, "not pos", nullptr);
        return &sScratchByte;
    }
    if (pos < 0 || pos >= Length()) {
        DisplayRuntimeError(4, "../Universal/string", 738, "not (pos < 0 || pos >= Length())",
                            nullptr);
        return &sScratchByte;
    }
    if (!IsPrivateString(mStorage)) {
        unsigned long encoding = mStorage->encoding;
        ConstructFromBuffer(mStorage);
        if (!mStorage)
            return &sScratchByte;
        mStorage->encoding = encoding;
    }
    return mStorage->buffer + 1 + pos;
}

string string::GetUTF8String() const
{
    if (!mStorage || mStorage->encoding == kEncodingUTF8)
        return *this;
    return ConvertEncoding(*this, kEncodingUTF8);
}

string string::GetUTF16String() const
{
    if (!mStorage || mStorage->encoding == kEncodingUTF16)
        return *this;
    if (mStorage->encoding == kEncodingUnknown) {
        string copy = StringFromBytes(mStorage->buffer + 1, mStorage->length,
                                      GetSystemEncoding());
        return ConvertEncoding(copy, kEncodingUTF16);
    }
    return ConvertEncoding(*this, kEncodingUTF16);
}

int string::CompareInCommonEncoding(const string& other) const
{
    if (mStorage == other.mStorage)
        return 0;
    // Bytes compared as they are need no copies (name lookups compare
    // strings of one encoding all the time).
    if (!NeedsCommonEncoding(*this, other))
        return CompareBytesFolded(TextOf(*this), Length(), TextOf(other), other.Length());
    string a, b;
    ToComparableForms(*this, other, a, b);
    return CompareBytesFolded(TextOf(a), a.Length(), TextOf(b), b.Length());
}

int string::CompareWithCase(const string& other) const
{
    if (mStorage == other.mStorage)
        return 0;
    if (!NeedsCommonEncoding(*this, other))
        return ustrcmp((const char*)TextOf(*this), Length(), (const char*)TextOf(other), other.Length());
    string a, b;
    ToComparableForms(*this, other, a, b);
    return ustrcmp((const char*)TextOf(a), a.Length(), (const char*)TextOf(b), b.Length());
}

int string::CompareWithCase(const char* text) const
{
    return ustrcmp(CString(), text);
}

string& string::Append(const string& other)
{
    if (other.IsEmpty())
        return *this;
    if (IsEmpty()) {
        *this = other;
        return *this;
    }
    if (GetEncoding() != other.GetEncoding()) {
        *this = *this + other;
        return *this;
    }
    if (other.mStorage != mStorage && AppendInPlace(mStorage, TextOf(other), other.Length()))
        return *this;
    Adopt(JoinBytes(TextOf(*this), Length(), TextOf(other), other.Length(), GetEncoding()));
    return *this;
}

string& string::operator+=(const char* text)
{
    if (!text || !*text)
        return *this;
    long n = (long)strlen(text);
    if (IsEmpty()) {
        *this = StringFromBytes(text, n, kEncodingUnknown);
        return *this;
    }
    if (AppendInPlace(mStorage, (const unsigned char*)text, n))
        return *this;
    Adopt(JoinBytes(TextOf(*this), Length(), (const unsigned char*)text, n, GetEncoding()));
    return *this;
}

string operator+(const string& a, const string& b)
{
    if (b.IsEmpty())
        return a;
    if (a.IsEmpty())
        return b;
    if (a.GetEncoding() == b.GetEncoding())
        return OwningString(JoinBytes(TextOf(a), a.Length(), TextOf(b), b.Length(), a.GetEncoding()));
    string ca = a, cb = b;
    unsigned long common = ConvertToSameEncoding(&ca, &cb);
    return OwningString(JoinBytes(TextOf(ca), ca.Length(), TextOf(cb), cb.Length(), common));
}

string operator+(const string& s, char ch)
{
    unsigned char byte = (unsigned char)ch;
    unsigned long encoding;
    if (byte >= 0x80)
        encoding = kEncodingUnknown;
    else if (s.IsEmpty())
        encoding = kEncodingASCII;
    else
        encoding = CommonEncoding(s.GetEncoding(), kEncodingASCII, false);
    return OwningString(JoinBytes(TextOf(s), s.Length(), &byte, 1, encoding));
}

bool operator==(const string& s, const char* text)
{
    return ustrcmpi(s.CString(), text) == 0;
}

string StringFromBytes(const void* bytes, long n, unsigned long encoding)
{
    if (n < 1)
        return string();
    return OwningString(JoinBytes((const unsigned char*)bytes, n, nullptr, 0, encoding));
}

string left(const string& s, long n)
{
    long length = s.Length();
    if (n >= length)
        return s;
    if (n <= 0)
        return string();
    return StringFromBytes(TextOf(s), n, s.GetEncoding());
}

string right(const string& s, long n)
{
    long length = s.Length();
    if (n >= length)
        return s;
    if (n <= 0)
        return string();
    return StringFromBytes(TextOf(s) + (length - n), n, s.GetEncoding());
}

string mid(const string& s, long start)
{
    long length = s.Length();
    if (start < 0)
        start = 0;
    if (start >= length)
        return string();
    if (start == 0)
        return s;
    return StringFromBytes(TextOf(s) + start, length - start, s.GetEncoding());
}

string mid(const string& s, long start, long count)
{
    long length = s.Length();
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (start >= length || count <= 0)
        return string();
    if (count > length - start)
        count = length - start;
    if (start == 0 && count == length)
        return s;
    return StringFromBytes(TextOf(s) + start, count, s.GetEncoding());
}

string ltrim(const string& s)
{
    const unsigned char* text = TextOf(s);
    long length = s.Length(), skip = 0;
    while (skip < length && IsSpaceOrTab(text[skip]))
        ++skip;
    return mid(s, skip);
}

string rtrim(const string& s)
{
    const unsigned char* text = TextOf(s);
    long length = s.Length();
    while (length > 0 && IsSpaceOrTab(text[length - 1]))
        --length;
    return left(s, length);
}

string trim(const string& s)
{
    return ltrim(rtrim(s));
}

void InitializeStringCriticalSection() {}
void deleteStringCriticalSection() {}

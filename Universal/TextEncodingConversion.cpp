#include "Universal/TextEncodingConversion.h"

#include <errno.h>
#include <iconv.h>
#include <string.h>

#include "Universal/FailedAssertion.h"

namespace {

struct IconvName {
    unsigned long code;
    const char* name;
};

// Every code the system converts, with the name iconv knows it by.
const IconvName kIconvNames[] = {
    {0x0000, "MAC"},
    {0x0007, "MACCYRILLIC"},
    {0x001D, "MAC-CENTRALEUROPE"},
    {0x0100, "UTF16LE"},
    {0x0201, "ISO_8859-1"},
    {0x0202, "ISO_8859-2"},
    {0x0203, "ISO_8859-3"},
    {0x0204, "ISO_8859-4"},
    {0x0205, "ISO_8859-5"},
    {0x0206, "ISO_8859-6"},
    {0x0207, "ISO_8859-7"},
    {0x0208, "ISO_8859-8"},
    {0x0209, "ISO_8859-9"},
    {0x020F, "ISO_8859-15:1998"},
    {0x0400, "CP437"},
    {0x0405, "CP737"},
    {0x0406, "CP775"},
    {0x0410, "CP850"},
    {0x0411, "CP851"},
    {0x0412, "CP852"},
    {0x0413, "CP855"},
    {0x0414, "CP857"},
    {0x0415, "CP860"},
    {0x0416, "CP861"},
    {0x0417, "CP862"},
    {0x0418, "CP863"},
    {0x0419, "CP864"},
    {0x041A, "CP865"},
    {0x041B, "CP866"},
    {0x041C, "CP869"},
    {0x041D, "CP874"},
    {0x0420, "CP932"},
    {0x0A01, "CP932"},
    {0x0421, "CP936"},
    {0x0631, "CP936"},
    {0x0422, "CP949"},
    {0x0423, "CP950"},
    {0x0500, "CP1252"},
    {0x0501, "CP1250"},
    {0x0502, "CP1251"},
    {0x0503, "CP1253"},
    {0x0504, "CP1254"},
    {0x0505, "CP1255"},
    {0x0506, "CP1256"},
    {0x0507, "CP1257"},
    {0x0508, "CP1258"},
    {0x0510, "CP1361"},
    {0x0600, "US-ASCII"},
    {0x0820, "ISO-2022-JP"},
    {0x0920, "EUCJP"},
    {0x0C01, "CP037"},
    {0x0C02, "CP037"},
    {0x08000100, "UTF8"},
};

// The last source handed to ConvertEncoding and its result. Holding a
// reference to the source keeps its record from being freed and its address
// reused while it is remembered.
string sCachedSource;
string sCachedResult;

unsigned long sFontEncoding = kEncodingASCII;

// The largest text a record can take.
const long long kLargestText = 0x7FFFFF00;

// Output buffer of a conversion: a record whose text area grows on demand.
class ConversionOutput {
public:
    // Room for `capacity` bytes, as far as a text can hold them.
    explicit ConversionOutput(long long capacity)
        : mRecord(stringStorage::Allocate((long)(capacity < kLargestText ? capacity : kLargestText)))
    {
    }
    ~ConversionOutput() { stringStorage::RemoveReference(mRecord); }
    bool Valid() const { return mRecord != nullptr; }
    char* Next() { return (char*)mRecord->buffer + 1 + mWritten; }
    // Room left, keeping two bytes for the terminating (16-bit) zero.
    size_t Room() const { return (size_t)(mRecord->length - 2 - mWritten); }
    void Advance(char* next) { mWritten = next - ((char*)mRecord->buffer + 1); }
    bool Append(const char* bytes, size_t n)
    {
        while (Room() < n) {
            if (!Grow())
                return false;
        }
        memcpy(Next(), bytes, n);
        mWritten += (long)n;
        return true;
    }
    bool Grow()
    {
        long long size = 2LL * mRecord->length;
        if (size > kLargestText)
            return false;
        stringStorage* bigger = stringStorage::Allocate((long)size);
        if (!bigger)
            return false;
        memcpy(bigger->buffer + 1, mRecord->buffer + 1, mWritten);
        stringStorage::RemoveReference(mRecord);
        mRecord = bigger;
        return true;
    }
    // The finished record, one reference for the caller.
    stringStorage* Finish(unsigned long encoding)
    {
        stringStorage* s = mRecord;
        mRecord = nullptr;
        s->length = (int32_t)mWritten;
        s->buffer[0] = StringLengthByte(mWritten);
        s->buffer[1 + mWritten] = 0;
        s->buffer[2 + mWritten] = 0;
        s->encoding = encoding;
        return s;
    }

private:
    stringStorage* mRecord;
    long mWritten = 0;
};

const long kIconvNameCount = (long)(sizeof kIconvNames / sizeof kIconvNames[0]);

// The row of kIconvNames of an encoding, or -1.
long IconvIndex(unsigned long code)
{
    if (code == kEncodingUnknown)
        code = GetSystemEncoding();
    for (long i = 0; i < kIconvNameCount; ++i) {
        if (kIconvNames[i].code == code)
            return i;
    }
    return -1;
}

// Converters stay open for the life of the process, one for each pair of
// rows of kIconvNames (so their number is bounded): opening one loads the
// system's conversion modules and closing the last user of a module unloads
// it, so text in changing encodings would load and unload the same code
// over and over. That costs time, and under an emulator every load
// translates the code again into memory that is never given back. Zero: not
// opened yet; (iconv_t)-1: iconv has no such conversion. Every caller runs
// on the one OS thread.
iconv_t sConverters[kIconvNameCount][kIconvNameCount];

// The converter between two rows, in its initial state, or (iconv_t)-1.
iconv_t Converter(long to, long from)
{
    iconv_t& cd = sConverters[to][from];
    if (!cd)
        cd = iconv_open(kIconvNames[to].name, kIconvNames[from].name);
    if (cd != (iconv_t)-1)
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

// The bytes of "?" in the target encoding (EBCDIC and UTF-16 differ from
// ASCII); a plain "?" when iconv cannot say.
size_t Substitute(long to, char* out, size_t capacity)
{
    size_t written = 0;
    iconv_t cd = Converter(to, IconvIndex(kEncodingASCII));
    if (cd != (iconv_t)-1) {
        char question[] = "?";
        char* in = question;
        size_t inLeft = 1;
        char* next = out;
        size_t outLeft = capacity;
        if (iconv(cd, &in, &inLeft, &next, &outLeft) != (size_t)-1 &&
            iconv(cd, nullptr, nullptr, &next, &outLeft) != (size_t)-1)
            written = next - out;
    }
    if (written == 0) {
        out[0] = '?';
        written = 1;
    }
    return written;
}

// Runs the conversion; false when it failed for another reason than invalid
// input.
bool RunIconv(iconv_t cd, long to, stringStorage* record, unsigned long from,
              ConversionOutput& output)
{
    char* in = (char*)record->buffer + 1;
    size_t inLeft = (size_t)record->length;
    // A UTF-16 source is skipped by whole units, so what follows an invalid
    // unit stays aligned.
    size_t unit = IsUTF16Encoding(from) ? 2 : 1;
    char substitute[16];
    size_t substituteLength = 0;
    for (;;) {
        char* next = output.Next();
        size_t room = output.Room();
        size_t r = iconv(cd, &in, &inLeft, &next, &room);
        int error = errno;
        output.Advance(next);
        if (r != (size_t)-1 || inLeft == 0) {
            // Return a stateful target (ISO-2022-JP) to its initial state.
            for (;;) {
                next = output.Next();
                room = output.Room();
                if (iconv(cd, nullptr, nullptr, &next, &room) != (size_t)-1) {
                    output.Advance(next);
                    return true;
                }
                if (errno != E2BIG || !output.Grow())
                    return false;
            }
        }
        if (error == E2BIG) {
            if (!output.Grow())
                return false;
            continue;
        }
        if (error != EILSEQ && error != EINVAL)
            return false;
        // Invalid or incomplete input: back to the initial shift state, a
        // "?" in its place, and on with the next unit.
        next = output.Next();
        room = output.Room();
        while (iconv(cd, nullptr, nullptr, &next, &room) == (size_t)-1) {
            if (errno != E2BIG || !output.Grow())
                return false;
            next = output.Next();
            room = output.Room();
        }
        output.Advance(next);
        if (substituteLength == 0)
            substituteLength = Substitute(to, substitute, sizeof substitute);
        if (!output.Append(substitute, substituteLength))
            return false;
        size_t skip = inLeft < unit ? inLeft : unit;
        in += skip;
        inLeft -= skip;
        if (inLeft == 0)
            return true;
    }
}

}  // namespace

const char* IconvNameForEncoding(unsigned long code)
{
    const long index = IconvIndex(code);
    return index >= 0 ? kIconvNames[index].name : nullptr;
}

void GetEncodingAttributes(unsigned long code, unsigned long* base, unsigned long* variant,
                           unsigned long* format)
{
    bool utf8 = code == kEncodingUTF8;
    if (base)
        *base = utf8 ? 0x0100 : code;
    if (variant)
        *variant = 0;
    if (format)
        *format = utf8 ? 2 : 0;
}

stringStorage* ConvertTextUnix(stringStorage* record, unsigned long from, unsigned long to)
{
    if (!record)
        return nullptr;
    const long fromIndex = IconvIndex(from);
    const long toIndex = IconvIndex(to);
    iconv_t cd = (fromIndex >= 0 && toIndex >= 0) ? Converter(toIndex, fromIndex) : (iconv_t)-1;
    if (cd == (iconv_t)-1) {
        stringStorage::AddReference(record);
        return record;
    }
    ConversionOutput output(4LL * record->length + 4);
    bool converted = output.Valid() && RunIconv(cd, toIndex, record, from, output);
    if (!converted) {
        stringStorage::AddReference(record);
        return record;
    }
    return output.Finish(to);
}

string ConvertEncoding(const string& s, unsigned long target)
{
    if (target == kEncodingUnknown || s.IsEmpty() || s.GetEncoding() == target)
        return s;
    if (s.GetStringStorage() == sCachedSource.GetStringStorage() && !sCachedResult.IsEmpty() &&
        sCachedResult.GetEncoding() == target)
        return sCachedResult;
    sCachedSource = s;
    string result;
    bool utf16Target = target >= 0x0100 && target <= 0x0200 && target != kEncodingUTF8;
    if (!utf16Target && (s.GetEncoding() == kEncodingASCII || s.ContainsOnlyASCII()))
        result = StringFromBytes(s.PString() + 1, s.Length(), target);
    else
        result = OwningString(ConvertTextUnix(s.GetStringStorage(), s.GetEncoding(), target));
    sCachedResult = result;
    return result;
}

unsigned long CommonEncoding(unsigned long a, unsigned long b, bool unicodeFallback)
{
    if (a == b)
        return a;
    if ((a == kEncodingASCII && b == kEncodingUTF8) || (b == kEncodingASCII && a == kEncodingUTF8))
        return kEncodingUTF8;
    if (a == kEncodingASCII && !IsUTF16Encoding(b))
        return b;
    if (b == kEncodingASCII && !IsUTF16Encoding(a))
        return a;
    if (!unicodeFallback)
        return kEncodingUnknown;
    if ((a == kEncodingUTF16 || b == kEncodingUTF16) && a != kEncodingUTF8 && b != kEncodingUTF8)
        return kEncodingUTF16;
    return kEncodingUTF8;
}

unsigned long ConvertToSameEncoding(string* s1, string* s2)
{
    if (!s1 || !s2) {
        DisplayRuntimeError(4, "../Universal/TextEncodingUtil", 1256, "s1 and s2", nullptr);
        return kEncodingUnknown;
    }
    if (s1->IsEmpty())
        return s2->GetEncoding();
    if (s2->IsEmpty())
        return s1->GetEncoding();
    unsigned long t1 = s1->GetEncoding(), t2 = s2->GetEncoding();
    if (t1 == t2)
        return t1;
    if (t1 == kEncodingUnknown || t2 == kEncodingUnknown)
        return kEncodingUnknown;
    unsigned long common = CommonEncoding(t1, t2, false);
    if (common != kEncodingUnknown)
        return common;
    unsigned long target =
        ((t1 == kEncodingUTF16 || t2 == kEncodingUTF16) && t1 != kEncodingUTF8 && t2 != kEncodingUTF8)
            ? kEncodingUTF16
            : kEncodingUTF8;
    const string original1 = *s1, original2 = *s2;
    string* sides[2] = {s1, s2};
    for (string* side : sides) {
        if (side->GetEncoding() == target)
            continue;
        *side = ConvertEncoding(*side, target);
        // A side that could not be converted keeps its own bytes: the pair has
        // no common encoding then, and claiming the target would mislabel them.
        // Both sides go back to what they were, so that no caller meets one
        // converted and one not (offsets into the one would cut the other).
        if (side->IsEmpty() || side->GetEncoding() != target) {
            *s1 = original1;
            *s2 = original2;
            return kEncodingUnknown;
        }
    }
    return target;
}

unsigned long GetSystemEncoding()
{
    static unsigned long sSystemEncoding = GetEncodingFromFont("System");
    return sSystemEncoding;
}

unsigned long GetEncodingFromFont(const string& fontName)
{
    if (!fontName.IsEmpty())
        sFontEncoding = kEncodingISOLatin1;
    return sFontEncoding;
}

string ConvertToSystemEncoding(const string& s)
{
    return s;
}

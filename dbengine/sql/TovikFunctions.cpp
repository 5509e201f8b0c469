/*
 * Evaluates the scalar SQL functions and answers questions about function codes, names and result
 * types from one table. TovikFuncEval checks the code and the arguments it needs, then a switch
 * fills a local value, with the text work passed to the helpers above it. Those helpers work on
 * bytes and choose their way of counting by the text's encoding tag. No state is kept between
 * calls; the clock functions and LAST_ROWID read the database passed in.
 */
#include "dbengine/sql/TovikFunctions.h"

#include <string.h>

#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"
#include "Universal/Unicode.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"

namespace {

// A row's place in the table is its code, so the rows must stand in the order of the enum. A row
// left out would still compile, and the last entry would have a null name.
struct FunctionEntry {
    const char* name;
    TovikDataType resultType;
};

// Indexed by the function code.
const FunctionEntry kFunctions[kFuncCodeCount] = {
    {"BIT_LENGTH", kTypeInteger},   {"OCTET_LENGTH", kTypeInteger},
    {"CHAR_LENGTH", kTypeInteger},  {"CURRENT_DATE", kTypeString},
    {"CURRENT_TIME", kTypeString},  {"CURRENT_TIMESTAMP", kTypeString},
    {"LOWER", kTypeString},         {"UPPER", kTypeString},
    {"POSITION", kTypeInteger},     {"SUBSTRING", kTypeString},
    {"TRIM", kTypeString},          {"LAST_ROWID", kTypeInteger},
    {"AVG", kTypeInteger},          {"COUNT", kTypeInteger},
    {"MAX", kTypeInteger},          {"MIN", kTypeInteger},
    {"SUM", kTypeInteger},
};

bool ValidCode(TovikFuncCode code) { return code >= 0 && code < kFuncCodeCount; }

const unsigned char* BytesOf(const string& s) { return (const unsigned char*)s.CString(); }

// Goes by the tag alone: a text tagged otherwise is handled as bytes, even if its bytes happen to
// be valid UTF-8.
bool IsUTF8(const string& s) { return s.GetEncoding() == kEncodingUTF8; }

// Characters of a UTF-8 text: the bytes that are not continuation bytes.
long UTF8CharacterCount(const unsigned char* bytes, long length)
{
    long count = 0;
    for (long i = 0; i < length; ++i) {
        // Continuation bytes have the form 10xxxxxx. For C3 A9, one accented letter, C3 is counted
        // and A9 is not, which gives 1.
        if ((bytes[i] & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

string ChangeCase(const string& text, bool upper)
{
    long length = text.Length();
    if (IsUTF8(text)) {
        // The mapped text can differ in length from the source, so the mapping hands back its own
        // buffer and length. The buffer is released here, after the result has been built from it.
        unsigned char* mapped = nullptr;
        long mappedLength = 0;
        if (upper)
            UTF8ToUpper(BytesOf(text), length, &mapped, &mappedLength);
        else
            UTF8ToLower(BytesOf(text), length, &mapped, &mappedLength);
        string result = StringFromBytes(mapped, mappedLength, kEncodingUnknown);
        delete[] mapped;
        return result;
    }
    string result = StringFromBytes(BytesOf(text), length, kEncodingUnknown);
    // Outside UTF-8 only the letters A-Z and a-z change; every other byte stays as it is.
    for (long i = 0; i < length; ++i) {
        unsigned char c = BytesOf(result)[i];
        if (upper && c >= 'a' && c <= 'z')
            *result.MutableChar(i) = (unsigned char)(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            *result.MutableChar(i) = (unsigned char)(c - 'A' + 'a');
    }
    return result;
}

// POSITION(needle IN haystack): the 1-based character position of the
// first exact occurrence, 0 when there is none, 1 for an empty needle.
long Position(const string& haystack, const string& sought)
{
    // The search compares raw bytes, so both texts must be in one encoding. The needle's length is
    // taken after the conversion, which may change it.
    string needle = ConvertEncoding(sought, haystack.GetEncoding());
    long needleLength = needle.Length(), haystackLength = haystack.Length();
    if (needleLength == 0)
        return 1;
    if (needleLength > haystackLength)
        return 0;
    const unsigned char* bytes = BytesOf(haystack);
    const unsigned char* needleBytes = BytesOf(needle);
    // `last` is the highest offset at which the needle still fits, so memcmp stays inside the
    // haystack. For 'lo' in 'hello' it is 3, the match is at offset 3 and the answer is 4.
    long offset = 0, last = haystackLength - needleLength;
    while (offset <= last && memcmp(bytes + offset, needleBytes, (size_t)needleLength) != 0)
        ++offset;
    if (offset > last)
        return 0;
    // The offset counts bytes, but the answer counts characters. After one two-byte character the
    // offset is 2, one character lies before the match, and the position is 2.
    if (IsUTF8(haystack))
        return UTF8CharacterCount(BytesOf(haystack), offset) + 1;
    if (IsUTF16Encoding(haystack.GetEncoding()))
        return offset / 2 + 1;
    return offset + 1;
}

// A 64-bit count narrowed to the 32-bit range.
long Clamp(long long n)
{
    if (n > 2147483647LL)
        return 2147483647L;
    // The lowest value is written as a subtraction because 2147483648 by itself does not fit a
    // 32-bit long.
    if (n < -2147483647LL - 1)
        return -2147483647L - 1;
    return (long)n;
}

// `mid` with the start and count computed in 64 bits, so huge or very
// negative arguments cannot overflow: a negative start shortens the count,
// and the count is cut at the end of the text.
string SafeMid(const string& text, long long start, long long count)
{
    // With start -1 and count 3, one position falls before the text, so the first 2 bytes are
    // returned.
    if (start < 0) {
        count += start;
        start = 0;
    }
    long long length = text.Length();
    if (start >= length || count <= 0)
        return string();
    // Compared by subtraction, with start already known to be below the length. For 10 bytes,
    // start 8 and count 5, the count becomes 2.
    if (count > length - start)
        count = length - start;
    return mid(text, (long)start, (long)count);
}

string Substring(const string& text, long long start, long long count)
{
    if (IsUTF8(text)) {
        const unsigned char* begin = BytesOf(text);
        const unsigned char* end = begin + text.Length();
        const unsigned char* from = begin;
        AdvanceUTF8(from, end, Clamp(start));
        // The second walk begins where the first ended, so count is measured from the start
        // character and the cut falls between characters.
        const unsigned char* to = from;
        AdvanceUTF8(to, end, Clamp(count));
        return StringFromBytes(from, (long)(to - from), kEncodingUTF8);
    }
    // Positions become byte offsets at two bytes a unit: start 1 and count 2 take bytes 2 to 5.
    // The doubling is done in 64 bits.
    if (IsUTF16Encoding(text.GetEncoding()))
        return SafeMid(text, 2 * start, 2 * count);
    return SafeMid(text, start, count);
}

bool BytesEqual(const unsigned char* a, const unsigned char* b, long n)
{
    return memcmp(a, b, (size_t)n) == 0;
}

// Removes whole repetitions of the trim text from the chosen ends. An empty
// trim text removes nothing (repeating it would never advance).
string Trim(const string& text, const string& trimText, bool leading, bool trailing)
{
    long trimLength = trimText.Length();
    if (trimLength == 0)
        return text;
    const unsigned char* trimBytes = BytesOf(trimText);
    const unsigned char* bytes = BytesOf(text);
    long start = 0, end = text.Length();
    if (leading) {
        // The length test keeps a match within what is left. Trimming 'ab' from 'ababcab' moves
        // start to 4, then end to 5, leaving 'c'. The leading end goes first, so 'aa' trimmed from
        // 'aaa' leaves one 'a'.
        while (end - start >= trimLength && BytesEqual(bytes + start, trimBytes, trimLength))
            start += trimLength;
    }
    if (trailing) {
        while (end - start >= trimLength &&
               BytesEqual(bytes + end - trimLength, trimBytes, trimLength))
            end -= trimLength;
    }
    return StringFromBytes(bytes + start, end - start, text.GetEncoding());
}

// For optional arguments, a missing pointer and an SQL NULL mean the same: use the default.
bool Present(const TovikValue* value) { return value && !value->IsNull(); }

}  // namespace

string TovikFuncName(TovikFuncCode code)
{
    return ValidCode(code) ? string(kFunctions[code].name) : string();
}

bool GetTovikFuncCode(const string& name, TovikFuncCode* code)
{
    // The table holds only the short name, so the alias is replaced before the search.
    string sought = name.Compare(string("CHARACTER_LENGTH")) == 0 ? string("CHAR_LENGTH") : name;
    for (TovikFuncCode i = 0; i < kFuncCodeCount; ++i) {
        if (sought.Compare(string(kFunctions[i].name)) == 0) {
            if (code)
                *code = i;
            return true;
        }
    }
    return false;
}

TovikDataType TovikFuncResultType(TovikFuncCode code)
{
    return ValidCode(code) ? kFunctions[code].resultType : kTypeNone;
}

bool TovikFuncEval(TovikFuncCode code, TovikDatabase* database, const TovikValue* first,
                   const TovikValue* second, const TovikValue* third, TovikValue* result)
{
    // Relies on the scalar codes coming first and ending at kFuncLastRowID; a scalar function
    // numbered after it would be refused here.
    if (code < 0 || code > kFuncLastRowID)
        return false;
    bool needsFirst = code == kFuncBitLength || code == kFuncByteLength ||
                      code == kFuncCharLength || code == kFuncLowercase ||
                      code == kFuncUppercase || code == kFuncTrim || code == kFuncLastRowID ||
                      code == kFuncPosition || code == kFuncSubstring;
    bool needsSecond = code == kFuncPosition || code == kFuncSubstring;
    bool needsDatabase = code == kFuncCurrentDate || code == kFuncCurrentTime ||
                         code == kFuncCurrentTimestamp || code == kFuncLastRowID;
    // The cases below dereference these pointers without testing them, so a new function must be
    // added to the lists above. Only the pointer is tested: an argument holding NULL passes.
    if ((needsFirst && !first) || (needsSecond && !second) || (needsDatabase && !database))
        return false;

    TovikValue value;  // a NULL of no type until a function gives more
    switch (code) {
    // The length is in bytes times 8, so a three-byte text gives 24. Types other than Integer and
    // String leave the result NULL, and the call still succeeds.
    case kFuncBitLength:
        if (first->GetType() == kTypeInteger)
            value.SetInteger(32);
        else if (first->GetType() == kTypeString)
            value.SetInteger(8 * first->GetString().Length());
        break;
    case kFuncByteLength:
        if (first->GetType() == kTypeInteger)
            value.SetInteger(4);
        else if (first->GetType() == kTypeString)
            value.SetInteger(first->GetString().Length());
        break;
    case kFuncCharLength: {
        string text = first->GetString();
        value.SetInteger(IsUTF8(text) ? UTF8CharacterCount(BytesOf(text), text.Length())
                                      : text.Length());
        break;
    }
    case kFuncCurrentDate:
        value.SetText(database->CurrentDate(), kTypeString);
        break;
    case kFuncCurrentTime:
        value.SetText(database->CurrentTime(), kTypeString);
        break;
    case kFuncCurrentTimestamp:
        value.SetText(database->CurrentTimestamp(), kTypeString);
        break;
    case kFuncLowercase:
    case kFuncUppercase:
        value.SetText(ChangeCase(first->GetString(), code == kFuncUppercase), kTypeString);
        break;
    case kFuncPosition:
        value.SetInteger(Position(first->GetString(), second->GetString()));
        break;
    case kFuncSubstring: {
        string text = first->GetString();
        // SQL counts from 1 and Substring from 0. Widening before the subtraction keeps the lowest
        // Integer from wrapping.
        long long start = (long long)second->GetInteger() - 1;
        // Without a count the byte length serves: it is at least the number of characters, so it
        // reaches the end of the text.
        long long count = Present(third) ? (long long)third->GetInteger() : text.Length();
        value.SetText(Substring(text, start, count), kTypeString);
        break;
    }
    case kFuncTrim: {
        string text = first->GetString();
        if (text.IsEmpty()) {
            value.SetText(text, kTypeString);
            break;
        }
        // Trim compares bytes, so the given trim text is first brought to the encoding of the
        // text.
        string trimText = Present(second) ? ConvertEncoding(second->GetString(), text.GetEncoding())
                                          : string(" ");
        // Both ends are trimmed unless the mode is LEADING or TRAILING; any other mode text
        // changes nothing.
        bool leading = true, trailing = true;
        if (Present(third)) {
            string mode = third->GetString();
            if (mode.Compare(string("LEADING")) == 0)
                trailing = false;
            else if (mode.Compare(string("TRAILING")) == 0)
                leading = false;
        }
        value.SetText(Trim(text, trimText, leading, trailing), kTypeString);
        break;
    }
    case kFuncLastRowID: {
        // An unknown table name is not a failure: the value stays NULL and the call returns true.
        if (const TovikTable* table = FindTable(*database, first->GetString()))
            value.SetInteger((long)table->LastRowID());
        break;
    }
    default:
        return false;
    }
    // Written only once evaluation is complete, so a false return leaves `result` untouched and
    // `result` may be the same object as an argument.
    if (result)
        *result = value;
    return true;
}

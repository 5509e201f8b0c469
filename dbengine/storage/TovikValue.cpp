/*
 * Holds a value of one of several types in a shared eight-byte payload, counts references to the
 * text it may own, and converts between types. The type byte decides which payload member is live,
 * so a setter first releases the old text under the old type and only then writes payload, type
 * and NULL flag. Coercion reads through the getters and stores through the setters; for date and
 * time targets the display text goes through ParseDateTimeText, which picks out the digit fields
 * around the first separator.
 */
#include "dbengine/storage/TovikValue.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include "Universal/ByteStrings.h"
#include "Universal/DateImp/DateFieldsText.h"
#include "Universal/NumberFormatting.h"
#include "Universal/NumberText.h"
#include "Universal/ValueStrings.h"
#include "dbengine/storage/TovikCaseFolding.h"

// Checked at compile time, so it need not be called; it is a member because the fields are
// private. Twelve bytes hold only where a double in a union is aligned to 4 bytes; with 8-byte
// alignment the size would round up to 16.
void TovikValue::CheckLayout()
{
    static_assert(sizeof(TovikValue) == 12, "data, type byte, NULL flag");
    static_assert(offsetof(TovikValue, mData) == 0, "8-byte data first");
    static_assert(offsetof(TovikValue, mType) == 8, "type byte after the data");
    static_assert(offsetof(TovikValue, mNull) == 9, "NULL flag after the type");
    static_assert(sizeof(TovikValueWithID) == 16, "value, then the column ID");
}

TovikValue::TovikValue(const TovikValue& other) : mType(other.mType), mNull(other.mNull)
{
    // Integers and pointers may fill only part of the payload, and kTypeNone copies nothing, so
    // the rest must be zero.
    ZeroData();
    if (mType == kTypeInteger || mType == kTypeBoolean) {
        mData.integer = other.mData.integer;
    } else if (IsTextLikeType(mType)) {
        mData.text = other.mData.text;
        stringStorage::AddReference(mData.text);
    } else if (mType == kTypeDouble) {
        mData.number = other.mData.number;
    }
}

TovikValue& TovikValue::operator=(const TovikValue& other)
{
    if (this == &other)
        return *this;
    TovikValue copy(other);
    ReleaseText();
    // Hand the copy's payload over without touching its reference count.
    mData = copy.mData;
    mType = copy.mType;
    mNull = copy.mNull;
    // Zeroed so that the destructor of `copy` finds no text; otherwise it would drop the reference
    // this value now owns.
    copy.ZeroData();
    return *this;
}

void TovikValue::DropText()
{
    stringStorage* old = mData.text;
    mData.text = nullptr;
    stringStorage::RemoveReference(old);
}

void TovikValue::SetInteger(long value)
{
    ReleaseText();
    ZeroData();
    // Where long has 64 bits only the low 32 are kept: 4294967297 is stored as 1. FitsType detects
    // such a number in a String before coercion.
    mData.integer = (int32_t)value;
    mType = kTypeInteger;
    mNull = 0;
}

void TovikValue::SetBoolean(bool value)
{
    ReleaseText();
    ZeroData();
    mData.integer = value ? 1 : 0;
    mType = kTypeBoolean;
    mNull = 0;
}

void TovikValue::SetDouble(double value)
{
    // No ZeroData here, because a double overwrites all eight bytes.
    ReleaseText();
    mData.number = value;
    mType = kTypeDouble;
    mNull = 0;
}

void TovikValue::StoreText(const string& text, TovikDataType type)
{
    // Take the new reference first: `text` may share the record being dropped.
    stringStorage* storage = text.ExtractStringStorage();
    ReleaseText();
    ZeroData();
    mData.text = storage;
    mType = IsTextLikeType(type) ? type : kTypeString;
    mNull = 0;
}

void TovikValue::SetText(const string& text, TovikDataType type)
{
    StoreText(text, type);
}

void TovikValue::SetNull(TovikDataType type)
{
    ReleaseText();
    // GetInteger does not test the NULL flag; it relies on this zero to read a NULL Integer as 0.
    ZeroData();
    mType = type;
    mNull = 1;
}

void TovikValue::Clear()
{
    ReleaseText();
    ZeroData();
}

string TovikValue::Text() const
{
    return IsTextLikeType(mType) ? string(mData.text) : string();
}

long TovikValue::GetInteger() const
{
    switch (mType) {
    case kTypeInteger:
    case kTypeBoolean:
        return mData.integer;
    case kTypeString:
        return uatol(stringStorage::CString(mData.text));
    case kTypeDouble: {
        // Toward zero; a number outside the 32-bit range saturates and NaN
        // gives 0, where a plain conversion would be undefined.
        double d = mData.number;
        if (isnan(d))
            return 0;
        // Both limits are handled before the cast: 3e9 gives 2147483647, while -2.9 passes through
        // and becomes -2.
        if (d >= 2147483647.0)
            return 2147483647L;
        if (d <= -2147483648.0)
            return -2147483647L - 1;
        return (long)d;
    }
    default:
        return 0;
    }
}

double TovikValue::GetDouble() const
{
    if (mNull)
        return 0.0;
    switch (mType) {
    case kTypeDouble:
        return mData.number;
    case kTypeInteger:
    case kTypeBoolean:
        return (double)mData.integer;
    case kTypeString:
        return uatod(stringStorage::CString(mData.text));
    default:
        return 0.0;
    }
}

string TovikValue::GetString() const
{
    if (mNull)
        return string("NULL");
    switch (mType) {
    case kTypeInteger:
        return ultoa(mData.integer);
    case kTypeString:
    case kTypeBinary:
        return string(mData.text);
    case kTypeDate:
        return string("DATE ") + string(mData.text);
    case kTypeTime:
        return string("TIME ") + string(mData.text);
    case kTypeTimestamp:
        return string("TIMESTAMP ") + string(mData.text);
    case kTypeBoolean:
        return string(mData.integer ? "TRUE" : "FALSE");
    case kTypeDouble:
        return doubleStr(mData.number, -1, 7);
    default:
        return string();
    }
}

string TovikValue::GetSaveString() const
{
    if (mNull)
        return string("NULL");
    // Differs from GetString for dates and times only: a Date is saved as 1984-05-06, not as DATE
    // 1984-05-06.
    if (IsTextLikeType(mType))
        return string(mData.text);
    return GetString();
}

bool TovikValue::Equals(const TovikValue& other) const
{
    if (mNull)
        return other.IsNull();
    if (other.IsNull())
        return false;
    // The type of this value picks the comparison, and `other` is read as that type: Boolean TRUE
    // reads the String "1" as the number 1.
    if (mType == kTypeInteger || mType == kTypeBoolean)
        return other.GetInteger() == mData.integer;
    // GetSaveString leaves out the type prefix, so a String 1984-05-06 can match a Date with that
    // text.
    if (IsTextLikeType(mType))
        return CaseFoldedEqual(string(mData.text), other.GetSaveString());
    if (mType == kTypeDouble)
        return other.GetDouble() == mData.number;
    return false;
}

bool TovikValue::FitsType(TovikDataType target) const
{
    // A NULL passes because coercion turns it into Integer 0 without reading a number.
    if (target != kTypeInteger || mNull)
        return true;
    // The bounds are open so that a fraction may be cut off: 2147483647.9 becomes 2147483647 and
    // fits. NaN fails both comparisons and is refused.
    if (mType == kTypeDouble)
        // Toward zero: anything above -2^31 - 1 and below 2^31.
        return mData.number > -2147483649.0 && mData.number < 2147483648.0;
    // Read as 64 bits, so that a number beyond 32 bits is still seen as too large.
    if (mType == kTypeString)
        return FitsInteger(uatoll(stringStorage::CString(mData.text)));
    return true;
}

namespace {

bool IsFalseWord(const string& text)
{
    return text.Compare(string("false")) == 0 || text.Compare(string("0")) == 0 ||
           text.Compare(string("f")) == 0;
}

}  // namespace

// A NULL of the target type stays NULL, but conversion to another listed type clears the flag: it
// becomes Integer 0, Double 0.0 or the String "NULL".
void TovikValue::CoerceToType(TovikDataType target)
{
    if (target == mType)
        return;
    switch (target) {
    case kTypeInteger: {
        long value = mNull ? 0 : GetInteger();
        SetInteger(value);
        break;
    }
    case kTypeString:
        // The display text is stored, so a Date turned into a String keeps its DATE prefix.
        StoreText(GetString(), kTypeString);
        break;
    case kTypeBoolean: {
        bool value;
        if (mType == kTypeInteger)
            value = mData.integer != 0;
        else if (mType == kTypeDouble)
            value = mData.number != 0.0;  // NaN compares unequal: TRUE
        else
            value = !IsFalseWord(Text());
        SetBoolean(value);
        break;
    }
    case kTypeDouble:
        SetDouble(mNull ? 0.0 : GetDouble());
        break;
    case kTypeDate: {
        string date;
        // The prefix in the display text does no harm: in TIMESTAMP 1984-05-06 07:08:09 the year's
        // digit run stops at the space before 1984.
        ParseDateTimeText(GetString(), &date, nullptr);
        StoreText(date, kTypeDate);
        break;
    }
    case kTypeTime: {
        string time;
        ParseDateTimeText(GetString(), nullptr, &time);
        StoreText(time, kTypeTime);
        break;
    }
    case kTypeTimestamp: {
        string date, time;
        ParseDateTimeText(GetString(), &date, &time);
        StoreText(date + string(" ") + time, kTypeTimestamp);
        break;
    }
    case kTypeBinary:
        StoreText(GetString(), kTypeBinary);
        break;
    default:
        // A type that holds no text (kTypeNone, or a code no value has):
        // storing the text there would leave a reference nobody releases.
        SetNull(target);
        break;
    }
}

// ---- Dates and times ----

long FindCharInText(const string& text, unsigned char byte)
{
    // The search is bounded by the length, so a zero byte inside the text does not end it.
    const void* bytes = text.CString();
    const void* found = memchr(bytes, byte, (size_t)text.Length());
    return found ? (long)((const char*)found - (const char*)bytes) : -1;
}

namespace {

// The bytes of a text, read only at positions inside it: every position
// outside (before the start or at or past the end) is absent.
class TextReader {
public:
    // Keeps a bare pointer into the text, which must stay alive and unchanged while the reader is
    // used.
    explicit TextReader(const string& text)
        : mBytes((const unsigned char*)text.CString()), mLength(text.Length())
    {
    }
    bool Present(long pos) const { return pos >= 0 && pos < mLength; }
    bool IsDigitAt(long pos) const
    {
        return Present(pos) && mBytes[pos] >= '0' && mBytes[pos] <= '9';
    }
    // The byte's code minus '0', digit or not; 0 for an absent position.
    long DigitValue(long pos) const { return Present(pos) ? (long)mBytes[pos] - '0' : 0; }

private:
    const unsigned char* mBytes;
    long mLength;
};

// Two fields written as "1", "12" or "1x": the value read from `pos` and
// `pos + 1` as the month or minute rule reads them, and where the next
// field starts (-1 when the text ended after one character).
long ReadSecondField(const TextReader& reader, long pos, long* nextStart)
{
    long first = reader.DigitValue(pos);
    if (!reader.Present(pos + 1)) {
        *nextStart = -1;
        return first;
    }
    // The character after the field is skipped as the separator. In 1984-12-25 the month at 5 puts
    // the day at 8; in 1984-5-6 it puts the day at 7.
    if (reader.IsDigitAt(pos + 1)) {
        *nextStart = pos + 3;
        return 10 * first + reader.DigitValue(pos + 1);
    }
    *nextStart = pos + 2;
    return first;
}

string DatePart(const string& text, const TextReader& reader)
{
    // A '-' anywhere wins over a '/', even one that comes earlier.
    long s = FindCharInText(text, '-');
    if (s < 0)
        s = FindCharInText(text, '/');
    long year = 0, month = 0, day = 0;
    if (s >= 0) {
        // The run of digits just before the separator. A run too long for
        // 32 bits saturates instead of overflowing.
        long start = s;
        while (reader.IsDigitAt(start - 1))
            --start;
        for (long pos = start; pos < s; ++pos) {
            // 214748363 followed by 9 gives 2147483639, which still fits; from 214748364 on, any
            // further digit gives 2147483647, and the year then stays there.
            year = year > 214748363 ? 2147483647 : 10 * year + reader.DigitValue(pos);
        }
        long dayStart;
        month = ReadSecondField(reader, s + 1, &dayStart);
        // The next start may lie past the end, as in "1984-12", and the day is then 0.
        if (dayStart >= 0 && reader.Present(dayStart)) {
            day = reader.DigitValue(dayStart);
            if (reader.IsDigitAt(dayStart + 1))
                day = 10 * day + reader.DigitValue(dayStart + 1);
        }
    }
    return DateFieldsText(year, month, day);
}

string TimePart(const string& text, const TextReader& reader)
{
    // In 1984-05-06 07:08:09 the first ':' is at 13, so the hour comes from 11 and 12, the minute
    // from 14 and the second from 17.
    long c = FindCharInText(text, ':');
    long hour = 0, minute = 0, second = 0;
    if (c >= 0) {
        // At most two digits count, read backwards from the colon: 7:05 gives 7 and 123:00 gives
        // 23.
        if (reader.IsDigitAt(c - 1))
            hour += reader.DigitValue(c - 1);
        if (reader.IsDigitAt(c - 2))
            hour += 10 * reader.DigitValue(c - 2);
        long secondStart;
        minute = ReadSecondField(reader, c + 1, &secondStart);
        if (secondStart >= 0 && reader.IsDigitAt(secondStart)) {
            second = reader.DigitValue(secondStart);
            if (reader.IsDigitAt(secondStart + 1))
                second = 10 * second + reader.DigitValue(secondStart + 1);
        }
    }
    return TimeFieldsText(hour, minute, second);
}

}  // namespace

void ParseDateTimeText(const string& text, string* date, string* time)
{
    // The reader still points into `text` when the time is read, after `*date` was assigned, so
    // `date` must not point to `text` itself.
    TextReader reader(text);
    if (date)
        *date = DatePart(text, reader);
    if (time)
        *time = TimePart(text, reader);
}

/*
 * Decides whether one stored value meets one condition, and reads the texts such conditions are
 * written in. ValuePassesComparison branches on the column type: a Stored... reader unpacks the
 * value's bytes, a ConditionOperand supplies the right side in the matching form, the pair is
 * reduced to a negative, zero or positive result, and Passes turns that into the operator's
 * answer. Text and binary values go through TextPasses, which also handles LIKE. The operand
 * caches each form it converts and marks it in `read`, so one operand can meet many rows at the
 * cost of one parse per form. Its const accessors write that cache, so sharing an operand between
 * threads needs a lock.
 */
#include "Common/database/ConditionValues.h"

#include <string.h>

#include "Common/builtins/StringConversions.h"
#include "Common/builtins/StringFunctions.h"
#include "Common/database/SQLParseRecords.h"
#include "Universal/ByteOrder.h"
#include "Universal/NumberText.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Splits the bytes at each `separator` into at most `maximum` fields; the
// count of fields there are (more than `maximum` when too many).
long SplitFields(const string& text, char separator, string* fields, long maximum)
{
    const char* bytes = text.CString();
    const long length = text.Length();
    long count = 0, start = 0;
    // Goes one step past the last byte so that the end of the text closes the final field: "10:30"
    // split at ':' gives "10" at i = 2 and "30" at i = 5. An empty text gives one empty field.
    for (long i = 0; i <= length; ++i) {
        if (i < length && bytes[i] != separator) continue;
        // Surplus fields are counted but not stored, so "1-2-3-4" with a maximum of 3 returns 4
        // and the caller's count test rejects it.
        if (count < maximum) fields[count] = mid(text, start, i - start);
        ++count;
        start = i + 1;
    }
    return count;
}

// The number of one field of a date or time; false when `exact` and the
// field is not digits alone, or its number does not fit a stored field.
bool FieldNumber(const string& field, bool exact, long* value)
{
    *value = uatol(field.CString());
    if (!exact) return true;
    const char* bytes = field.CString();
    const long length = field.Length();
    long significant = 0;
    for (long i = 0; i < length; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return false;
        // Leading zeros are not significant, so "0000012" counts two digits and is accepted.
        // "99999" gets through the digit count but fails the INT16_MAX test below.
        if (significant > 0 || bytes[i] != '0') ++significant;
    }
    // Five digits at most: uatol keeps only the low 32 bits of more.
    return length > 0 && significant <= 5 && *value <= INT16_MAX;
}

// The three numbers of fields split from a date or time (a missing third
// one is 0).
bool FieldNumbers(const string* fields, long count, bool exact, long* first, long* second, long* third)
{
    *third = 0;
    // Stops at the first field that fails, so after false the later outputs may not have been
    // written. fields[2] is read only when there is a third field.
    return FieldNumber(fields[0], exact, first) && FieldNumber(fields[1], exact, second) &&
           (count < 3 || FieldNumber(fields[2], exact, third));
}

long FirstBlank(const string& text)
{
    const char* at = (const char*)memchr(text.CString(), ' ', (size_t)text.Length());
    return at ? at - text.CString() : -1;
}

bool Passes(int op, int r)
{
    // `r` is the sign of value against operand, so -1 means the value sorts first. The LIKE
    // operators have no sign to test and fall to the default; TextPasses answers them before it
    // gets here.
    switch (op) {
    case kOperatorEqual: return r == 0;
    case kOperatorLess: return r < 0;
    case kOperatorGreater: return r > 0;
    case kOperatorLessOrEqual: return r <= 0;
    case kOperatorGreaterOrEqual: return r >= 0;
    case kOperatorNotEqual: return r != 0;
    default: return false;
    }
}

template <class T>
int Sign(T a, T b)
{
    // Compares rather than subtracts, so integers far apart cannot overflow.
    return a < b ? -1 : a > b ? 1 : 0;
}

string Upper(const string& text)
{
    return OwningString(StringUCase(text.GetStringStorage()));
}

string Lower(const string& text)
{
    return OwningString(StringLCase(text.GetStringStorage()));
}

bool Like(const uint8_t* value, long length, const string& pattern)
{
    return MatchLikePattern(value, length, pattern.PString() + 1, pattern.Length());
}

bool Like(const string& value, const string& pattern)
{
    // The string's bytes start one past PString(), and the length travels separately.
    return Like(value.PString() + 1, value.Length(), pattern);
}

int CompareBytes(const uint8_t* value, long length, const string& text)
{
    return ustrcmp((const char*)value, length, text.CString(), text.Length());
}

bool TextPasses(const uint8_t* bytes, long length, int op, int function, const ConditionOperand& operand)
{
    const string& text = operand.text;
    // Only a case change needs the value as a string.
    string v;
    if (function != kFunctionNone) v = StringFromBytes(bytes, length, kEncodingUnknown);
    if (op == kOperatorLike || op == kOperatorNotLike) {
        bool match;
        switch (function) {
        case kFunctionNone: match = Like(bytes, length, text); break;
        // Both sides are upper-cased here, the pattern through the operand's cache. The next two
        // cases change the value alone, so with kFunctionUpper the value "abc" becomes "ABC" and
        // does not match the pattern "abc".
        case kFunctionCaseless: match = Like(Upper(v), operand.Upper()); break;
        case kFunctionUpper: match = Like(Upper(v), text); break;
        case kFunctionLower: match = Like(Lower(v), text); break;
        default: return false;
        }
        return op == kOperatorLike ? match : !match;
    }
    int r;
    switch (function) {
    case kFunctionNone: r = CompareBytes(bytes, length, text); break;
    // Leaves case to string's own Compare, so the operand's cached upper-case form is not needed
    // for ordering.
    case kFunctionCaseless: r = v.Compare(text); break;
    case kFunctionUpper: {
        const string u = Upper(v);
        r = CompareBytes(u.PString() + 1, u.Length(), text);
        break;
    }
    case kFunctionLower: {
        const string l = Lower(v);
        r = CompareBytes(l.PString() + 1, l.Length(), text);
        break;
    }
    default: return false;
    }
    return Passes(op, r);
}

// Blanks, an optional sign and 1 to 18 digits (always within 64 bits), as
// uatoll reads them, and nothing else; or more digits that uatoll read
// without losing any.
bool IsWholeNumber(const string& text)
{
    const char* bytes = text.CString();
    const long length = text.Length();
    long at = 0;
    while (at < length && bytes[at] == ' ') ++at;
    if (at < length && (bytes[at] == '-' || bytes[at] == '+')) ++at;
    const long first = at;
    while (at < length && bytes[at] >= '0' && bytes[at] <= '9') ++at;
    // A trailing blank also ends here: "5 " is not whole, so an integer column compares with it as
    // the double 5.0, which gives the same answer.
    if (at == first || at != length) return false;
    if (at - first <= 18) return true;
    const int64_t read = uatoll(bytes);
    // A result at either 64-bit limit is taken as clamped, so even a text that spells the limit
    // exactly is compared as a double.
    return read != INT64_MAX && read != INT64_MIN;
}

}  // namespace

bool ParseSQLDate(const string& text, long* year, long* month, long* day, bool exact)
{
    string date = trim(text);
    const long blank = FirstBlank(date);
    // Drops a time that follows the date: "2024-05-17 10:30" leaves "2024-05-17".
    if (blank >= 0) date = left(date, blank);
    string fields[3];
    return SplitFields(date, '-', fields, 3) == 3 && FieldNumbers(fields, 3, exact, year, month, day);
}

bool ParseSQLTime(const string& text, long* hour, long* minute, long* second, bool exact)
{
    const string trimmed = trim(text);
    const long blank = FirstBlank(trimmed);
    // With a date in front, "2024-05-17 10:30" leaves "10:30"; a text without a blank is used
    // whole. A date alone then has no ':' and fails the field count below.
    string time = blank >= 0 ? mid(trimmed, blank + 1) : string();
    if (time.IsEmpty()) time = trimmed;
    string fields[3];
    const long count = SplitFields(time, ':', fields, 3);
    return (count == 2 || count == 3) && FieldNumbers(fields, count, exact, hour, minute, second);
}

int CompareDateFields(const long a[3], const long b[3])
{
    // The fields run from most to least significant, so the first difference decides: 2024-02-01
    // is after 2023-12-31 by the year alone.
    for (int i = 0; i < 3; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

bool ReadDecimalText(const string& text, DecimalText& number)
{
    // `number` must arrive freshly constructed, since digits are appended to it and the sign is
    // set only when one is written. For " -12.50e1 " the result is negative, digits "1250", two
    // digits before the point and exponent 1, so pointAt is 3, meaning -125.0.
    const char* bytes = text.CString();
    long at = 0, length = text.Length();
    while (at < length && IsBlank(bytes[at])) ++at;
    while (length > at && IsBlank(bytes[length - 1])) --length;
    if (at < length && (bytes[at] == '+' || bytes[at] == '-')) number.negative = bytes[at++] == '-';
    long before = 0;
    bool point = false;
    for (; at < length; ++at) {
        if (IsDigit(bytes[at])) {
            number.digits += bytes[at];
            if (!point) ++before;
        } else if (bytes[at] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Rejects an empty text, a lone sign and a lone point; "5." and ".5" both pass.
    if (number.digits.empty()) return false;
    long exponent = 0;
    if (at < length && (bytes[at] == 'e' || bytes[at] == 'E')) {
        bool negative = false;
        if (++at < length && (bytes[at] == '+' || bytes[at] == '-')) negative = bytes[at++] == '-';
        // Remembered so that "1e" and "1e+" can be told from a real exponent. The loop below stops
        // accumulating at 100000, which keeps the value under a million, but still consumes the
        // remaining digits so that the end test holds.
        const long first = at;
        // No number any column holds needs an exponent near the bound.
        for (; at < length && IsDigit(bytes[at]); ++at)
            if (exponent < 100000) exponent = exponent * 10 + (bytes[at] - '0');
        if (at == first) return false;
        if (negative) exponent = -exponent;
    }
    // May be negative or exceed the number of digits: "5e-3" gives digits "5" and pointAt -2.
    number.pointAt = before + exponent;
    return at == length;
}

// Whether the text, blanks around it aside, is an infinity or NaN as the
// runtime prints one ("inf", "-inf", "nan"; "infinity" too, in any case).
bool IsNonFiniteText(const string& text)
{
    string word = trim(text);
    if (word.Length() > 0 && (word.CString()[0] == '+' || word.CString()[0] == '-')) word = mid(word, 1);
    return word == "inf" || word == "infinity" || word == "nan";
}

bool ReadSQLNumber(const string& text, double* value)
{
    DecimalText number;
    // The DecimalText only checks the form; the value itself comes from uatod. On false `*value`
    // is left untouched.
    if (!ReadDecimalText(text, number) && !IsNonFiniteText(text)) return false;
    *value = uatod(trim(text).CString());
    return true;
}

int ReadSQLBoolean(const string& text)
{
    const string word = trim(text);
    // Compared without regard to case.
    if (word == "true" || word == "1") return 1;
    if (word == "false" || word == "0") return 0;
    return -1;
}

int ComparisonRank(int type)
{
    // These literals, here and in the functions below, are ColumnTypeCode values: 2 and 3
    // integers, 6 and 7 floating, 8 date, 9 time, 12 boolean.
    switch (type) {
    case 2:
    case 3:
    case 6:
    case 7: return 4;
    case 8: return 3;
    case 9: return 2;
    case 12: return 1;
    default: return 0;
    }
}

bool MatchLikePattern(const uint8_t* value, long length, const uint8_t* pattern, long patternLength)
{
    long v = 0, p = 0;
    // Where the last "%" was met, and the value position it now stands for.
    long star = -1, starValue = 0;
    while (v < length) {
        if (p < patternLength && pattern[p] == '%') {
            // Starts by letting "%" stand for nothing and widens it only on a mismatch. For
            // "abcbd" against "a%bd", the "b" at 1 matches but "c" is not "d", so the scan resumes
            // at 2, then at 3, where "bd" fits. Retrying the latest "%" is enough, because the
            // earlier part already matched as early as it could.
            star = p++;
            starValue = v;
        } else if (p < patternLength && (pattern[p] == '_' || pattern[p] == value[v])) {
            ++p;
            ++v;
        } else if (star >= 0) {
            // Let the last "%" take one more byte and try again after it.
            p = star + 1;
            v = ++starValue;
        } else {
            return false;
        }
    }
    while (p < patternLength && pattern[p] == '%') ++p;
    // With the value used up, only "%" may remain: "ab" matches "ab%" but not "ab_".
    return p == patternLength;
}

void ConditionOperand::Set(const string& value)
{
    text = value;
    integer = uatoll(value.CString());
    wholeNumber = IsWholeNumber(value);
    // Clearing all the bits is what discards the forms cached for the previous text; assigning
    // `text` directly would leave them stale.
    read = 0;
    upper = string();
}

bool ConditionOperand::Number(double* value) const
{
    if (!(read & kNumberRead)) {
        isNumber = ReadSQLNumber(text, &number);
        read |= kNumberRead;
    }
    *value = number;
    // Check the result before using `*value`: when the text is no number, it receives whatever
    // `number` held before.
    return isNumber;
}

const long* ConditionOperand::Date() const
{
    if (!(read & kDateRead)) {
        isDate = ParseSQLDate(text, &date[0], &date[1], &date[2], true);
        read |= kDateRead;
    }
    // A failed parse can leave some fields filled, so `isDate` decides, not the array. The pointer
    // addresses the operand's own storage, which the first Date call after another Set may
    // overwrite.
    return isDate ? date : nullptr;
}

const long* ConditionOperand::Time() const
{
    if (!(read & kTimeRead)) {
        isTime = ParseSQLTime(text, &time[0], &time[1], &time[2], true);
        read |= kTimeRead;
    }
    return isTime ? time : nullptr;
}

int ConditionOperand::Boolean() const
{
    if (!(read & kBooleanRead)) {
        boolean = (int8_t)ReadSQLBoolean(text);
        read |= kBooleanRead;
    }
    return boolean;
}

const string& ConditionOperand::Upper() const
{
    if (!(read & kUpperRead)) {
        // The `::` is needed because this member hides the file's own Upper function.
        upper = ::Upper(text);
        read |= kUpperRead;
    }
    return upper;
}

bool StoredInteger(int type, const void* data, long length, long* value)
{
    // Every type other than 2 is read as a 32-bit integer, so callers must pass only 2 or 3. The
    // bytes are copied with memcpy because `data` need not be aligned.
    if (!data || length < (type == 2 ? 2 : 4)) return false;
    if (type == 2) {
        int16_t n;
        memcpy(&n, data, 2);
        *value = n;
    } else {
        int32_t n;
        memcpy(&n, data, 4);
        *value = n;
    }
    return true;
}

bool StoredNumber(int type, const void* data, long length, double* value)
{
    if (!data || length < (type == 6 ? 4 : 8)) return false;
    if (type == 6) {
        float f;
        memcpy(&f, data, 4);
        *value = f;
    } else {
        memcpy(value, data, 8);
    }
    return true;
}

bool StoredDateFields(const void* data, long length, long* fields)
{
    if (!data || length < 6) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Each field is two big-endian bytes: 07 E8 gives 2024. The cast to int16_t restores the sign
    // before widening.
    for (int i = 0; i < 3; ++i) fields[i] = (int16_t)nloadshort(bytes + 2 * i);
    return true;
}

bool ValuePassesComparison(int type, const void* data, long length, int op, int function, const string& text)
{
    // Builds and parses a new operand on each call; a caller testing many rows against one text
    // should keep a ConditionOperand and use the other overload.
    return ValuePassesComparison(type, data, length, op, function, ConditionOperand(text));
}

bool ValuePassesComparison(int type, const void* data, long length, int op, int function,
                           const ConditionOperand& operand)
{
    if (op < kOperatorEqual || op > kOperatorNotLike || (!data && length > 0)) return false;
    const bool like = op == kOperatorLike || op == kOperatorNotLike;
    long integer;
    double number, other;
    long stored[3];
    // A text the value's type cannot read sorts after every such value.
    const int beforeText = -1;
    switch (type) {
    case 2:
    case 3:
        if (like || !StoredInteger(type, data, length, &integer)) return false;
        if (operand.wholeNumber) return Passes(op, Sign((int64_t)integer, operand.integer));
        // Reached for a text that is not a whole number: 3 against "2.5" gives 1, so `>` passes.
        // Against "abc" the result is -1, so `<`, `<=` and `<>` pass and the others fail.
        return Passes(op, operand.Number(&other) ? Sign((double)integer, other) : beforeText);
    case 6:
    case 7:
        if (like || !StoredNumber(type, data, length, &number)) return false;
        return Passes(op, operand.Number(&other) ? Sign(number, other) : beforeText);
    case 8:
    case 9: {
        if (like || !StoredDateFields(data, length, stored)) return false;
        // Dates and times share one stored layout, so only the operand's reading differs.
        const long* fields = type == 8 ? operand.Date() : operand.Time();
        return Passes(op, fields ? CompareDateFields(stored, fields) : beforeText);
    }
    case 12: {
        if (like || !data || length < 1) return false;
        const int truth = operand.Boolean();
        // Reduced to 0 or 1 first, so that a stored 255 equals the operand's 1.
        const int held = *static_cast<const uint8_t*>(data) != 0 ? 1 : 0;
        return Passes(op, truth >= 0 ? Sign(held, truth) : beforeText);
    }
    case 5:
    case 14:
    case 15:
    case 16:
        return TextPasses(static_cast<const uint8_t*>(data), length, op, function, operand);
    default:
        // Types without a branch pass no operator, not even `<>`.
        return false;
    }
}

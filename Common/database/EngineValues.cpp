// Conversions of engine values (see EngineValues.h).
#include "Common/database/EngineValues.h"

#include <string.h>

#include "Common/builtins/StringConversions.h"
#include "Common/builtins/Variant.h"
#include "Common/database/EngineDefinitions.h"
#include "Common/database/SQLDateHelpers.h"
#include "Common/kernel/FieldAccessors.h"
#include "Universal/DateImp/DateFieldsText.h"
#include "Universal/NumberFormatting.h"
#include "Universal/ValueStrings.h"

namespace {

// The column type codes reduced to the few shapes the conversions below switch on. kEmpty stands
// both for an unknown code and for data too short to read, so every conversion has a single
// no-value case.
enum ValueKind { kEmpty, kWhole, kFloat, kReal, kBytes, kDateFields, kTruth, kStringObject };

// What a code's value is and how many bytes of data it needs.
ValueKind KindOf(const EngineValue& value, int32_t& needed)
{
    needed = 0;
    switch (value.type) {
    case kColumnSmallInt: needed = 2; return kWhole;
    case kColumnInteger: needed = 4; return kWhole;
    case kColumnTextAlt:
    case kColumnText:
    case kColumnBinary:
    case kColumnLongVarChar:
    case kColumnLongVarBinary: return kBytes;
    case kColumnFloat: needed = 4; return kFloat;
    case kColumnDouble: needed = 8; return kReal;
    case kColumnDate:
    case kColumnTime: needed = 6; return kDateFields;
    case kColumnTimestamp: needed = 12; return kDateFields;
    case kColumnBoolean: needed = 1; return kTruth;
    case kColumnStringObject: needed = (int32_t)sizeof(stringStorage*); return kStringObject;
    default: return kEmpty;
    }
}

// The kind, or kEmpty when the data cannot hold it.
ValueKind UsableKind(const EngineValue& value)
{
    int32_t needed;
    const ValueKind kind = KindOf(value, needed);
    // Byte kinds skip the length check because any length is valid for them. Null or zero-length
    // bytes therefore stay kBytes and become an empty text, where a null integer becomes kEmpty.
    if (kind == kEmpty || kind == kBytes) return kind;
    // This check is what lets the readers below copy fixed sizes without testing again. A
    // kColumnInteger with 3 bytes is kEmpty; one with 8 bytes passes and only its first 4 are
    // read.
    if (!value.data || value.length < needed) return kEmpty;
    return kind;
}

// Call only after UsableKind has answered kWhole, as the length is not tested here. The bytes are
// in the machine's own order and are copied out because the data need not be aligned. A small
// integer keeps its sign: FF FF gives -1.
int32_t WholeOf(const EngineValue& value)
{
    if (value.type == kColumnSmallInt) {
        int16_t v;
        memcpy(&v, value.data, 2);
        return v;
    }
    int32_t v;
    memcpy(&v, value.data, 4);
    return v;
}

double RealOf(const EngineValue& value)
{
    if (value.type == kColumnFloat) {
        float v;
        memcpy(&v, value.data, 4);
        return v;
    }
    double v;
    memcpy(&v, value.data, 8);
    return v;
}

int32_t BigEndian16(const uint8_t* p)
{
    // High byte first, unlike the whole and real values: 07 E8 gives 2024. The cast through
    // int16_t keeps the sign, so FF FF gives -1 rather than 65535.
    return (int16_t)(uint16_t)(p[0] << 8 | p[1]);
}

// The defaults matter for a value that is only a time: its Date falls on day 1 of month 1 of year
// 1, with the time filled in. NoDay needs hasDate, so it stays false for such a value.
struct DateFields {
    int32_t year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool hasDate = false, hasTime = false;
    // A date left unset (0000-00-00, alone or in a timestamp) is no day: a
    // Date made of it would be a day never stored (0001-11-30).
    bool NoDay() const { return hasDate && year == 0 && month == 0 && day == 0; }
};

DateFields FieldsOf(const EngineValue& value)
{
    DateFields f;
    const uint8_t* p = value.data;
    // A timestamp passes both tests: its date is read from bytes 0 to 5, then p moves on 6 and the
    // time comes from bytes 6 to 11. A lone date or time starts at byte 0.
    if (value.type != kColumnTime) {
        f.year = BigEndian16(p);
        f.month = BigEndian16(p + 2);
        f.day = BigEndian16(p + 4);
        f.hasDate = true;
        p += 6;
    }
    if (value.type != kColumnDate) {
        f.hour = BigEndian16(p);
        f.minute = BigEndian16(p + 2);
        f.second = BigEndian16(p + 4);
        f.hasTime = true;
    }
    return f;
}

// As the plug-in's engine writes its own dates and times, which dbshell
// shows: a date left unset reads 0000-00-00 both ways.
string FieldsText(const DateFields& f)
{
    string date, time;
    if (f.hasDate) date = DateFieldsText(f.year, f.month, f.day);
    if (f.hasTime) time = TimeFieldsText(f.hour, f.minute, f.second);
    if (f.hasDate && f.hasTime) return date + string(" ") + time;
    return f.hasDate ? date : time;
}

string BytesText(const EngineValue& value)
{
    string text;
    if (value.data && value.length > 0) text.ConstructFromBuffer(value.data, value.length);
    return text;
}

string StringObjectText(const EngineValue& value)
{
    stringStorage* storage;
    // The data holds a stringStorage pointer, not characters, so the pointer itself is copied out.
    // UsableKind must have confirmed the length first.
    memcpy(&storage, value.data, sizeof storage);
    return string(storage);
}

// Double text: at most two decimals and no ".0" for whole numbers.
string RealText(double number)
{
    // The format always writes one decimal and a second only when needed, so 2.5 stays "2.5",
    // 3.14159 becomes "3.14" and 3 arrives as "3.0", whose ending the next step cuts to give "3".
    string text = FormatNumber(number, string("-#.0#"));
    if (text.Length() >= 2 && right(text, 2) == string(".0")) text = left(text, text.Length() - 2);
    return text;
}

bool StartsWithT(const string& text)
{
    // Only the first character counts: "true", "T" and "tomato" pass, while "1" and "yes" do not.
    return text.Length() > 0 && (text.CString()[0] == 't' || text.CString()[0] == 'T');
}

}  // namespace

string EngineValueText(const EngineValue& value)
{
    switch (UsableKind(value)) {
    case kWhole: return ultoa(WholeOf(value));
    case kFloat: return doubleStr(RealOf(value), -1, 7);
    case kReal: return RealText(RealOf(value));
    case kBytes: return BytesText(value);
    case kDateFields: return FieldsText(FieldsOf(value));
    case kTruth: return string(value.data[0] ? "true" : "false");
    case kStringObject: return StringObjectText(value);
    case kEmpty: break;
    }
    return string();
}

double EngineValueDouble(const EngineValue& value)
{
    switch (UsableKind(value)) {
    case kWhole: return WholeOf(value);
    case kFloat:
    case kReal: return RealOf(value);
    // Text is parsed as a number by StringVal, after its bytes are copied into a string of known
    // length, since the engine's data need not end in a zero.
    case kBytes: return StringVal(BytesText(value).GetStringStorage());
    case kTruth: return value.data[0] ? 1 : 0;
    case kStringObject: return StringVal(StringObjectText(value).GetStringStorage());
    case kDateFields:
    case kEmpty: break;
    }
    return 0;
}

bool EngineValueBoolean(const EngineValue& value)
{
    switch (UsableKind(value)) {
    case kWhole: return WholeOf(value) != 0;
    case kFloat:
    case kReal: return RealOf(value) != 0;
    // Text is judged by its first letter alone, so a stored "1" is false here, whereas the whole
    // number 1 is true. PendingTextBoolean also accepts numbers.
    case kBytes: return StartsWithT(BytesText(value));
    case kTruth: return value.data[0] != 0;
    case kStringObject: return StartsWithT(StringObjectText(value));
    case kDateFields:
    case kEmpty: break;
    }
    return false;
}

RuntimeObject* EngineValueDate(const EngineValue& value)
{
    if (UsableKind(value) != kDateFields) return nullptr;
    const DateFields f = FieldsOf(value);
    // Only a date whose three parts are all zero stops here. One such as 2024-00-00 goes on to
    // ConstructDate as it is.
    if (f.NoDay()) return nullptr;
    return ConstructDate(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

RuntimeObject* EngineValueVariant(const EngineValue& value)
{
    switch (UsableKind(value)) {
    case kWhole: return intToVariant(WholeOf(value));
    case kFloat:
    case kReal: return doubleToVariant(RealOf(value));
    // Null or empty bytes still give a Variant holding an empty text; the null answer at the end
    // is kept for kEmpty.
    case kBytes: return stringToVariant(BytesText(value).GetStringStorage());
    case kTruth: return booleanToVariant(value.data[0] != 0);
    case kStringObject: return stringToVariant(StringObjectText(value).GetStringStorage());
    case kDateFields: {
        // A date that is no day is its text, as a date too far for the
        // fields arrives.
        RuntimeObject* date = EngineValueDate(value);
        // The text keeps the time of a timestamp whose date is unset, which a null answer would
        // lose.
        if (!date) return stringToVariant(FieldsText(FieldsOf(value)).GetStringStorage());
        RuntimeObject* variant = DateToVariant(date);
        // The Date was made for this call alone, so its reference is given up once the Variant has
        // been built from it.
        RuntimeUnlockObject(date);
        return variant;
    }
    case kEmpty: break;
    }
    return nullptr;
}

string EngineValueBytes(const EngineValue& value)
{
    // Any other code hands over its data as stored: an integer gives its 4 raw bytes here, not the
    // digits EngineValueText writes. A string object must be followed to its text, or the result
    // would be the bytes of a pointer.
    if (value.type == kColumnStringObject) {
        if (UsableKind(value) != kStringObject) return string();
        const string text = StringObjectText(value);
        string bytes;
        bytes.ConstructFromBuffer(text.CString(), text.Length());
        return bytes;
    }
    return BytesText(value);
}

bool EngineValuePictureBytes(const EngineValue& value, string& bytes)
{
    // The answer tells whether the column type can hold a picture, not whether there are bytes: an
    // empty binary column gives true with an empty string. On false, bytes is left untouched.
    switch (value.type) {
    case kColumnText:
    case kColumnBinary:
    case kColumnLongVarChar:
    case kColumnLongVarBinary: bytes = BytesText(value); return true;
    default: return false;
    }
}

void StringObjectAsText(const void*& data, uint8_t& type, int32_t& length, string& held)
{
    if (type != kColumnStringObject || !data || length < 4) return;
    stringStorage* storage;
    memcpy(&storage, data, sizeof storage);
    // held takes the text before data is pointed at its characters, so the caller must keep held
    // alive and unchanged for as long as it uses data. Values of other types leave all four
    // arguments as they were.
    held = string(storage);
    type = kColumnText;
    data = held.CString();
    length = (int32_t)held.Length();
}

bool PendingTextBoolean(const string& text)
{
    // Either test is enough: "1" and "-3" pass as numbers, "true" passes by its first letter, and
    // "0", "no" and an empty text are false.
    return FPToInt(StringVal(text.GetStringStorage())) != 0 || StartsWithT(text);
}

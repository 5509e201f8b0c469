// The engine's typed value: every value it stores, computes, compares or
// hands to the runtime. A payload, a type byte and a NULL flag. NULL is an
// ordinary value here: it has a type (possibly none), converts and compares
// like any other value, and carries no three-valued logic.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// The type byte. Its codes are the runtime's column type codes, and the same
// byte is written into record files and the schema table: never renumber.
typedef unsigned char TovikDataType;
const TovikDataType kTypeNone = 0;        // the type of an untyped NULL
const TovikDataType kTypeInteger = 3;     // 32-bit signed integer
const TovikDataType kTypeString = 5;      // text with its encoding tag
const TovikDataType kTypeDouble = 7;      // 64-bit IEEE 754 double
const TovikDataType kTypeDate = 8;        // text yyyy-mm-dd
const TovikDataType kTypeTime = 9;        // text hh:mm:ss
const TovikDataType kTypeTimestamp = 10;  // text yyyy-mm-dd hh:mm:ss
const TovikDataType kTypeBoolean = 12;    // 32-bit integer, 0 or 1
const TovikDataType kTypeBinary = 14;     // bytes, held as a text

// String, Date, Time, Timestamp and Binary hold a counted text record.
// Inline: every value made, copied or dropped asks.
inline bool IsTextLikeType(TovikDataType type)
{
    return type == kTypeString || type == kTypeDate || type == kTypeTime || type == kTypeTimestamp ||
           type == kTypeBinary;
}

class TovikValue {
public:
    // NULL of type kTypeNone, data zero.
    TovikValue() : mType(kTypeNone), mNull(1) { ZeroData(); }
    TovikValue(const TovikValue& other);
    ~TovikValue() { ReleaseText(); }
    // Safe for self-assignment: the new reference is taken before the old one
    // is dropped.
    TovikValue& operator=(const TovikValue& other);

    TovikDataType GetType() const { return mType; }
    bool IsNull() const { return mNull != 0; }

    // Each drops the old text reference, stores the payload and type and
    // clears the NULL flag. SetText takes a text-like type; any other type
    // stores the text as a String (a text needs a type that owns it).
    void SetInteger(long value);
    void SetBoolean(bool value);
    void SetDouble(double value);
    void SetText(const string& text, TovikDataType type);
    // Data zero, NULL flag set, the type kept as given.
    void SetNull(TovikDataType type);
    // Drops the text reference and zeroes the data; type and NULL flag stay.
    void Clear();

    // Conversions; none of them fails (unreadable text gives 0 or 0.0).
    long GetInteger() const;
    double GetDouble() const;
    // The display and SQL-literal text ("NULL", "TRUE", "DATE 1984-05-06").
    string GetString() const;
    // The text written to record files: text-like values without prefix.
    string GetSaveString() const;
    // Whether the values are alike as DISTINCT and GROUP BY take them: a
    // NULL equals a NULL only; an Integer or Boolean equals what reads as
    // its number; a text the other's text when they differ in letter case
    // only (TovikCaseFolding.h).
    bool Equals(const TovikValue& other) const;
    // Converts in place; a value already of that type is left as it is.
    void CoerceToType(TovikDataType target);
    // Whether CoerceToType(target) keeps the value's number: false only for
    // an Integer target and a Double whose whole part lies beyond 32 bits
    // (or that is no number), or a String whose integer does. Where a value
    // is stored, such a value is refused rather than altered.
    bool FitsType(TovikDataType target) const;

    // The payload text of a text-like value (empty for other types).
    string Text() const;

private:
    void ZeroData() { mData.number = 0.0; }
    void ReleaseText()
    {
        if (IsTextLikeType(mType) && mData.text)
            DropText();
    }
    void DropText();
    // Stores a converted payload after dropping the old reference.
    void StoreText(const string& text, TovikDataType type);
    static void CheckLayout();

    union Data {
        int32_t integer;      // Integer; Boolean as 0 or 1
        stringStorage* text;  // text-like types; nil is the empty text
        double number;        // Double
    } mData;
    TovikDataType mType;
    uint8_t mNull;  // non-zero for NULL
};

// A value tagged with the ID of the column it belongs to: a row travels
// between the engine's layers as a SimpleVector of pointers to these.
class TovikValueWithID : public TovikValue {
public:
    TovikValueWithID() : mColumnID(0) {}
    TovikValueWithID(const TovikValue& value, unsigned long columnID)
        : TovikValue(value), mColumnID((uint32_t)columnID)
    {
    }
    unsigned long ColumnID() const { return mColumnID; }
    void SetColumnID(unsigned long columnID) { mColumnID = (uint32_t)columnID; }

private:
    uint32_t mColumnID;
};

// ---- The lenient date and time reader behind coercion ----

// Reads whatever date and time it finds in `text` and stores the canonical
// texts through the pointers given; it never fails and never reads outside
// the text. The date is yyyy-mm-dd (zeros when the text has no '-' or '/'),
// the time hh:mm:ss (zeros when it has no ':'); both tagged ASCII.
void ParseDateTimeText(const string& text, string* date, string* time);

// Whether a whole number lies within the 32-bit Integer range.
inline bool FitsInteger(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// The position of the first `byte` in the text, or -1.
long FindCharInText(const string& text, unsigned char byte);

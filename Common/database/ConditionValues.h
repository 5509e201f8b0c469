// How the older built-in engine decides a condition for one value, shared
// by its row filter and by the runtime's UPDATE and DELETE, which decide
// themselves the conditions an engine cannot be handed: a value (in the form
// a cursor's valueOp hands it out) is the left side, the condition's text the
// right side. Also the engine's readers of SQL date and time texts.
#pragma once

#include <stdint.h>

#include <string>

#include "Universal/QZString.h"

// Year, month and day of "Y-M-D" (the part before the first blank, spaces
// and tabs trimmed); false unless it has exactly three fields. Each field
// is the number uatol reads at its start ("1x" is 1, "x" 0); with `exact`,
// false also unless every field is digits alone whose number fits the 16
// bits a stored field has. No calendar range is checked.
bool ParseSQLDate(const string& text, long* year, long* month, long* day, bool exact = false);
// Hour, minute and second of "H:M[:S]": the part after the first blank of
// the trimmed text, or the whole trimmed text when there is none; false
// unless it has two or three fields. Fields and `exact` as for dates.
bool ParseSQLTime(const string& text, long* hour, long* minute, long* second, bool exact = false);
// -1, 0 or 1 over three fields in order.
int CompareDateFields(const long a[3], const long b[3]);

// A number as statements and the runtime write one: blanks (spaces and
// tabs) around it, an optional sign, digits with at most one point, and an
// optional exponent ("e" or "E", an optional sign, digits). Nothing else:
// no grouping commas, no hexadecimal, no text after the number.
struct DecimalText {
    bool negative = false;
    std::string digits;  // the digits, without the point
    long pointAt = 0;    // how many of them stand before the point, the exponent applied
};
bool ReadDecimalText(const string& text, DecimalText& number);
// Whether the text, blanks around it aside, is an infinity or NaN as the
// runtime prints one ("inf", "-inf", "nan"; "infinity" too, in any case).
bool IsNonFiniteText(const string& text);
// The text as a number of a float or double column would store it (a
// decimal number or an infinity or NaN as above); false when it is none.
bool ReadSQLNumber(const string& text, double* value);
// The text as a boolean column stores it: 1 for true or 1, 0 for false or
// 0 (in any case, blanks around allowed), -1 for any other text.
int ReadSQLBoolean(const string& text);
// "%" any run of bytes, "_" exactly one byte, every other byte itself;
// case-sensitive, no escape. Iterative: time bounded by value length times
// pattern length, no stack.
bool MatchLikePattern(const uint8_t* value, long length, const uint8_t* pattern, long patternLength);
// The right side of a comparison, read once in every form a value may be
// compared with: as its column would store it (ReadSQLNumber,
// ParseSQLDate and ParseSQLTime exactly, ReadSQLBoolean), so that a text
// that is no number equals no number, and no date any date.
// The number, date, time, boolean and upper-case forms are read at their
// first use: most operands (a join's outer values among them) only ever
// meet integers, or texts.
struct ConditionOperand {
    string text;
    // The text read as an integer, as uatol reads it but in 64 bits: a
    // number beyond 32 bits compares as itself, never as the number its
    // low bits make.
    int64_t integer = 0;
    // Whether the text is exactly that integer (blanks, a sign and digits
    // that fit 64 bits). Otherwise an integer column compares with the text
    // read as a number: 2.5 equals no integer, and 2.5 < 3.
    bool wholeNumber = false;
    ConditionOperand() = default;
    explicit ConditionOperand(const string& text) { Set(text); }
    void Set(const string& text);
    bool Number(double* value) const;  // the text read as a number; false for none
    const long* Date() const;          // as a date; null when it is none
    const long* Time() const;          // as a time; null when it is none
    int Boolean() const;               // ReadSQLBoolean
    const string& Upper() const;       // in upper case, for LIKE without regard to case

private:
    enum : uint8_t { kDateRead = 1, kTimeRead = 2, kUpperRead = 4, kNumberRead = 8, kBooleanRead = 16 };
    mutable uint8_t read = 0;
    mutable bool isNumber = false, isDate = false, isTime = false;
    mutable int8_t boolean = -1;
    mutable double number = 0;
    mutable long date[3] = {0, 0, 0};
    mutable long time[3] = {0, 0, 0};
    mutable string upper;
};

// How comparisons rank the types of two values compared with each other:
// the value of the higher rank decides how both are read (numbers, then
// dates, times, booleans, and texts and binary values last), so that
// `a < b` and `b > a` give the same answer whatever the columns' types.
int ComparisonRank(int type);

// Whether the value passes the comparison `op` (0-7) with `function` (0-3)
// against the text: numbers compare numerically with the text read as a
// number, dates and times field by field with the text read as a date or
// time, booleans (false before true) with the text read as a boolean; a
// text that none of these reads as its value's type sorts after every
// value of that type (so it equals none, and `<>` passes). Texts and the
// bytes of binary and long values compare byte by byte (LIKE too) after
// the function's case change. A missing value and a value of any other
// type pass nothing; nor does LIKE on a number, a date or a boolean.
// A stored value of the integer types (2, 3), of the floating types (6, 7),
// or the three fields of a date or time, as comparisons read them; false
// when the bytes are too few.
bool StoredInteger(int type, const void* data, long length, long* value);
bool StoredNumber(int type, const void* data, long length, double* value);
bool StoredDateFields(const void* data, long length, long* fields);
bool ValuePassesComparison(int type, const void* data, long length, int op, int function,
                           const ConditionOperand& operand);
bool ValuePassesComparison(int type, const void* data, long length, int op, int function, const string& text);

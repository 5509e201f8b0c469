/*
 * Checks how TovikValue stores, converts, compares and releases its contents. Small helpers build
 * the values and turn strings into std::string for comparing; tables of cases then run through the
 * getters, CoerceToType, Equals and the lenient reading of dates and times. The tests of ownership
 * read the reference count straight from a string's record, so a reference leaked or dropped twice
 * shows up as a wrong number.
 */
#include "dbengine/storage/TovikValue.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "Universal/DateImp/DateFieldsText.h"
#include "Universal/TextEncodings.h"
#include "dbengine/ValueMaking.h"

TEST(TovikValue, DefaultIsAnUntypedNullAndTypedNullsKeepTheirType)
{
    TovikValue v;
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(kTypeNone, v.GetType());
    // Type and null flag are separate: a null can have a type, and both are checked.
    TovikValue n = Null(kTypeInteger);
    EXPECT_TRUE(n.IsNull());
    EXPECT_EQ(kTypeInteger, n.GetType());
    // A setter clears the flag; Clear keeps type and flag.
    n.SetInteger(5);
    EXPECT_FALSE(n.IsNull());
    TovikValue t = Text("abc");
    t.Clear();
    EXPECT_EQ(kTypeString, t.GetType());
    EXPECT_FALSE(t.IsNull());
    EXPECT_EQ("", Str(t.GetString()));
}

TEST(TovikValue, Getters)
{
    struct Case {
        TovikValue value;
        long integer;
        double number;
        const char* text;
        // Differs from the text only for dates, times and timestamps, where GetString puts the
        // type's word in front and GetSaveString leaves it out.
        const char* saved;
    };
    // Numbers are read from the front of a text, past leading blanks and up to the first character
    // that does not fit: "  -12abc" gives -12. The integer reading stops at a point, so "2.5e1" is
    // 2 as an integer but 25.0 as a double. Doubles are cut towards zero, -2.75 to -2, and dates,
    // times and binaries read as 0.
    const Case cases[] = {
        {Int(42), 42, 42.0, "42", "42"},
        {Int(-7), -7, -7.0, "-7", "-7"},
        {Text("42"), 42, 42.0, "42", "42"},
        {Text("  -12abc"), -12, -12.0, "  -12abc", "  -12abc"},
        {Text(""), 0, 0.0, "", ""},
        {Text("2.5e1"), 2, 25.0, "2.5e1", "2.5e1"},
        {Bool(true), 1, 1.0, "TRUE", "TRUE"},
        {Bool(false), 0, 0.0, "FALSE", "FALSE"},
        {Dbl(2.75), 2, 2.75, "2.75", "2.75"},
        {Dbl(-2.75), -2, -2.75, "-2.75", "-2.75"},
        {Dbl(1.0 / 3.0), 0, 1.0 / 3.0, "0.3333333", "0.3333333"},
        {Dbl(1.5e7), 15000000, 1.5e7, "1.500000e+7", "1.500000e+7"},
        // Numbers beyond 32 bits saturate; NaN reads as 0.
        {Dbl(1e12), 2147483647, 1e12, "1.000000e+12", "1.000000e+12"},
        {Dbl(-1e12), -2147483647L - 1, -1e12, "-1.000000e+12", "-1.000000e+12"},
        {TypedText("1984-05-06", kTypeDate), 0, 0.0, "DATE 1984-05-06", "1984-05-06"},
        {TypedText("12:34:56", kTypeTime), 0, 0.0, "TIME 12:34:56", "12:34:56"},
        {TypedText("1984-12-23 12:34:56", kTypeTimestamp), 0, 0.0,
         "TIMESTAMP 1984-12-23 12:34:56", "1984-12-23 12:34:56"},
        {TypedText("42", kTypeBinary), 0, 0.0, "42", "42"},
        {Null(), 0, 0.0, "NULL", "NULL"},
        {Null(kTypeInteger), 0, 0.0, "NULL", "NULL"},
        {Null(kTypeDate), 0, 0.0, "NULL", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.integer, c.value.GetInteger());
        // Allows for rounding in the last places, which a third needs.
        EXPECT_DOUBLE_EQ(c.number, c.value.GetDouble());
        EXPECT_EQ(c.text, Str(c.value.GetString()));
        EXPECT_EQ(c.saved, Str(c.value.GetSaveString()));
    }
    // Kept out of the table because NaN equals nothing, itself included, so the comparison of the
    // number column would fail.
    EXPECT_EQ(0, Dbl(NAN).GetInteger());
    EXPECT_EQ(kEncodingASCII, Int(42).GetString().GetEncoding());
}

TEST(TovikValue, Coercion)
{
    struct Case {
        TovikValue value;
        TovikDataType target;
        const char* text;  // GetString() afterwards
        // Expected from IsNull() afterwards. The text alone cannot tell: an untyped null coerced
        // to a string becomes the ordinary text "NULL", while an integer null coerced to integer
        // is still a null.
        bool null;
    };
    // Dates and times are rewritten with padded fields and missing parts set to zero: "1984-5-6
    // 8:4" becomes 1984-05-06 08:04:00. A value that already has the target type is left alone, so
    // the timestamp in the last row gains no time. For booleans, the texts false, F and 0 are
    // false whatever their case, and other texts are true, even "no" and the empty one.
    const Case cases[] = {
        {Text("1984-5-06"), kTypeDate, "DATE 1984-05-06", false},
        {Text("1984/05/06 12:34:56"), kTypeDate, "DATE 1984-05-06", false},
        {Text("1984/05/06 12:34:6"), kTypeTime, "TIME 12:34:06", false},
        {Text("1984-5-6 8:4"), kTypeTimestamp, "TIMESTAMP 1984-05-06 08:04:00", false},
        {Text("1984-12-23 12:34:56"), kTypeTimestamp, "TIMESTAMP 1984-12-23 12:34:56", false},
        {Text("12345-01-02"), kTypeDate, "DATE 12345-01-02", false},
        {Text("84-1-2"), kTypeDate, "DATE 0084-01-02", false},
        {TypedText("12:34:56", kTypeTime), kTypeTimestamp, "TIMESTAMP 0000-00-00 12:34:56", false},
        {TypedText("1984-12-23 12:34:56", kTypeTimestamp), kTypeDate, "DATE 1984-12-23", false},
        {TypedText("1984-12-23", kTypeDate), kTypeTime, "TIME 00:00:00", false},
        {Text("no date at all"), kTypeDate, "DATE 0000-00-00", false},
        {Null(), kTypeString, "NULL", false},
        {Null(kTypeInteger), kTypeInteger, "NULL", true},
        {Null(kTypeString), kTypeInteger, "0", false},
        {Null(kTypeDouble), kTypeDouble, "NULL", true},
        {Null(kTypeString), kTypeDouble, "0", false},
        {Bool(true), kTypeString, "TRUE", false},
        {TypedText("1984-05-06", kTypeDate), kTypeString, "DATE 1984-05-06", false},
        {TypedText("1984-05-06", kTypeDate), kTypeBinary, "DATE 1984-05-06", false},
        {Text("42"), kTypeInteger, "42", false},
        {Dbl(-3.9), kTypeInteger, "-3", false},
        {Text("2.5"), kTypeDouble, "2.5", false},
        {Int(7), kTypeDouble, "7", false},
        {Int(0), kTypeBoolean, "FALSE", false},
        {Int(-2), kTypeBoolean, "TRUE", false},
        {Dbl(0.0), kTypeBoolean, "FALSE", false},
        {Dbl(NAN), kTypeBoolean, "TRUE", false},
        {Text("false"), kTypeBoolean, "FALSE", false},
        {Text("False"), kTypeBoolean, "FALSE", false},
        {Text("F"), kTypeBoolean, "FALSE", false},
        {Text("0"), kTypeBoolean, "FALSE", false},
        {Text("no"), kTypeBoolean, "TRUE", false},
        {Text(""), kTypeBoolean, "TRUE", false},
        {Text("falsehood"), kTypeBoolean, "TRUE", false},
        {Null(), kTypeBoolean, "TRUE", false},
        {Null(kTypeInteger), kTypeBoolean, "FALSE", false},
        {TypedText("1984-05-06", kTypeTimestamp), kTypeTimestamp, "TIMESTAMP 1984-05-06", false},
    };
    for (const Case& c : cases) {
        // The coercion changes a value in place, so it works on a copy of the constant row.
        TovikValue v = c.value;
        // Built before the coercion, so that a failure names the text the value started with.
        SCOPED_TRACE(Str(v.GetString()) + " to type " + std::to_string(c.target));
        v.CoerceToType(c.target);
        EXPECT_EQ(c.target, v.GetType());
        EXPECT_EQ(c.null, v.IsNull());
        EXPECT_EQ(c.text, Str(v.GetString()));
    }
}

TEST(TovikValue, CoercingToATypeThatHoldsNoTextLeavesATypedNull)
{
    // Only text-like types own a text: a value coerced to kTypeNone or to a
    // code no value has becomes a NULL of it instead of keeping a reference
    // nothing would release.
    string text("some text");
    // The local string keeps its own reference for the whole test, so the record can still be read
    // after the value has let go of it.
    stringStorage* record = text.GetStringStorage();
    TovikValue v;
    v.SetText(text, kTypeString);
    EXPECT_EQ(2, record->refCount);
    v.CoerceToType(kTypeNone);
    EXPECT_EQ(1, record->refCount);
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(kTypeNone, v.GetType());
    TovikValue odd = Int(3);
    odd.CoerceToType(99);
    EXPECT_TRUE(odd.IsNull());
    EXPECT_EQ(99, odd.GetType());
    // The old 3 must not show through the null.
    EXPECT_EQ(0, odd.GetInteger());
}

TEST(TovikValue, LenientDateAndTimeReadingStaysInsideTheText)
{
    // Texts cut off at every position: separators at the very start or end,
    // digits missing, non-digits where digits are expected.
    struct Case {
        const char* text;
        const char* date;
        const char* time;
    };
    // In a month a character counts as its code less that of '0', digit or not: 'x' is 120 - 48 =
    // 72. In "1984- 5-06" the blank is 32 - 48 = -16, so the month is -16 * 10 + 5 = -155. A year
    // too large for 32 bits stops at 2147483647. Missing fields are zero.
    const Case cases[] = {
        {"", "0000-00-00", "00:00:00"},
        {"-", "0000-00-00", "00:00:00"},
        {"/", "0000-00-00", "00:00:00"},
        {":", "0000-00-00", "00:00:00"},
        {"1984-", "1984-00-00", "00:00:00"},
        {"1984-1", "1984-01-00", "00:00:00"},
        {"1984-12", "1984-12-00", "00:00:00"},
        {"1984-12-", "1984-12-00", "00:00:00"},
        {"1984-1-", "1984-01-00", "00:00:00"},
        {"1984-12-3", "1984-12-03", "00:00:00"},
        {"1984-x", "1984-72-00", "00:00:00"},
        {"1984- 5-06", "1984--155-06", "00:00:00"},
        {"99999999999999-01-01", "2147483647-01-01", "00:00:00"},
        {"5:", "0000-00-00", "05:00:00"},
        {":5", "0000-00-00", "00:05:00"},
        {"12:3", "0000-00-00", "12:03:00"},
        {"12:34", "0000-00-00", "12:34:00"},
        {"12:34:", "0000-00-00", "12:34:00"},
        {"12:34:x", "0000-00-00", "12:34:00"},
        {"1:2:3", "0000-00-00", "01:02:03"},
        {"a1:00", "0000-00-00", "01:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Bytes copied into a record of exactly their length.
        string text = StringFromBytes(c.text, (long)strlen(c.text), kEncodingASCII);
        string date, time;
        // Both results are filled whatever the text holds: one without a date or a time gives
        // zeros for that part, not an empty string.
        ParseDateTimeText(text, &date, &time);
        EXPECT_EQ(c.date, Str(date));
        EXPECT_EQ(c.time, Str(time));
    }
}

TEST(TovikValue, PadNumberAndFindChar)
{
    // The second argument is a least width: shorter numbers get zeros in front, longer ones are
    // not cut.
    EXPECT_EQ("0005", Str(PadNumber(5, 4)));
    EXPECT_EQ("12345", Str(PadNumber(12345, 4)));
    EXPECT_EQ("00007", Str(PadNumber(7, 9)));  // at most four zeros
    // The sign counts towards the width, so nothing is added.
    EXPECT_EQ("-1", Str(PadNumber(-1, 2)));
    // Gives the zero-based position of the first match, or -1 if there is none.
    EXPECT_EQ(2, FindCharInText(string("ab-c-"), '-'));
    EXPECT_EQ(-1, FindCharInText(string("abc"), '-'));
    EXPECT_EQ(-1, FindCharInText(string(), '-'));
}

TEST(TovikValue, Equality)
{
    struct Case {
        TovikValue a;
        TovikValue b;
        bool equal;
    };
    // The left value's type decides how the two are compared: an integer 5 equals the double 5.9
    // because that reads as 5. Texts ignore case, and a date matches its text without the word
    // DATE. Two nulls are equal whatever their types, but a null never equals a value, not even a
    // 0 or the text "NULL" that it reads as.
    const Case cases[] = {
        {Int(5), Int(5), true},
        {Int(5), Text("5"), true},
        {Int(5), Dbl(5.9), true},  // the other side read as an integer
        {Int(5), Int(6), false},
        {Bool(true), Int(1), true},
        {Text("abc"), Text("ABC"), true},
        {Text("1984-05-06"), TypedText("1984-05-06", kTypeDate), true},
        {TypedText("1984-05-06", kTypeDate), TypedText("1984-05-06", kTypeDate), true},
        {TypedText("1984-05-06", kTypeDate), TypedText("1984-05-07", kTypeDate), false},
        {Text("42"), Int(42), true},
        {Text("TRUE"), Bool(true), true},
        {Dbl(0.0), Dbl(-0.0), true},
        {Dbl(2.5), Dbl(2.5), true},
        {Dbl(2.5), Text("2.5"), true},
        {Dbl(NAN), Dbl(NAN), false},
        {Null(), Null(kTypeInteger), true},
        {Null(kTypeString), Text("NULL"), false},
        {Text("NULL"), Null(), false},
        {Int(0), Null(kTypeInteger), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.a.GetString()) + " vs " + Str(c.b.GetString()));
        // Asked in this direction only, so the order of the two values in a row matters.
        EXPECT_EQ(c.equal, c.a.Equals(c.b));
    }
}

TEST(TovikValue, TextReferencesAreCountedExactly)
{
    string text("shared");
    // Stays valid throughout, since the string holds one reference itself; each count below is
    // that one plus one for every value sharing the text.
    stringStorage* record = text.GetStringStorage();
    ASSERT_EQ(1, record->refCount);
    {
        TovikValue a;
        a.SetText(text, kTypeString);
        EXPECT_EQ(2, record->refCount);
        TovikValue b(a);
        EXPECT_EQ(3, record->refCount);
        TovikValue c = Int(1);
        // The integer held no reference, so the assignment only adds one: the string, a, b and c
        // make 4.
        c = a;
        EXPECT_EQ(4, record->refCount);
        TovikValue& same = c;
        c = same;  // self-assignment
        EXPECT_EQ(4, record->refCount);
        c.SetInteger(3);  // overwriting drops the reference
        EXPECT_EQ(3, record->refCount);
        b.SetNull(kTypeString);
        EXPECT_EQ(2, record->refCount);
        // The argument is the very text being replaced, so taking the new reference and dropping
        // the old one must cancel out.
        a.SetText(a.Text(), kTypeDate);  // re-set from its own text
        EXPECT_EQ(2, record->refCount);
        a.Clear();
        EXPECT_EQ(1, record->refCount);
        // Binary values share the record in the same way as strings.
        a.SetText(text, kTypeBinary);
        b = a;
        c = a;
        EXPECT_EQ(4, record->refCount);
        c.CoerceToType(kTypeDate);  // a new text; the old one is dropped
        EXPECT_EQ(3, record->refCount);
    }
    // At the end of the block a and b drop their references, taking 3 down to 1; c already held a
    // text of its own.
    EXPECT_EQ(1, record->refCount);

    // Non-text values hold no reference: copying an Integer whose word
    // happens to look like a pointer releases nothing.
    TovikValue number = Int((long)(intptr_t)record);
    TovikValue copy = number;
    copy = Dbl(1.0);
    EXPECT_EQ(1, record->refCount);
}

TEST(TovikValue, RowValuesCarryTheirColumnID)
{
    TovikValueWithID v(Text("x"), 7);
    EXPECT_EQ(7u, v.ColumnID());
    EXPECT_EQ("x", Str(v.GetString()));
    // Changes the ID on its own; the value it came with is set separately.
    v.SetColumnID(9);
    EXPECT_EQ(9u, v.ColumnID());
}

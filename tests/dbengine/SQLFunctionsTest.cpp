/*
 * Checks the built-in SQL functions in two layers: the lookup between names, codes and result
 * types, and TovikFuncEval, which computes a value from a code, an optional database and up to
 * three optional arguments. Its return value tells whether the call could be evaluated at all,
 * while an SQL NULL is a successful call with a null result. Only the clock functions and
 * LAST_ROWID are tested against a database; the text functions run with a null one. Tests seed the
 * result with a marker value where a stale or overwritten result would otherwise go unnoticed.
 */
#include "dbengine/sql/TovikFunctions.h"

#include <gtest/gtest.h>

#include <string.h>
#include <initializer_list>
#include <string>

#include "Universal/TextEncodings.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/ValueMaking.h"

namespace {

// A table that only has a name and a last row ID.
class NamedTable : public TovikTable {
public:
    // The row ID is handed in because no rows exist here: the table reports zero rows and columns,
    // and LAST_ROWID has to be answered from mLastRowID alone.
    NamedTable(const char* name, unsigned long lastRowID)
    {
        SetName(string(name));
        mLastRowID = lastRowID;
    }
    // This and the overrides below give the answers of an empty table, which makes the class
    // concrete without any storage behind it.
    long QtyColumns() const override { return 0; }
    const TovikColumnInfo* Column(long) const override { return nullptr; }
    long QtyRows() const override { return 0; }
    void GetRowIDs(SimpleVector<unsigned long>&) const override {}
    bool GetValue(unsigned long, long, TovikValue&) const override { return false; }
    void DeleteRow(unsigned long) override {}
};

}  // namespace

TEST(SQLFunctions, NamesCodesAndResultTypes)
{
    // Indexed by function code, so the order is part of the test: inserting or moving a code
    // shifts every later entry here and in types, and the loop bound of 17 has to follow.
    const char* const names[] = {"BIT_LENGTH", "OCTET_LENGTH", "CHAR_LENGTH", "CURRENT_DATE",
                                 "CURRENT_TIME", "CURRENT_TIMESTAMP", "LOWER", "UPPER",
                                 "POSITION", "SUBSTRING", "TRIM", "LAST_ROWID", "AVG", "COUNT",
                                 "MAX", "MIN", "SUM"};
    // Runs parallel to names. These are the declared result types; a call may still give NULL, as
    // BIT_LENGTH of a double does in the scalar cases.
    const TovikDataType types[] = {kTypeInteger, kTypeInteger, kTypeInteger, kTypeString,
                                   kTypeString, kTypeString, kTypeString, kTypeString,
                                   kTypeInteger, kTypeString, kTypeString, kTypeInteger,
                                   kTypeInteger, kTypeInteger, kTypeInteger, kTypeInteger,
                                   kTypeInteger};
    for (TovikFuncCode code = 0; code < 17; ++code) {
        SCOPED_TRACE(names[code]);
        EXPECT_EQ(names[code], Str(TovikFuncName(code)));
        EXPECT_EQ(kEncodingASCII, TovikFuncName(code).GetEncoding());
        EXPECT_EQ(types[code], TovikFuncResultType(code));
        // Starts at -1, which is not a function code, so a lookup that returns true without
        // storing a code fails the next comparison, even for code 0.
        TovikFuncCode found = -1;
        EXPECT_TRUE(GetTovikFuncCode(string(names[code]), &found));
        EXPECT_EQ(code, found);
    }
    TovikFuncCode found = -1;
    // A second spelling for CHAR_LENGTH, matched without regard to case. The way back is not
    // symmetric: the code's name is CHAR_LENGTH, the only form the loop above sees.
    EXPECT_TRUE(GetTovikFuncCode(string("character_Length"), &found));
    EXPECT_EQ(kFuncCharLength, found);
    // The code pointer is optional; passing null asks only whether the name is known.
    EXPECT_TRUE(GetTovikFuncCode(string("sUbStRiNg"), nullptr));
    EXPECT_FALSE(GetTovikFuncCode(string("CONCAT"), &found));
    EXPECT_FALSE(GetTovikFuncCode(string(), &found));
    // 17 is one past the last code and -1 one before the first. Both are answered with an empty
    // name or kTypeNone, so these lookups accept out-of-range codes.
    EXPECT_TRUE(TovikFuncName(17).IsEmpty());
    EXPECT_EQ(kTypeNone, TovikFuncResultType(-1));
}

TEST(SQLFunctions, ScalarFunctions)
{
    // One call and its expected result. The label identifies the row in failure messages, since
    // many rows share a code.
    struct Case {
        const char* label;
        TovikFuncCode code;
        // The order follows TovikFuncEval and not the SQL text. POSITION takes the searched text
        // first and the sought text second; TRIM takes the text, then what to remove, then the
        // mode.
        TovikValue first, second, third;
        // Separate flags, because an argument can be absent while a later one is present, as in
        // TRIM with a mode but no trim text. An absent argument is also distinct from one that is
        // present and NULL.
        bool hasSecond, hasThird;
        TovikDataType type;  // kTypeNone: a NULL
        const char* value;
    };
    const TovikValue none;
    // SUBSTRING counts positions from 1 and clips the range to the text: from 0 for 2 covers
    // positions 0 and 1, and only 1 exists, so "Foo" gives "F". The extreme rows guard the sum of
    // start and count: 2 plus 2147483647 exceeds a signed 32-bit integer, yet must still give
    // "oo". The lowest start is written as a subtraction because 2147483648 does not fit a 32-bit
    // long. TRIM removes whole copies only, so "aaa" trimmed by "aa" leaves "a".
    const Case cases[] = {
        {"bits", kFuncBitLength, Text("Foo"), none, none, false, false, kTypeInteger, "24"},
        {"octets", kFuncByteLength, Text("Foo"), none, none, false, false, kTypeInteger, "3"},
        {"chars", kFuncCharLength, Text("Foo"), none, none, false, false, kTypeInteger, "3"},
        {"octets of int", kFuncByteLength, Int(123456), none, none, false, false, kTypeInteger,
         "4"},
        {"bits of int", kFuncBitLength, Int(1), none, none, false, false, kTypeInteger, "32"},
        {"bits of double", kFuncBitLength, Dbl(1.5), none, none, false, false, kTypeNone, "NULL"},
        {"octets of date", kFuncByteLength, none, none, none, false, false, kTypeNone, "NULL"},
        {"chars of int", kFuncCharLength, Int(-123), none, none, false, false, kTypeInteger,
         "4"},
        {"chars utf8", kFuncCharLength, Text("\xC3\xA9t\xC3\xA9", kEncodingUTF8), none, none,
         false, false, kTypeInteger, "3"},
        {"chars utf16", kFuncCharLength, Bytes("a\0b\0", 4, kEncodingUTF16), none, none, false,
         false, kTypeInteger, "4"},
        {"upper", kFuncUppercase, Text("Foo"), none, none, false, false, kTypeString, "FOO"},
        {"lower", kFuncLowercase, Text("Foo"), none, none, false, false, kTypeString, "foo"},
        {"upper keeps high bytes", kFuncUppercase, Text("\x8a" "b", kEncodingMacRoman), none,
         none, false, false, kTypeString, "\x8a" "B"},
        {"upper utf8", kFuncUppercase, Text("\xC3\xA9t\xC3\xA9", kEncodingUTF8), none, none,
         false, false, kTypeString, "\xC3\x89T\xC3\x89"},
        {"lower of null", kFuncLowercase, Null(), none, none, false, false, kTypeString, "null"},
        {"position", kFuncPosition, Text("Foo"), Text("oo"), none, true, false, kTypeInteger,
         "2"},
        {"position absent", kFuncPosition, Text("Foo"), Text("x"), none, true, false,
         kTypeInteger, "0"},
        {"position is exact", kFuncPosition, Text("Foo"), Text("OO"), none, true, false,
         kTypeInteger, "0"},
        {"position empty", kFuncPosition, Text("Foo"), Text(""), none, true, false, kTypeInteger,
         "1"},
        {"position longer", kFuncPosition, Text("Fo"), Text("Foo"), none, true, false,
         kTypeInteger, "0"},
        {"position utf8", kFuncPosition, Text("\xC3\xA9" "ab", kEncodingUTF8), Text("a"), none,
         true, false, kTypeInteger, "2"},
        {"substring from 1", kFuncSubstring, Text("Foo"), Int(1), none, true, false,
         kTypeString, "Foo"},
        {"substring 1 for 2", kFuncSubstring, Text("Foo"), Int(1), Int(2), true, true,
         kTypeString, "Fo"},
        {"substring from 2", kFuncSubstring, Text("Foo"), Int(2), none, true, false,
         kTypeString, "oo"},
        {"substring 2 for 1", kFuncSubstring, Text("Foo"), Int(2), Int(1), true, true,
         kTypeString, "o"},
        {"substring 0 for 2", kFuncSubstring, Text("Foo"), Int(0), Int(2), true, true,
         kTypeString, "F"},
        {"substring past end", kFuncSubstring, Text("Foo"), Int(4), none, true, false,
         kTypeString, ""},
        {"substring for -1", kFuncSubstring, Text("Foo"), Int(1), Int(-1), true, true,
         kTypeString, ""},
        {"substring for NULL", kFuncSubstring, Text("Foo"), Int(2), Null(kTypeInteger), true,
         true, kTypeString, "oo"},
        {"substring extreme start", kFuncSubstring, Text("Foo"), Int(-2147483647L - 1),
         Int(2147483647L), true, true, kTypeString, ""},
        {"substring extreme count", kFuncSubstring, Text("Foo"), Int(2), Int(2147483647L), true,
         true, kTypeString, "oo"},
        {"substring extreme end", kFuncSubstring, Text("Foo"), Int(2147483647L),
         Int(2147483647L), true, true, kTypeString, ""},
        {"substring utf8", kFuncSubstring, Text("\xC3\xA9" "ab", kEncodingUTF8), Int(2), Int(1),
         true, true, kTypeString, "a"},
        {"substring utf8 0", kFuncSubstring, Text("\xC3\xA9" "ab", kEncodingUTF8), Int(0),
         Int(2), true, true, kTypeString, "\xC3\xA9" "a"},
        {"substring utf16 extreme", kFuncSubstring, Bytes("a\0b\0c\0", 6, kEncodingUTF16),
         Int(-2147483647L - 1), Int(2147483647L), true, true, kTypeString, ""},
        {"trim", kFuncTrim, Text("  foo  "), none, none, false, false, kTypeString, "foo"},
        {"trim leading", kFuncTrim, Text("  foo  "), none, Text("LEADING"), false, true,
         kTypeString, "foo  "},
        {"trim trailing", kFuncTrim, Text("  foo  "), none, Text("trailing"), false, true,
         kTypeString, "  foo"},
        {"trim other mode", kFuncTrim, Text("  foo  "), none, Text("sideways"), false, true,
         kTypeString, "foo"},
        {"trim char trailing", kFuncTrim, Text("???foo???"), Text("?"), Text("TRAILING"), true,
         true, kTypeString, "???foo"},
        {"trim all blanks", kFuncTrim, Text("    "), none, Text("TRAILING"), false, true,
         kTypeString, ""},
        {"trim longer text", kFuncTrim, Text("abab-x-ab"), Text("ab"), none, true, false,
         kTypeString, "-x-"},
        {"trim whole repeats", kFuncTrim, Text("aaa"), Text("aa"), none, true, false,
         kTypeString, "a"},
        {"trim empty text", kFuncTrim, Text(""), Text("x"), none, true, false, kTypeString, ""},
        // An empty trim text removes nothing (and the loop ends).
        {"trim by nothing", kFuncTrim, Text("  foo  "), Text(""), none, true, false,
         kTypeString, "  foo  "},
        {"trim NULL char", kFuncTrim, Text(" x "), Null(kTypeString), none, true, false,
         kTypeString, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No row expects -99, so a call that returns true without writing its result is caught
        // instead of passing on a value left from an earlier row.
        TovikValue result = Int(-99);
        // A cleared flag becomes a null pointer, which is how TovikFuncEval is told that an
        // argument is absent.
        ASSERT_TRUE(TovikFuncEval(c.code, nullptr, &c.first, c.hasSecond ? &c.second : nullptr,
                                  c.hasThird ? &c.third : nullptr, &result));
        if (c.type == kTypeNone) {
            EXPECT_TRUE(result.IsNull());
            EXPECT_EQ(kTypeNone, result.GetType());
        } else {
            EXPECT_FALSE(result.IsNull());
            EXPECT_EQ(c.type, result.GetType());
            // Integers are compared through their decimal text too, which lets one string column
            // in the table serve both result types.
            EXPECT_EQ(c.value, Str(result.GetString()));
        }
    }
}

TEST(SQLFunctions, CaseMappingGivesUnknownEncodingAndPositionCountsCharacters)
{
    TovikValue result;
    TovikValue foo = Text("Foo");
    ASSERT_TRUE(TovikFuncEval(kFuncUppercase, nullptr, &foo, nullptr, nullptr, &result));
    EXPECT_EQ(kEncodingUnknown, result.GetString().GetEncoding());
    // A UTF-16 haystack counts two bytes per character; a UTF-16 substring
    // keeps whole units.
    TovikValue haystack = Bytes("a\0b\0c\0", 6, kEncodingUTF16);
    // The length is given in bytes because the text contains zero bytes. "c" starts at byte offset
    // 4 of the haystack, which is 4/2+1 = 3 as a character position.
    TovikValue needle = Bytes("c\0", 2, kEncodingUTF16);
    ASSERT_TRUE(TovikFuncEval(kFuncPosition, nullptr, &haystack, &needle, nullptr, &result));
    EXPECT_EQ(3, result.GetInteger());
    TovikValue from = Int(2), count = Int(1);
    ASSERT_TRUE(TovikFuncEval(kFuncSubstring, nullptr, &haystack, &from, &count, &result));
    // The explicit length keeps the trailing zero byte; built from the literal alone, the
    // std::string would end after "b" and the comparison would fail.
    EXPECT_EQ(std::string("b\0", 2), Str(result.GetString()));
    EXPECT_EQ(kEncodingUTF16, result.GetString().GetEncoding());
}

TEST(SQLFunctions, MissingInputsAndAggregatesAreNotEvaluated)
{
    // The 5 is a marker: it is checked after all the refused calls to show that none of them wrote
    // to the result.
    TovikValue a = Text("a"), result = Int(5);
    TovikDatabase database;
    EXPECT_FALSE(TovikFuncEval(kFuncUppercase, nullptr, nullptr, nullptr, nullptr, &result));
    EXPECT_FALSE(TovikFuncEval(kFuncPosition, nullptr, &a, nullptr, nullptr, &result));
    EXPECT_FALSE(TovikFuncEval(kFuncSubstring, nullptr, &a, nullptr, nullptr, &result));
    EXPECT_FALSE(TovikFuncEval(kFuncCurrentDate, nullptr, nullptr, nullptr, nullptr, &result));
    // LAST_ROWID needs both a database and a table name, so each is left out once while the other
    // is supplied.
    EXPECT_FALSE(TovikFuncEval(kFuncLastRowID, nullptr, &a, nullptr, nullptr, &result));
    EXPECT_FALSE(TovikFuncEval(kFuncLastRowID, &database, nullptr, nullptr, nullptr, &result));
    // Database and all three arguments are supplied, so the refusal can come only from the code
    // itself. Aggregates have result types but no value for a single call.
    for (TovikFuncCode code : std::initializer_list<TovikFuncCode>{kFuncAvg, kFuncCount, kFuncMax,
                                                                  kFuncMin, kFuncSum, 17, -1})
        EXPECT_FALSE(TovikFuncEval(code, &database, &a, &a, &a, &result)) << code;
    EXPECT_EQ(5, result.GetInteger());  // untouched
    // Without a result pointer the answer still tells.
    EXPECT_TRUE(TovikFuncEval(kFuncUppercase, nullptr, &a, nullptr, nullptr, nullptr));
}

TEST(SQLFunctions, ClockAndLastRowIDComeFromTheDatabase)
{
    TovikDatabase database;
    // A fixed time makes exact strings possible, and the one-digit month, day, hour, minute and
    // second show the padding to two digits.
    database.SetClock(2007, 3, 2, 9, 5, 3);
    TovikValue result;
    ASSERT_TRUE(TovikFuncEval(kFuncCurrentDate, &database, nullptr, nullptr, nullptr, &result));
    EXPECT_EQ(kTypeString, result.GetType());
    EXPECT_EQ("2007-03-02", Str(result.GetString()));
    ASSERT_TRUE(TovikFuncEval(kFuncCurrentTime, &database, nullptr, nullptr, nullptr, &result));
    EXPECT_EQ("09:05:03", Str(result.GetString()));
    ASSERT_TRUE(
        TovikFuncEval(kFuncCurrentTimestamp, &database, nullptr, nullptr, nullptr, &result));
    EXPECT_EQ("2007-03-02 09:05:03", Str(result.GetString()));
    // The year is not padded: 12 prints as "12" and not as "0012", so a timestamp can be shorter
    // than 19 characters.
    database.SetClock(12, 11, 10, 23, 59, 58);
    EXPECT_EQ("12-11-10 23:59:58", Str(database.CurrentTimestamp()));

    database.UpdateClock();
    std::string stamp = Str(database.CurrentTimestamp());
    // After UpdateClock the values are unknown, so only the form is checked: with a four-digit
    // year, 10 characters of date, a blank and 8 of time make 19.
    ASSERT_GE(stamp.size(), 19u);
    EXPECT_EQ(Str(database.CurrentDate()) + " " + Str(database.CurrentTime()), stamp);
    EXPECT_EQ(8u, database.CurrentTime().Length());

    // Two of the names differ only in case. The lookup ignores case and takes the first match in
    // list order, so "PEOPLE" gives 7 and not 9.
    database.tables.push_back(new NamedTable("_schema", 3));
    database.tables.push_back(new NamedTable("People", 7));
    database.tables.push_back(new NamedTable("people", 9));
    TovikValue name = Text("PEOPLE");
    ASSERT_TRUE(TovikFuncEval(kFuncLastRowID, &database, &name, nullptr, nullptr, &result));
    EXPECT_EQ(kTypeInteger, result.GetType());
    EXPECT_EQ(7, result.GetInteger());
    TovikValue unknown = Text("Nobody");
    // An unknown table is still a successful call and gives NULL, unlike a missing name argument,
    // for which the call returns false.
    ASSERT_TRUE(TovikFuncEval(kFuncLastRowID, &database, &unknown, nullptr, nullptr, &result));
    EXPECT_TRUE(result.IsNull());
}

/*
 * Checks how literal text from a statement turns into values. StringLiteralValue strips the outer
 * quotes and resolves doubled quotes and escape characters; SQLLiteralNode chooses a type from the
 * literal's form and yields a typed value. Both take the escape character as a parameter, so the
 * same text can give different results.
 */
#include <gtest/gtest.h>

#include "dbengine/ValueMaking.h"

#include <string>

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/StringLiteralValue.h"

TEST(StringLiteralValue, UndoesTheQuoting)
{
    struct Case {
        const char* text;
        // Zero means that no escape character is set; a backslash is then an ordinary character
        // and is kept.
        unsigned char escape;
        const char* value;
    };
    // An escape character is resolved before quotes are paired. In '^''x' with ^ as escape, ^'
    // gives one quote, the next quote is followed by x and so is copied alone, and the result is
    // ''x.
    const Case cases[] = {
        {"'abc'", 0, "abc"},
        {"''", 0, ""},
        {"'", 0, ""},
        {"'It''s'", 0, "It's"},
        {"'It\\'s'", '\\', "It's"},
        {"'It\\'s'", 0, "It\\'s"},
        {"'a\\\\b'", '\\', "a\\b"},
        {"'''a'''", 0, "'a'"},
        {"'a'b'", 0, "a'b"},       // a lone quote is copied
        {"'ab\\'", '\\', "ab\\"},  // an escape character at the very end too
        {"'unterminated", 0, "unterminated"},
        {"word", 0, "word"},
        {"wo#rd", '#', "word"},
        {"'^''x'", '^', "''x"},  // the escaped quote pairs with nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, Str(StringLiteralValue(string(c.text), c.escape)));
    }
    // Four bytes: two quotes around one two-byte character. Removing the quotes must not lose the
    // encoding of the input.
    string utf8 = StringFromBytes("'\xC3\xA9'", 4, kEncodingUTF8);
    EXPECT_EQ(kEncodingUTF8, StringLiteralValue(utf8, 0).GetEncoding());
}

TEST(SQLLiteralNode, LiteralsBecomeTypedValues)
{
    struct Case {
        const char* text;
        unsigned char escape;
        TovikDataType type;
        const char* value;  // GetString() of the value
    };
    // Nine digits stay an Integer, while ten become a Double, which prints rounded to seven
    // significant digits. A number ends where its form breaks: 12abc reads as 12, and 7e stays an
    // Integer because no digits follow the e.
    const Case cases[] = {
        {"TRUE", 0, kTypeBoolean, "TRUE"},
        {"false", 0, kTypeBoolean, "FALSE"},
        {"42", 0, kTypeInteger, "42"},
        {"123456789", 0, kTypeInteger, "123456789"},
        {"1234567890", 0, kTypeDouble, "1.234568e+9"},
        {"42.0", 0, kTypeDouble, "42"},
        {"4.2", 0, kTypeDouble, "4.2"},
        {"1.5e3", 0, kTypeDouble, "1500"},
        // A number with an exponent reads as its value.
        {"1e5", 0, kTypeDouble, "100000"},
        {"2E3", 0, kTypeDouble, "2000"},
        {"25e-1", 0, kTypeDouble, "2.5"},
        {"12abc", 0, kTypeInteger, "12"},
        {"3e+2", 0, kTypeDouble, "300"},
        // An "e" that starts no exponent leaves an Integer.
        {"2bytes", 0, kTypeInteger, "2"},
        {"7e", 0, kTypeInteger, "7"},
        {"5Ex", 0, kTypeInteger, "5"},
        {"'It''s'", 0, kTypeString, "It's"},
        {"'It\\'s'", '\\', kTypeString, "It's"},
        {"DATE '1994-07-09'", 0, kTypeDate, "DATE 1994-07-09"},
        {"date '1994-07-09'", 0, kTypeDate, "DATE 1994-07-09"},
        {"TIME '12:34:56'", 0, kTypeTime, "TIME 12:34:56"},
        {"TIMESTAMP '1984-12-23 12:34:56'", 0, kTypeTimestamp,
         "TIMESTAMP 1984-12-23 12:34:56"},
        // Read as the plain string would be stored in such a column.
        {"DATE '2004-9-30'", 0, kTypeDate, "DATE 2004-09-30"},
        {"DATE 'garbage'", 0, kTypeDate, "DATE 0000-00-00"},
        {"TIME '9:5'", 0, kTypeTime, "TIME 09:05:00"},
        {"TIME 'noon'", 0, kTypeTime, "TIME 00:00:00"},
        {"TIMESTAMP '1984-2-3 4:5:6'", 0, kTypeTimestamp, "TIMESTAMP 1984-02-03 04:05:06"},
        {"Leading", 0, kTypeString, "Leading"},
        {"TRAILING", 0, kTypeString, "TRAILING"},
        {"both", 0, kTypeString, "both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SQLLiteralNode literal(string(c.text), c.escape);
        TovikValue value = literal.Value();
        EXPECT_FALSE(value.IsNull());
        EXPECT_EQ(c.type, value.GetType());
        EXPECT_EQ(c.value, Str(value.GetString()));
    }
}

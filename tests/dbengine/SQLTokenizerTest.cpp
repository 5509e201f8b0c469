/*
 * Checks how TovikSQLParser cuts statement text into tokens and when it records a syntax error.
 * The Tokens helper runs a fresh parser over one text, calling GetToken until the end or an
 * unreadable byte, and flattens the result into strings such as "2:SELECT" so that whole lists can
 * be compared at once. Embedded NUL bytes go through the same helper, while putback, repeated
 * reads at the end and token encoding are tested on a parser directly, because they depend on its
 * state between calls.
 */
#include "dbengine/sql/TovikSQLParser.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "Universal/TextEncodings.h"

namespace {

// "kind:text" per token up to and including the first end.
std::vector<std::string> Tokens(const string& text, unsigned char escape = 0,
                                TovikSQLParser::ErrorType* error = nullptr)
{
    TovikSQLParser parser;
    // Must be in place before the first token is read, since it decides where a literal closes; 0
    // leaves a backslash as an ordinary byte.
    parser.mEscapeChar = escape;
    parser.Start(text);
    std::vector<std::string> tokens;
    // The bound keeps a parser that never reaches its end from hanging the test. Hitting it leaves
    // a list without a closing "end" or "0:", which matches no expected list.
    for (int guard = 0; guard < 100; ++guard) {
        parser.GetToken();
        // The end is written without its text, because the parser still holds the previous token's
        // text there.
        if (parser.mTokenKind == TovikSQLParser::kTokenEnd) {
            tokens.push_back("end");
            break;
        }
        tokens.push_back(std::to_string(parser.mTokenKind) + ":" +
                         std::string(parser.mTokenText.CString(), parser.mTokenText.Length()));
        if (parser.mTokenKind == TovikSQLParser::kTokenNone)
            break;  // the cursor does not move past such a byte
    }
    // Read only after the loop, because a syntax error need not stop the tokens: 'abc'x still
    // yields x and the end.
    if (error)
        *error = parser.mLastError;
    return tokens;
}

std::vector<std::string> Tokens(const char* text, unsigned char escape = 0,
                                TovikSQLParser::ErrorType* error = nullptr)
{
    // The explicit conversion selects the overload above; passing the bare pointer would call this
    // function again without end.
    return Tokens(string(text), escape, error);
}

// Naming the type lets a braced list stand inside EXPECT_EQ, which cannot take a bare one.
typedef std::vector<std::string> T;

}  // namespace

// Kinds: 0 none, 1 delimiter, 2 word, 3 number, 4 string.
TEST(SQLTokenizer, CutsStatementsIntoTokens)
{
    struct Case {
        const char* text;
        unsigned char escape;
        T tokens;
        TovikSQLParser::ErrorType error;
    };
    // Worked example: in "1e--5 --" the number takes one sign after its lower-case e and becomes
    // "1e-". The next "-" is followed by 5, so it is an operator, and only the final "--" opens a
    // comment. After an upper-case E the sign is a token of its own.
    const Case cases[] = {
        {"", 0, {"end"}, TovikSQLParser::kNoError},
        {"   \t\r\n ", 0, {"end"}, TovikSQLParser::kNoError},
        {"SELECT 'How''s it going?' FROM BAR", 0,
         {"2:SELECT", "4:'How''s it going?'", "2:FROM", "2:BAR", "end"},
         TovikSQLParser::kNoError},
        {"SELECT\na\nFROM\nt", 0, {"2:SELECT", "2:a", "2:FROM", "2:t", "end"},
         TovikSQLParser::kNoError},
        // Everything after a ";" is never read.
        {"DELETE FROM a; DROP TABLE a", 0, {"2:DELETE", "2:FROM", "2:a", "end"},
         TovikSQLParser::kNoError},
        {"a<>b<=c>=d<e>f=<g", 0,
         {"2:a", "1:<>", "2:b", "1:<=", "2:c", "1:>=", "2:d", "1:<", "2:e", "1:>", "2:f", "1:=",
          "1:<", "2:g", "end"},
         TovikSQLParser::kNoError},
        {"(a+b)*c/d-e%f^g\\h,", 0,
         {"1:(", "2:a", "1:+", "2:b", "1:)", "1:*", "2:c", "1:/", "2:d", "1:-", "2:e", "1:%",
          "2:f", "1:^", "2:g", "1:\\", "2:h", "1:,", "end"},
         TovikSQLParser::kNoError},
        // Names take in digits, points, quotes and high bytes.
        {"ZipCodes.City #tmp _x a1'b caf\xC3\xA9", 0,
         {"2:ZipCodes.City", "2:#tmp", "2:_x", "2:a1'b", "2:caf\xC3\xA9", "end"},
         TovikSQLParser::kNoError},
        {"T.* T. *", 0, {"2:T.*", "2:T.", "1:*", "end"}, TovikSQLParser::kNoError},
        // "--" comments out the rest of its line, wherever it stands outside
        // a literal: a quote or a ";" in it counts for nothing. One "-" is
        // the operator.
        {"a -- it's; b\nc--d\n- 5 - -6", 0, {"2:a", "2:c", "1:-", "3:5", "1:-", "1:-", "3:6", "end"},
         TovikSQLParser::kNoError},
        {"'--x' -- y", 0, {"4:'--x'", "end"}, TovikSQLParser::kNoError},
        {"1e--5 --", 0, {"3:1e-", "1:-", "3:5", "end"}, TovikSQLParser::kNoError},
        {"42 4.5 12abc 1e-5 1E-5 1e", 0,
         {"3:42", "3:4.5", "3:12abc", "3:1e-5", "3:1E", "1:-", "3:5", "3:1e", "end"},
         TovikSQLParser::kNoError},
        {"N'abc' 'x'", 0, {"4:'abc'", "4:'x'", "end"}, TovikSQLParser::kNoError},
        {"('a'),'b'", 0, {"1:(", "4:'a'", "1:)", "1:,", "4:'b'", "end"},
         TovikSQLParser::kNoError},
        {"'abc'x", 0, {"4:'abc'", "2:x", "end"}, TovikSQLParser::kErrSyntax},
        {"'It\\'s'", '\\', {"4:'It\\'s'", "end"}, TovikSQLParser::kNoError},
        {"'It\\'s'", 0, {"4:'It\\'", "2:s'", "end"}, TovikSQLParser::kErrSyntax},
        {"'unterminated", 0, {"4:'unterminated", "end"}, TovikSQLParser::kErrSyntax},
        {"'ends in escape\\", '\\', {"4:'ends in escape\\", "end"}, TovikSQLParser::kErrSyntax},
        {"'\\", '\\', {"4:'\\", "end"}, TovikSQLParser::kErrSyntax},
        {"'", 0, {"4:'", "end"}, TovikSQLParser::kErrSyntax},
        {"\"name\" x", 0, {"end"}, TovikSQLParser::kErrSyntax},
        {"a ! b", 0, {"2:a", "0:"}, TovikSQLParser::kNoError},
        {".5", 0, {"0:"}, TovikSQLParser::kNoError},
        {"\xC3\xA9", 0, {"0:"}, TovikSQLParser::kNoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Needs no initial value, as Tokens sets it on each path, including the early stop at an
        // unreadable byte.
        TovikSQLParser::ErrorType error;
        EXPECT_EQ(c.tokens, Tokens(c.text, c.escape, &error));
        EXPECT_EQ(c.error, error);
    }
}

TEST(SQLTokenizer, AnEmbeddedNulEndsTheStatement)
{
    // The explicit byte count carries the NUL and the b into the string; a plain C string would
    // end before them.
    string text = StringFromBytes("a\0b", 3, kEncodingASCII);
    EXPECT_EQ(T({"2:a", "end"}), Tokens(text));
    // The closing quote lies beyond the NUL, so the literal counts as unterminated: its text is 'a
    // and the error is a syntax error.
    string literal = StringFromBytes("'a\0b'", 5, kEncodingASCII);
    TovikSQLParser::ErrorType error;
    EXPECT_EQ(T({"4:'a", "end"}), Tokens(literal, 0, &error));
    EXPECT_EQ(TovikSQLParser::kErrSyntax, error);
}

TEST(SQLTokenizer, EndStaysEndAndPutbackRereads)
{
    TovikSQLParser parser;
    parser.Start(string("FROM x;y"));
    parser.GetToken();
    parser.putback();
    parser.GetToken();
    EXPECT_EQ(TovikSQLParser::kTokenWord, parser.mTokenKind);
    EXPECT_STREQ("FROM", parser.mTokenText.CString());
    // Moves on to x, the last token before the ";".
    parser.GetToken();
    // Repeated reads must not step over the ";" and reach y.
    for (int i = 0; i < 3; ++i) {
        parser.GetToken();
        EXPECT_EQ(TovikSQLParser::kTokenEnd, parser.mTokenKind);
        // The end keeps the previous token's text.
        EXPECT_STREQ("x", parser.mTokenText.CString());
    }
}

TEST(SQLTokenizer, TokensCarryTheStatementsEncoding)
{
    const char* bytes = "SELECT 'caf\xC3\xA9'";
    TovikSQLParser parser;
    parser.Start(StringFromBytes(bytes, (long)strlen(bytes), kEncodingUTF8));
    parser.GetToken();
    EXPECT_EQ(kEncodingUTF8, parser.mTokenText.GetEncoding());
    parser.GetToken();
    EXPECT_EQ(kEncodingUTF8, parser.mTokenText.GetEncoding());
    // Length counts bytes: two quotes, three ASCII letters and the two bytes of the accented
    // letter make 7.
    EXPECT_EQ(7, parser.mTokenText.Length());
}

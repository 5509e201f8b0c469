/*
 * Checks text replacement and delimiter-separated fields, both through functions on string values
 * and through entry points that take raw records. In the table tests S builds tagged text from
 * bytes, the function under test runs, and B or Fields turns the outcome back into bytes, so
 * expected values are exact bytes in the text's own encoding. The raw-record tests also follow
 * reference counts and release each result before a count is read.
 */
#include <gtest/gtest.h>

#include "Common/builtins/StringFields.h"
#include "StringTestRecords.h"
#include "Universal/TextEncodings.h"

namespace {

// The length is passed explicitly because UTF-16 text holds zero bytes: 'a' is 61 00, and a C
// string would end after its first byte.
string S(const std::string& bytes, unsigned long encoding = kEncodingASCII)
{
    return StringFromBytes(bytes.data(), (long)bytes.size(), encoding);
}

std::string B(const string& s)
{
    return std::string(s.CString(), (size_t)s.Length());
}

// Runs split on a fresh vector, which matters because split appends to what is already there, and
// copies the pieces out as bytes so that the result outlives the strings.
std::vector<std::string> Fields(const string& source, const string& delimiter)
{
    SimpleVector<string> out;
    split(source, delimiter, out);
    std::vector<std::string> fields;
    for (unsigned long i = 0; i < out.count; ++i) fields.push_back(B(out.items[i]));
    return fields;
}

}  // namespace

TEST(StringReplace, FirstAndEveryMatch)
{
    // replaced and replacedAll belong to the calls that ignore case, the two B columns to the
    // calls that match exact bytes. In "aaaa" with "aa" the search resumes after a match, not
    // inside it: matches at offsets 0 and 2 give "bb", while a single replacement leaves "baa".
    struct Case {
        std::string source, find, replacement;
        unsigned long encoding;
        std::string replaced, replacedAll, replacedB, replacedAllB;
    } const cases[] = {
        {"Hello hello", "HELLO", "Bye", kEncodingASCII, "Bye hello", "Bye Bye", "Hello hello", "Hello hello"},
        {"Hello", "hello", "x", kEncodingASCII, "x", "x", "Hello", "Hello"},
        {"aaaa", "aa", "b", kEncodingASCII, "baa", "bb", "baa", "bb"},
        {"abc", "", "x", kEncodingASCII, "abc", "abc", "abc", "abc"},
        {"", "a", "x", kEncodingASCII, "", "", "", ""},
        {"abc", "abc", "", kEncodingASCII, "", "", "", ""},
        {"a.b.c", ".", "--", kEncodingMacRoman, "a--b.c", "a--b--c", "a--b.c", "a--b--c"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89", "e", kEncodingUTF8, "et\xC3\xA9", "ete", "\xC3\xA9t\xC3\xA9",
         "\xC3\xA9t\xC3\xA9"},
        {Units({'a', 'b', 'c'}), Units({'c'}), Units({'x'}), kEncodingUTF16, Units({'a', 'b', 'x'}),
         Units({'a', 'b', 'x'}), Units({'a', 'b', 'x'}), Units({'a', 'b', 'x'})},
        {Units({'a', 'B', 'b', 'A'}), Units({'b'}), Units({'-', '-'}), kEncodingUTF16, Units({'a', '-', '-', 'b', 'A'}),
         Units({'a', '-', '-', '-', '-', 'A'}), Units({'a', 'B', '-', '-', 'A'}), Units({'a', 'B', '-', '-', 'A'})},
    };
    for (const Case& c : cases) {
        string source = S(c.source, c.encoding), find = S(c.find, c.encoding), with = S(c.replacement, c.encoding);
        EXPECT_EQ(c.replaced, B(replace(source, find, with))) << c.source;
        EXPECT_EQ(c.replacedAll, B(replaceAll(source, find, with))) << c.source;
        EXPECT_EQ(c.replacedB, B(replaceB(source, find, with))) << c.source;
        EXPECT_EQ(c.replacedAllB, B(replaceAllB(source, find, with))) << c.source;
        // An empty result may have no record behind it to carry an encoding, so the tag is
        // compared only where bytes are expected.
        if (!c.replacedAll.empty()) {
            EXPECT_EQ(c.encoding, replaceAll(source, find, with).GetEncoding());
        }
    }
    // The search and replacement texts are brought to the source's encoding.
    string latin = S("caf\xE9 caf\xE9", kEncodingISOLatin1);
    // In Latin-1 the search text becomes 46 E9 and matches 66 E9 without regard to case; the
    // replacement shrinks from C3 A8 to the single byte E8.
    string result = replaceAll(latin, S("F\xC3\xA9", kEncodingUTF8), S("\xC3\xA8", kEncodingUTF8));
    EXPECT_EQ("ca\xE8 ca\xE8", B(result));
    EXPECT_EQ(kEncodingISOLatin1, result.GetEncoding());
    // Nothing found, or nothing to find: the source record itself.
    string abc = S("abc");
    EXPECT_EQ(abc.GetStringStorage(), replaceAll(abc, S("x"), S("y")).GetStringStorage());
    EXPECT_EQ(abc.GetStringStorage(), replace(abc, string(), S("y")).GetStringStorage());
    // A lone byte left over in UTF-16 text moves the search on.
    EXPECT_EQ(Units({'a', 'b'}), B(replaceAll(S(Units({'a', 'b'}), kEncodingUTF16), S("q", kEncodingUTF16), S("z", kEncodingUTF16))));
}

// Texts that meet without a common encoding, and UTF-16 search texts with
// a lone byte after their units (LeftB keeps the tag): every cut lies in the
// source where the match is, and no two matches overlap.
TEST(StringReplace, CutsTheSourceWhereItsOwnBytesMatch)
{
    const unsigned long kMacJapanese = 1, kKOI8R = 0x0A02;  // no converter for either
    // The last row in bytes: the source is 61 00 62 00 61 00 62 00 61 00, the search text 41 00
    // 62. It matches at offset 0, the 00 at offset 3 is copied, and it matches again at offset 4,
    // which leaves 00 61 00. With 65 00 for each match, replacing all gives 65 00 00 65 00 00 61
    // 00.
    struct Case {
        std::string source;
        unsigned long sourceEncoding;
        std::string find;
        unsigned long findEncoding;
        std::string replaced, replacedAll;
    } const cases[] = {
        // The Latin-1 source would convert to UTF-8, the search text not:
        // both are searched as they are.
        {"caf\xE9 \xE9t\xE9", kEncodingISOLatin1, "\xE9", kMacJapanese, "cafe \xE9t\xE9", "cafe ete"},
        {"\xE0 la \xE0", kEncodingISOLatin1, "\xE0 ", kKOI8R, "ela \xE0", "ela \xE0"},
        {"na\xEFve", kEncodingMacRoman, "\xEF", kMacJapanese, "naeve", "naeve"},
        // Three bytes of UTF-16 'aa': one unit and a lone byte. A match
        // covers all three, and the next search starts after them.
        {Units({'a', 'a', 'a'}), kEncodingUTF16, Units({'a', 'a'}).substr(0, 3), kEncodingUTF16,
         std::string("e\0", 2) + Units({'a'}).substr(1) + Units({'a'}),
         std::string("e\0", 2) + Units({'a'}).substr(1) + Units({'a'})},
        {Units({'a', 'b', 'a', 'b', 'a'}), kEncodingUTF16, Units({'A', 'b'}).substr(0, 3), kEncodingUTF16,
         std::string("e\0", 2) + Units({'b', 'a', 'b', 'a'}).substr(1),
         std::string("e\0\0e\0", 5) + Units({'b', 'a'}).substr(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const string source = S(c.source, c.sourceEncoding), find = S(c.find, c.findEncoding);
        // The replacement is built in the source's own encoding, so only the search text can lack
        // a common one. The UTF-16 form needs the explicit length 2, since a plain literal would
        // stop at its zero byte.
        const string with = S(c.sourceEncoding == kEncodingUTF16 ? std::string("e\0", 2) : "e", c.sourceEncoding);
        EXPECT_EQ(c.replaced, B(replace(source, find, with)));
        EXPECT_EQ(c.replacedAll, B(replaceAll(source, find, with)));
        EXPECT_EQ(c.sourceEncoding, replaceAll(source, find, with).GetEncoding());
    }
}

TEST(StringReplace, EntryPointsBorrowAndReturnOneReference)
{
    stringStorage* source = Record("Hello hello", kEncodingASCII);
    stringStorage* find = Record("HELLO", kEncodingASCII);
    stringStorage* with = Record("Bye", kEncodingASCII);
    EXPECT_EQ("Bye hello", Returned(StringReplace(source, find, with)).bytes);
    EXPECT_EQ("Bye Bye", Returned(StringReplaceAll(source, find, with)).bytes);
    EXPECT_EQ("Hello hello", Returned(StringReplaceB(source, find, with)).bytes);
    EXPECT_EQ("Hello hello", Returned(StringReplaceAllB(source, find, with)).bytes);
    EXPECT_EQ(nullptr, StringReplaceAll(nullptr, find, with));
    // Without a search text the source comes back with one more reference, which has to be dropped
    // before the count can read 1 again.
    stringStorage* same = StringReplaceAll(source, nullptr, with);
    EXPECT_EQ(source, same);
    stringStorage::RemoveReference(same);
    EXPECT_EQ(1, source->refCount);
    EXPECT_EQ(1, find->refCount);
    EXPECT_EQ(1, with->refCount);
    for (stringStorage* s : {source, find, with}) stringStorage::RemoveReference(s);
}

TEST(StringFields, CountNthFieldAndSplit)
{
    // A source with n delimiters has n + 1 fields, so "a,b,,c" has 4 and "," has 2 empty ones, but
    // an empty source has 0. In a new row, count must equal the number of entries in fields.
    struct Case {
        std::string source, delimiter;
        int count;
        std::vector<std::string> fields;
    } const cases[] = {
        {"a,b,,c", ",", 4, {"a", "b", "", "c"}},
        {",", ",", 2, {"", ""}},
        {"", ",", 0, {}},
        {"abc", "x", 1, {"abc"}},
        {"aXbxc", "x", 3, {"a", "b", "c"}},
        {"a, b, c", ", ", 3, {"a", "b", "c"}},
        {"a::b", ":", 3, {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        string source = S(c.source), delimiter = S(c.delimiter);
        EXPECT_EQ(c.count, countFields(source, delimiter)) << c.source;
        EXPECT_EQ(c.fields, Fields(source, delimiter)) << c.source;
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(c.fields[i], B(nthField(source, delimiter, (int)i + 1))) << c.source << " field " << i + 1;
        // One past the last field gives an empty text, the same bytes as a field that is empty;
        // only the count tells the two apart.
        EXPECT_EQ("", B(nthField(source, delimiter, (int)c.fields.size() + 1)));
    }
    // An empty delimiter means something different to each function: countFields sees one field,
    // nthField gives nothing even at 1, and split cuts between characters.
    EXPECT_EQ(1, countFields(S("abc"), string()));
    EXPECT_EQ("", B(nthField(S("a,b"), S(","), 0)));
    EXPECT_EQ("", B(nthField(S("a,b"), string(), 1)));

    // One piece per character without a delimiter.
    EXPECT_EQ((std::vector<std::string>{"\xC3\xA9", "a"}), Fields(S("\xC3\xA9" "a", kEncodingUTF8), string()));
    EXPECT_EQ((std::vector<std::string>{"a", "\x8E"}), Fields(S("a\x8E", kEncodingMacRoman), string()));
    EXPECT_EQ((std::vector<std::string>{Units({'a'}), Units({0x4E2D})}),
              Fields(S(Units({'a', 0x4E2D}), kEncodingUTF16), string()));

    // UTF-8 delimiters with and without case.
    string utf8 = S("x\xC3\xA9y\xC3\x89z", kEncodingUTF8);
    EXPECT_EQ(3, countFields(utf8, S("\xC3\xA9", kEncodingUTF8)));
    EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), Fields(utf8, S("\xC3\x89", kEncodingUTF8)));
    EXPECT_EQ("z", B(nthField(utf8, S("\xC3\xA9", kEncodingUTF8), 3)));

    // UTF-16: pieces of whole units, the same fields NthField gives; a
    // delimiter in another encoding is converted first.
    string units = S(Units({'a', ',', 0x2C41, 0x0100, ',', 'b'}), kEncodingUTF16);
    // In bytes the middle field is 41 2C 00 01. The pair 2C 00 in it equals a UTF-16 comma but
    // starts at an odd offset, so a plain byte search would cut the field in two.
    const std::vector<std::string> expected = {Units({'a'}), Units({0x2C41, 0x0100}), Units({'b'})};
    EXPECT_EQ(expected, Fields(units, S(",")));
    EXPECT_EQ(3, countFields(units, S(",")));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(expected[i], B(nthField(units, S(","), i + 1)));
    EXPECT_EQ(kEncodingUTF16, nthField(units, S(","), 2).GetEncoding());
    // Case is ignored in UTF-16 fields too.
    EXPECT_EQ((std::vector<std::string>{Units({'a'}), Units({'b'})}),
              Fields(S(Units({'a', 'X', 'b'}), kEncodingUTF16), S("x")));
    // A UTF-16 delimiter of one byte holds no unit: it is found nowhere, so
    // the source is one field.
    const std::string lone = Units({','}).substr(0, 1);
    // The lone byte is 2C, equal to the first byte of the comma in the source, so a plain byte
    // search would find it at offset 2.
    EXPECT_EQ((std::vector<std::string>{Units({'a', ',', 'b'})}),
              Fields(S(Units({'a', ',', 'b'}), kEncodingUTF16), S(lone, kEncodingUTF16)));
    EXPECT_EQ(1, countFields(S(Units({'a', ',', 'b'}), kEncodingUTF16), S(lone, kEncodingUTF16)));
    EXPECT_EQ(Units({'a', ',', 'b'}), B(nthField(S(Units({'a', ',', 'b'}), kEncodingUTF16), S(lone, kEncodingUTF16), 1)));
    EXPECT_EQ("", B(nthField(S(Units({'a', ',', 'b'}), kEncodingUTF16), S(lone, kEncodingUTF16), 2)));
}

TEST(StringFields, SplitAppendsAndTheVectorFormEmptiesFirst)
{
    SimpleVector<string> out;
    out.push_back(S("first"));
    split(S("a b"), S(" "), out);
    ASSERT_EQ(3u, out.count);
    EXPECT_EQ("first", B(out.items[0]));
    EXPECT_EQ("b", B(out.items[2]));
    EXPECT_EQ(1, out.items[2].GetStringStorage()->refCount) << "the piece's reference passes to the vector";

    SimpleVector<stringStorage*> pieces;
    splitToVector(S("x,y"), S(","), pieces);
    ASSERT_EQ(2u, pieces.count);
    // The vector still holds two pieces here; were they kept, the count would be 5, not 3.
    splitToVector(S("p,q,r"), S(","), pieces);
    ASSERT_EQ(3u, pieces.count);
    EXPECT_EQ("r", Bytes(pieces.items[2]));
    EXPECT_EQ(1, pieces.items[2]->refCount);
    splitToVector(string(), S(","), pieces);
    EXPECT_EQ(0u, pieces.count);
    EXPECT_EQ(nullptr, pieces.items);
}

TEST(StringFields, EntryPoints)
{
    stringStorage* source = Record("a,b,,c", kEncodingASCII);
    stringStorage* comma = Record(",", kEncodingASCII);
    EXPECT_EQ(4, StringCountFields(source, comma));
    EXPECT_EQ("c", Returned(StringNthField(source, comma, 4)).bytes);
    // The third field lies between two adjacent commas: an empty field comes back as a null
    // record, not as one of length 0.
    EXPECT_TRUE(Returned(StringNthField(source, comma, 3)).nil);
    EXPECT_EQ(0, StringCountFields(nullptr, comma));
    // The arguments are only borrowed, so a count above 1 here would mean that a call had kept a
    // reference.
    EXPECT_EQ(1, source->refCount);
    stringStorage::RemoveReference(source);
    stringStorage::RemoveReference(comma);
}

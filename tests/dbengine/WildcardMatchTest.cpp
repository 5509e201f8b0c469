#include "dbengine/sql/WildcardMatch.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "Universal/ByteStrings.h"
#include "Universal/TextEncodings.h"

namespace {

bool Like(const char* text, const char* pattern, unsigned char escape = 0)
{
    return WildcardMatch(string(text), string(pattern), escape);
}

// The matcher written the slow way: every split of the text tried in turn,
// recursively, over bytes. An empty text is matched by a pattern made only
// of "%" (escape characters at the end dropped).
bool ReferenceMatch(const std::string& text, const std::string& pattern, unsigned char escape)
{
    size_t p = 0;
    long least = 0;
    bool any = false;
    while (p < pattern.size() && (pattern[p] == '_' || pattern[p] == '%')) {
        if (pattern[p] == '_')
            ++least;
        else
            any = true;
        ++p;
    }
    std::string run;
    while (p < pattern.size() && pattern[p] != '_' && pattern[p] != '%') {
        if (escape && (unsigned char)pattern[p] == escape) {
            if (p + 1 < pattern.size())
                run += pattern[p + 1];
            p += 2;
        } else {
            run += pattern[p++];
        }
    }
    std::string rest = p < pattern.size() ? pattern.substr(p) : std::string();
    long length = (long)text.size(), runLength = (long)run.size();
    long greatest = any ? length : least;
    for (long k = least; k <= greatest && k + runLength <= length; ++k) {
        if (ustrcmpi(text.data() + k, runLength, run.data(), runLength) != 0)
            continue;
        std::string restText = text.substr(k + runLength);
        if (restText.empty()) {
            bool onlyAny = true;
            for (size_t i = 0; i < rest.size(); ++i)
                onlyAny = onlyAny && (rest[i] == '%' ||
                                      (escape && (unsigned char)rest[i] == escape &&
                                       i + 1 == rest.size()));
            if (onlyAny)
                return true;
        } else if (!rest.empty() && ReferenceMatch(restText, rest, escape)) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(WildcardMatch, Patterns)
{
    struct Case {
        const char* text;
        const char* pattern;
        unsigned char escape;
        bool match;
    };
    const Case cases[] = {
        {"foo", "foo", 0, true},       {"foo", "_oo", 0, true},     {"foo", "f_o", 0, true},
        {"foo", "fo_", 0, true},       {"foo", "_o_", 0, true},     {"foo", "___", 0, true},
        {"foo", "%foo", 0, true},      {"foo", "%oo", 0, true},     {"foo", "f%o", 0, true},
        {"foo", "fo%", 0, true},       {"foo", "foo%", 0, true},    {"foo", "%", 0, true},
        {"foo", "FOO", 0, true},       {"FoO", "f%o", 0, true},     {"foo", "fom", 0, false},
        {"foo", "_foo", 0, false},     {"foo", "____", 0, false},   {"foo", "foo_", 0, false},
        {"foo", "", 0, false},         {"foo", "fo", 0, false},     {"foo", "oo", 0, false},
        {"", "", 0, true},             {"", "%", 0, true},          {"", "_", 0, false},
        {"", "a", 0, false},
        {"cool vanilla beans", "%vanilla%", 0, true},
        {"cool vanilla beans", "_vanilla%", 0, false},
        {"cool vanilla beans", "%vanilla_", 0, false},
        {"cool vanilla beans", "%chocolate%", 0, false},
        {"foo.dat", "%.d__", 0, true}, {"foo.dim", "%.d__", 0, true},
        {"foo.bat", "%.d__", 0, false}, {"foo.db", "%.d__", 0, false},
        {"abef abccdef abcdef abcef", "%ab__ef%", 0, true},
        {"abef abccdef abxef abcef", "%ab__ef%", 0, false},
        {"abef abccdef abcdeg abcef", "%ab__ef%", 0, false},
        {"axaxb", "%a_b", 0, true},
        {"f%oo", "f^%oo", '^', true},  {"fxoo", "f^%oo", '^', false},
        {"_foo", "^_foo%", '^', true}, {"xfoo", "^_foo%", '^', false},
        {"this^that", "%^^that", '^', true},
        {"_anything", "^_%", '^', true}, {"x_", "^_%", '^', false},
        // An escape character at the very end is dropped and reads nothing.
        {"abc", "abc^", '^', true},    {"abc^", "abc^", '^', false},
        {"", "^", '^', true},
        // Several "%" in a row at the end still match an empty rest.
        {"abc", "abc%%", 0, true},     {"", "%%", 0, true},         {"ab", "a%%", 0, true},
        // Characters, not bytes: "_" takes one character of UTF-8 text and
        // "%" whole ones; letter case folds character by character, so
        // U+040A and U+0400, whose UTF-8 forms differ in one byte that a
        // byte table folded alike, differ, while the two cases of a letter
        // of any script (and K, k and the Kelvin sign) match.
        {"\xD0\x8A", "\xD0\x80", 0, false},      {"\xD0\x8A", "\xD1\x9A", 0, true},
        {"\xC3\x84", "\xC3\xA4", 0, true},       {"\xE2\x84\xAA", "k", 0, true},
        {"\xC3\x9F", "ss", 0, false},              {"\xC3\xA9", "_", 0, true},
        {"\xC3\xA9", "__", 0, false},              {"\xE2\x82\xAC" "1", "_1", 0, true},
        {"a\xF0\x9F\x98\x80" "b", "a_b", 0, true},    {"caf\xC3\xA9 noir", "%\xC3\x89%", 0, true},
        {"\xD0\x8A\xD0\x80", "%\xD0\x80", 0, true}, {"\xD0\x8A\xD0\x80", "%\xD1\x9A", 0, false},
        // An escaped character is a plain one, of any length.
        {"_\xC3\xA9", "^__", '^', true},          {"x\xC3\xA9", "^__", '^', false},
        // A byte that starts no well-formed character is one of its own.
        {"\xC3", "_", 0, true},                    {"\xC3x", "__", 0, true},
        {"\xC3\xA9", "\xC3%", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(c.match, Like(c.text, c.pattern, c.escape));
    }
}

TEST(WildcardMatch, AgreesWithTryingEverySplit)
{
    // Every text of up to 5 bytes and pattern of up to 4 elements over a
    // small alphabet, with and without an escape character.
    const char textBytes[] = {'a', 'B', '%', '^'};
    const char patternBytes[] = {'a', 'b', '%', '_', '^'};
    std::vector<std::string> texts(1), patterns(1);
    for (size_t n = 0, from = 0; n < 5; ++n) {
        size_t to = texts.size();
        for (size_t i = from; i < to; ++i)
            for (char c : textBytes)
                texts.push_back(texts[i] + c);
        from = to;
    }
    for (size_t n = 0, from = 0; n < 4; ++n) {
        size_t to = patterns.size();
        for (size_t i = from; i < to; ++i)
            for (char c : patternBytes)
                patterns.push_back(patterns[i] + c);
        from = to;
    }
    long checked = 0;
    for (unsigned char escape : {(unsigned char)0, (unsigned char)'^'}) {
        for (const std::string& pattern : patterns) {
            string p = StringFromBytes(pattern.data(), (long)pattern.size(), kEncodingASCII);
            for (const std::string& text : texts) {
                string t = StringFromBytes(text.data(), (long)text.size(), kEncodingASCII);
                ASSERT_EQ(ReferenceMatch(text, pattern, escape), WildcardMatch(t, p, escape))
                    << "'" << text << "' LIKE '" << pattern << "' escape " << (int)escape;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 500000);
}

TEST(WildcardMatch, ManyPercentSignsAgainstLongTextFinishQuickly)
{
    // Trying every split would take on the order of length^30 steps here;
    // in ASCII and in characters of two and three bytes.
    for (const std::string letter : {"a", "\xC3\xA9", "\xE2\x82\xAC"}) {
        SCOPED_TRACE(letter);
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += letter;
        std::string pattern;
        for (int i = 0; i < 30; ++i)
            pattern += "%" + letter;
        EXPECT_TRUE(Like(text.c_str(), (pattern + "%").c_str()));
        EXPECT_FALSE(Like(text.c_str(), (pattern + "%b").c_str()));
        EXPECT_FALSE(Like(text.c_str(), (pattern + "_%b%").c_str()));
        std::string percents(5000, '%');
        EXPECT_TRUE(Like(text.c_str(), percents.c_str()));
        EXPECT_FALSE(Like(text.c_str(), (percents + "b" + percents).c_str()));
    }
}

TEST(WildcardMatch, TextsInDifferentEncodingsCompareAsCharacters)
{
    // A UTF-8 column matched against an ASCII pattern: "_" is one
    // character, not one byte.
    const char* bytes = "caf\xC3\xA9 noir";
    string text = StringFromBytes(bytes, (long)strlen(bytes), kEncodingUTF8);
    EXPECT_TRUE(WildcardMatch(text, string("caf_ %"), 0));
    EXPECT_FALSE(WildcardMatch(text, string("caf__ %"), 0));
    EXPECT_TRUE(WildcardMatch(text, string("%NOIR"), 0));
    // The same in UTF-16, and a capital in ISO Latin-1 against it.
    const std::string wide = std::string("c\0a\0f\0\xE9\0", 8);
    EXPECT_TRUE(WildcardMatch(StringFromBytes(wide.data(), (long)wide.size(), kEncodingUTF16), string("caf_"), 0));
    EXPECT_TRUE(WildcardMatch(StringFromBytes(wide.data(), (long)wide.size(), kEncodingUTF16),
                              StringFromBytes("%\xC9", 2, kEncodingISOLatin1), 0));
    // An escape byte above 0x7F is read in the pattern's encoding.
    const string escaped = StringFromBytes("caf\xA7_%", 6, kEncodingISOLatin1);
    EXPECT_TRUE(WildcardMatch(StringFromBytes("caf_ noir", 9, kEncodingUTF8), escaped, 0xA7));
    EXPECT_FALSE(WildcardMatch(text, escaped, 0xA7));
    // The same letter written in ISO Latin-1 becomes the UTF-8 bytes.
    string latin = StringFromBytes("%\xE9 n%", 5, kEncodingISOLatin1);
    EXPECT_TRUE(WildcardMatch(text, latin, 0));
    // Raw bytes are taken as they are.
    string raw = StringFromBytes("%\xC3\xA9%", 4, kEncodingUnknown);
    EXPECT_TRUE(WildcardMatch(text, raw, 0));
}

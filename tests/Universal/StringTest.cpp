/*
 * Exercises a reference-counted string whose text lives in a stringStorage record carrying a
 * count, a length, an encoding tag and a buffer. Two small helpers build tagged strings and read
 * their bytes back, and the tests then compare record pointers to tell sharing from copying. They
 * go from buffer layout and ownership through substrings, joining and comparison to in-place
 * changes, Unicode forms and splitting. An empty string has no record at all, so a null record
 * pointer is the usual check for an empty result. Misuse that raises an alert is caught by an
 * AlertRecorder, which must be created before the call it watches.
 */
#include "Universal/QZString.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

#include "Universal/StringUtils.h"
#include "support/AddressSpaceExhaustion.h"
#include "support/AlertRecorder.h"

namespace {

// The length comes from strlen, so text given here ends at its first zero byte. UTF-16 text
// therefore has to be built in another way, such as ConstructFromWString.
string Tagged(const char* bytes, unsigned long encoding)
{
    return StringFromBytes(bytes, (long)strlen(bytes), encoding);
}

// Copies by Length() and not up to the first NUL, so the zero bytes inside UTF-16 text take part
// in comparisons.
std::string BytesOf(const string& s)
{
    return std::string(s.CString(), s.Length());
}

}  // namespace

TEST(String, RecordBufferHoldsLengthByteTextAndNul)
{
    // 300 is more than a single length byte can hold, which separates the byte at buffer[0] from
    // the true length field.
    std::vector<char> text(300, 'x');
    string s;
    s.ConstructFromBuffer(text.data(), 300);
    stringStorage* r = s.GetStringStorage();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1, r->refCount);
    EXPECT_EQ(300, r->length);
    // One length byte, 300 text bytes and one closing NUL make 302.
    EXPECT_EQ(302, r->bufferSize);
    // The length byte stops at 255 for longer texts, so only r->length gives the real size.
    EXPECT_EQ(255, r->buffer[0]);
    // Text starts at buffer[1], which puts its last byte at index 300 and the NUL at 301.
    EXPECT_EQ('x', r->buffer[300]);
    EXPECT_EQ(0, r->buffer[301]);
    EXPECT_EQ(kEncodingUnknown, r->encoding);

    string abc("abc");
    EXPECT_EQ(3, abc.PString()[0]);
    EXPECT_STREQ("abc", abc.CString());
    EXPECT_EQ(kEncodingASCII, abc.GetEncoding());

    // The empty string has no record and empty views.
    string empty((const char*)nullptr);
    EXPECT_EQ(nullptr, empty.GetStringStorage());
    EXPECT_EQ(kNullPString, empty.PString());
    EXPECT_STREQ("", empty.CString());
    EXPECT_EQ(kNullWString, (const wchar_t*)empty);
    EXPECT_EQ(nullptr, string("").GetStringStorage());
    string none;
    none.AllocateBuffer(0);
    EXPECT_EQ(nullptr, none.GetStringStorage());
}

TEST(String, CopiesShareOneCountedRecord)
{
    string a("hello");
    stringStorage* r = a.GetStringStorage();
    {
        string b = a;
        // Building a string from a bare record adds a reference of its own, so a, b and c together
        // make three.
        string c(r);
        EXPECT_EQ(r, b.GetStringStorage());
        EXPECT_EQ(3, r->refCount);
        c = b;  // same record: nothing changes
        EXPECT_EQ(3, r->refCount);
        c = string("other");
        EXPECT_EQ(2, r->refCount);
    }
    EXPECT_EQ(1, r->refCount);
    // The extracted pointer carries its own reference while the string keeps its record, so the
    // caller has to release it with RemoveReference.
    stringStorage* handed = a.ExtractStringStorage();
    EXPECT_EQ(r, handed);
    EXPECT_EQ(2, r->refCount);
    stringStorage::RemoveReference(handed);
    EXPECT_EQ(1, r->refCount);
    EXPECT_EQ(nullptr, string().ExtractStringStorage());
    // Both counting functions accept null, which is what an empty string hands out.
    stringStorage::AddReference(nullptr);
    stringStorage::RemoveReference(nullptr);
}

TEST(String, BufferThatCannotBeAllocatedLeavesTheStringEmpty)
{
    const long large = 64L << 20;
    string half;
    // This half must exist before memory runs out, so that only the operations inside the block
    // below can fail.
    half.AllocateBuffer(large / 2);
    ASSERT_EQ(large / 2, half.Length());
    // All three start with text, so a null record afterwards shows that a failed allocation also
    // drops the old contents.
    string fresh("abc"), sum("abc"), prefix("abc");
    {
        AddressSpaceExhaustion exhaustion;
        fresh.AllocateBuffer(large);
        sum = half + half;
        // One byte short of the whole text, because asking for all of it would share the record
        // and need no allocation.
        prefix = left(half, large / 2 - 1);
    }
    EXPECT_EQ(nullptr, fresh.GetStringStorage());
    EXPECT_EQ(nullptr, sum.GetStringStorage());
    EXPECT_EQ(nullptr, prefix.GetStringStorage());

    string s("abc");
    s.AllocateBuffer(0x7FFFFFFF);  // the buffer size would not fit in 32 bits
    EXPECT_EQ(nullptr, s.GetStringStorage());
}

TEST(String, WideConstructionAndViews)
{
    const wchar_t wide[] = {0x41, 0x263A, 0x1F600};
    string s;
    s.ConstructFromWString(wide, 3);
    ASSERT_EQ(6, s.Length());
    EXPECT_EQ(kEncodingUTF16, s.GetEncoding());
    const unsigned char* b = s.PString();
    EXPECT_EQ(6, b[0]);
    // Each unit is stored low byte first and keeps only its low 16 bits: 0x1F600 becomes 0xF600,
    // stored as 00 F6, with no surrogate pair. Three units give six text bytes, followed by two
    // zero bytes.
    const unsigned char expected[] = {0x41, 0x00, 0x3A, 0x26, 0x00, 0xF6, 0x00, 0x00};
    EXPECT_EQ(0, memcmp(expected, b + 1, sizeof expected));  // text and a 16-bit zero
    // The wide view points into the record's own buffer just after the length byte; it is not a
    // copy.
    EXPECT_EQ((const void*)(b + 1), (const void*)s.WString());
    EXPECT_FALSE(s.ContainsOnlyASCII());

    string none;
    none.ConstructFromWString(wide, 0);
    EXPECT_EQ(nullptr, none.GetStringStorage());
    EXPECT_EQ(kNullWString, none.WString());

    AlertRecorder alerts;
    // Text not tagged UTF-16 has no wide view: the call raises an alert and returns the shared
    // empty wide string.
    EXPECT_EQ(kNullWString, string("abc").WString());
    EXPECT_TRUE(alerts.firedOnce("../Universal/string", 617, "0"));
}

TEST(String, ContainsOnlyASCII)
{
    EXPECT_TRUE(string().ContainsOnlyASCII());
    EXPECT_TRUE(Tagged("abc", kEncodingUTF8).ContainsOnlyASCII());
    // Both the bytes and the tag count. A high byte fails even under an ASCII tag, and on the next
    // line plain seven-bit bytes fail because of their tag.
    EXPECT_FALSE(Tagged("ab\xE9", kEncodingASCII).ContainsOnlyASCII());
    EXPECT_FALSE(Tagged("ab", 0x0103).ContainsOnlyASCII());
}

TEST(String, SubstringsShareWholeTextsAndGiveNilForNothing)
{
    string s = Tagged("abcdef", kEncodingMacRoman);
    stringStorage* r = s.GetStringStorage();
    // The shared column says whether the result must be the very record of s. With a length given,
    // a negative start uses up part of it: mid(s, -1, 2) covers positions -1 and 0 and yields "a",
    // while mid(s, -7, 3) ends before the text and yields nothing. Without a length, a negative
    // start gives the whole text.
    const struct { string result; const char* bytes; bool shared; } cases[] = {
        {left(s, 0), "", false},          {left(s, 2), "ab", false},
        {left(s, 6), "abcdef", true},     {left(s, 99), "abcdef", true},
        {right(s, -1), "", false},        {right(s, 2), "ef", false},
        {right(s, 6), "abcdef", true},    {mid(s, 6), "", false},
        {mid(s, 0), "abcdef", true},      {mid(s, -3), "abcdef", true},
        {mid(s, 4), "ef", false},         {mid(s, 1, 2), "bc", false},
        {mid(s, 4, 99), "ef", false},     {mid(s, 0, 6), "abcdef", true},
        {mid(s, -1, 2), "a", false},      {mid(s, 2, 0), "", false},
        {mid(s, 6, 1), "", false},        {mid(s, -7, 3), "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, BytesOf(c.result));
        // An empty result has no record, so there is no tag or sharing to check for it.
        if (!*c.bytes) {
            EXPECT_EQ(nullptr, c.result.GetStringStorage());
        } else {
            EXPECT_EQ(c.shared, c.result.GetStringStorage() == r) << c.bytes;
            EXPECT_EQ(kEncodingMacRoman, c.result.GetEncoding());
        }
    }
    // mid of a three-byte text from -1 for 2 gives its first byte.
    EXPECT_EQ("x", BytesOf(mid(string("xyz"), -1, 2)));
}

TEST(String, TrimmingRemovesSpacesAndTabs)
{
    string s = Tagged(" \t a b\t ", kEncodingUTF8);
    EXPECT_EQ("a b\t ", BytesOf(ltrim(s)));
    EXPECT_EQ(" \t a b", BytesOf(rtrim(s)));
    EXPECT_EQ("a b", BytesOf(trim(s)));
    EXPECT_EQ(kEncodingUTF8, trim(s).GetEncoding());
    EXPECT_EQ(nullptr, ltrim(string(" \t\t ")).GetStringStorage());
    EXPECT_EQ(nullptr, trim(string(" ")).GetStringStorage());
    string clean("ab");
    // With nothing to trim, the same record comes back instead of a copy.
    EXPECT_EQ(clean.GetStringStorage(), trim(clean).GetStringStorage());
}

TEST(String, ConcatenationKeepsOrCombinesEncodings)
{
    // ASCII with UTF-8: nothing converted, tagged UTF-8.
    string r = string("ab") + Tagged("\xC3\xA9", kEncodingUTF8);
    EXPECT_EQ("ab\xC3\xA9", BytesOf(r));
    EXPECT_EQ(kEncodingUTF8, r.GetEncoding());
    // Mac Roman e acute with UTF-8: the Mac Roman side is converted.
    r = Tagged("\x8E", kEncodingMacRoman) + Tagged("x", kEncodingUTF8);
    EXPECT_EQ("\xC3\xA9x", BytesOf(r));
    EXPECT_EQ(kEncodingUTF8, r.GetEncoding());
    // Unknown with anything: the bytes joined, tagged unknown.
    r = Tagged("\xE9", kEncodingUnknown) + Tagged("\xC3\xA9", kEncodingUTF8);
    EXPECT_EQ("\xE9\xC3\xA9", BytesOf(r));
    EXPECT_EQ(kEncodingUnknown, r.GetEncoding());
    // ASCII with Latin-1: tagged Latin-1.
    r = string("a") + Tagged("\xE9", kEncodingISOLatin1);
    EXPECT_EQ(kEncodingISOLatin1, r.GetEncoding());
    // UTF-16 with Latin-1: both in UTF-16.
    string u16;
    const wchar_t wide[] = {'a'};
    u16.ConstructFromWString(wide, 1);
    r = u16 + Tagged("\xE9", kEncodingISOLatin1);
    EXPECT_EQ(std::string("a\0\xE9\0", 4), BytesOf(r));
    EXPECT_EQ(kEncodingUTF16, r.GetEncoding());
    // The length byte is at 0 and the four text bytes at 1 to 4, so the closing zero takes 5 and
    // 6.
    EXPECT_EQ(0, r.PString()[5]);  // a UTF-16 text ends with a 16-bit zero
    EXPECT_EQ(0, r.PString()[6]);
    // Substring lengths count bytes, so 2 is one UTF-16 unit. Index 4 is the second byte of the
    // closing zero, which a substring must also write.
    EXPECT_EQ(0, right(r, 2).PString()[4]);

    // An empty side shares the other's record.
    string a("abc");
    EXPECT_EQ(a.GetStringStorage(), (a + string()).GetStringStorage());
    EXPECT_EQ(a.GetStringStorage(), (string() + a).GetStringStorage());
}

TEST(String, AppendingInPlaceNeverChangesASharedRecord)
{
    string a = Tagged("ab", kEncodingMacRoman);
    // The alias raises the count to two, so the append below has to leave the old record alone and
    // give a a new one.
    string alias = a;
    a += Tagged("cd", kEncodingMacRoman);
    EXPECT_EQ("abcd", BytesOf(a));
    EXPECT_EQ(kEncodingMacRoman, a.GetEncoding());
    EXPECT_EQ("ab", BytesOf(alias));

    a += Tagged("\xC3\xA9", kEncodingUTF8);  // different encodings: a = a + b
    EXPECT_EQ("abcd\xC3\xA9", BytesOf(a));
    EXPECT_EQ(kEncodingUTF8, a.GetEncoding());

    string empty;
    // An empty string has no tag of its own and takes that of the text appended to it.
    empty += Tagged("x", kEncodingUTF8);
    EXPECT_EQ(kEncodingUTF8, empty.GetEncoding());
    a += string();
    EXPECT_EQ("abcd\xC3\xA9", BytesOf(a));

    string t;
    t += "";
    EXPECT_EQ(nullptr, t.GetStringStorage());
    // Plain C text with a high byte says nothing about its encoding, so an empty string receiving
    // it is tagged unknown. Appended to tagged text, as with "yz" below, C text leaves the tag as
    // it is.
    t += "\xE9t";
    EXPECT_EQ(kEncodingUnknown, t.GetEncoding());
    t = Tagged("x", kEncodingUTF8);
    t += "yz";
    EXPECT_EQ("xyz", BytesOf(t));
    EXPECT_EQ(kEncodingUTF8, t.GetEncoding());
}

TEST(String, AppendingToAPrivateRecordGrowsItWithoutCopyingEachTime)
{
    string s = Tagged("start", kEncodingMacRoman);
    // A bare pointer is kept on purpose: a second string would raise the count, and appending
    // could then no longer grow the record in place.
    stringStorage* record = s.GetStringStorage();
    std::string expected = "start";
    for (int i = 0; i < 400; ++i) {
        // Three rounds add 1 + 5 + 5 = 11 bytes. Starting from 5, the text reaches 258 bytes on
        // the 69th append, so the loop also crosses the limit of the length byte.
        const char* piece = i % 3 ? "piece" : "\xA5";
        s += Tagged(piece, kEncodingMacRoman);
        expected += piece;
        ASSERT_EQ(record, s.GetStringStorage()) << "the record itself grows";
        ASSERT_EQ(expected, BytesOf(s));
        stringStorage* r = s.GetStringStorage();
        ASSERT_EQ(r->length + 2, r->bufferSize) << "the size field counts only the text";
        ASSERT_EQ(r->length > 255 ? 255 : r->length, r->buffer[0]);
        ASSERT_EQ(0, r->buffer[r->length + 1]);
    }
    EXPECT_EQ(kEncodingMacRoman, s.GetEncoding());
    s += "tail";  // NUL-terminated text the same way
    expected += "tail";
    EXPECT_EQ(record, s.GetStringStorage());
    EXPECT_EQ(expected, BytesOf(s));

    // Appending a string to itself, or a text inside its own buffer.
    string twice = Tagged("abc", kEncodingUTF8);
    // Source and target are the same buffer here, so growing it must not lose the bytes still to
    // be copied.
    twice += twice;
    EXPECT_EQ("abcabc", BytesOf(twice));
    // Offset 4 in "abcabc" points at "bc" inside the buffer being extended; the append must
    // deliver those two bytes even if growing moves the buffer.
    twice += twice.CString() + 4;
    EXPECT_EQ("abcabcbc", BytesOf(twice));

    // A UTF-16 text keeps its closing 16-bit zero.
    string wide;
    wide.ConstructFromWString(L"ab", 2);
    string more;
    more.ConstructFromWString(L"cd", 2);
    for (int i = 0; i < 100; ++i) wide += more;
    stringStorage* w = wide.GetStringStorage();
    EXPECT_EQ(4 + 400, w->length);
    // Three extra bytes instead of two: the length byte and a two-byte closing zero.
    EXPECT_EQ(w->length + 3, w->bufferSize);
    EXPECT_EQ(0, w->buffer[w->length + 1]);
    EXPECT_EQ(0, w->buffer[w->length + 2]);
    // Text fills indexes 1 to 404, so the last unit has its low byte at 403 and its high byte at
    // 404.
    EXPECT_EQ('d', w->buffer[w->length - 1]);  // the last unit, low byte first
}

TEST(String, AppendingOneByte)
{
    string s = string() + 'A';
    EXPECT_EQ("A", BytesOf(s));
    EXPECT_EQ(kEncodingASCII, s.GetEncoding());
    EXPECT_EQ(kEncodingUTF8, (Tagged("x", kEncodingUTF8) + 'A').GetEncoding());
    EXPECT_EQ(kEncodingISOLatin1, (Tagged("x", kEncodingISOLatin1) + 'A').GetEncoding());
    // A lone 0xE9 is not valid UTF-8, so the byte is appended as it is and the result loses its
    // UTF-8 tag.
    string high = Tagged("x", kEncodingUTF8) + (char)0xE9;
    EXPECT_EQ("x\xE9", BytesOf(high));
    EXPECT_EQ(kEncodingUnknown, high.GetEncoding());
}

TEST(String, ComparisonFoldsThroughMacRomanAfterACommonEncoding)
{
    string macRoman = Tagged("ABC", kEncodingMacRoman);
    string utf8 = Tagged("abc", kEncodingUTF8);
    EXPECT_EQ(0, macRoman.Compare(utf8));
    // With case kept, 'A' (0x41) sorts before 'a' (0x61), hence -1. The == and != operators follow
    // Compare and ignore case.
    EXPECT_EQ(-1, macRoman.CompareWithCase(utf8));
    EXPECT_TRUE(macRoman == utf8);
    EXPECT_FALSE(macRoman != utf8);
    EXPECT_EQ(-1, string("ab").Compare(string("abc")));
    EXPECT_EQ(1, string("b").Compare(string("abc")));
    EXPECT_EQ(0, string().Compare(string()));
    EXPECT_EQ(-1, string().Compare(string("a")));
    // Mac Roman e acute (0x8E) and E acute (0x83) fold together.
    EXPECT_EQ(0, Tagged("\x8E", kEncodingMacRoman).Compare(Tagged("\x83", kEncodingMacRoman)));
    // Folding is byte-wise through the Mac Roman table: once in UTF-8, e
    // acute and E acute still differ.
    EXPECT_NE(0, Tagged("\xE9", kEncodingISOLatin1).Compare(Tagged("\xC3\x89", kEncodingUTF8)));
    EXPECT_EQ(0, Tagged("\xE9", kEncodingISOLatin1).Compare(Tagged("\xC3\xA9", kEncodingUTF8)));

    EXPECT_EQ(0, string("abc").CompareWithCase("abc"));
    EXPECT_EQ(-1, string("ABC").CompareWithCase("abc"));
    EXPECT_TRUE(string("ABC") == "abc");
    EXPECT_TRUE(string("ABC") != "abd");
}

TEST(String, MutableCharCopiesASharedRecordFirst)
{
    string a("abc");
    string b = a;
    *a.MutableChar(1) = 'X';
    EXPECT_EQ("aXc", BytesOf(a));
    EXPECT_EQ("abc", BytesOf(b));
    // The write moved a to a record of its own, tag included, while b kept the old one.
    EXPECT_NE(a.GetStringStorage(), b.GetStringStorage());
    EXPECT_EQ(kEncodingASCII, a.GetEncoding());
    // A private record is changed in place.
    stringStorage* r = a.GetStringStorage();
    *a.MutableChar(0) = 'Y';
    EXPECT_EQ(r, a.GetStringStorage());
    EXPECT_EQ("YXc", BytesOf(a));

    // A freshly allocated buffer is filled through MutableChar.
    string fresh;
    // A null source with a length only reserves the space, so both positions must be written
    // before the text is read.
    fresh.ConstructFromBuffer(nullptr, 2);
    *fresh.MutableChar(0) = 'o';
    *fresh.MutableChar(1) = 'k';
    EXPECT_STREQ("ok", fresh.CString());
}

TEST(String, MutableCharOutsideTheTextGetsAScratchByte)
{
    string a("abc");
    {
        AlertRecorder alerts;
        // Position 3 equals the length and is already outside. The call still returns a writable
        // byte, so the caller's store lands somewhere harmless to the text.
        unsigned char* p = a.MutableChar(3);
        EXPECT_TRUE(alerts.firedOnce("../Universal/string", 738,
                                     "not (pos < 0 || pos >= Length())"));
        *p = 'Z';
    }
    {
        // A new recorder in its own block starts a fresh count, which firedOnce depends on.
        AlertRecorder alerts;
        a.MutableChar(-1);
        EXPECT_TRUE(alerts.firedOnce("../Universal/string", 738,
                                     "not (pos < 0 || pos >= Length())"));
    }
    EXPECT_EQ("abc", BytesOf(a));
    string empty;
    {
        AlertRecorder alerts;
        empty.MutableChar(2);
        // An empty string takes a separate check: position 0 is accepted silently, other positions
        // raise this alert, and no record is created either way.
        EXPECT_TRUE(alerts.firedOnce("../Universal/string", 747, "not pos"));
    }
    {
        AlertRecorder alerts;
        EXPECT_NE(nullptr, empty.MutableChar(0));
        EXPECT_EQ(0u, alerts.count());
    }
    EXPECT_EQ(nullptr, empty.GetStringStorage());
}

TEST(String, SetEncodingRetagsOnlyAPrivateRecordInPlace)
{
    string a("abc");
    stringStorage* r = a.GetStringStorage();
    // Only the tag changes; the bytes are not converted. With a single owner this can be done in
    // the existing record.
    a.SetEncoding(kEncodingUTF8);
    EXPECT_EQ(r, a.GetStringStorage());
    EXPECT_EQ(kEncodingUTF8, a.GetEncoding());

    string b = a;
    // The record is shared by now, so b gets a copy first; otherwise the tag of a would change
    // too.
    b.SetEncoding(kEncodingMacRoman);
    EXPECT_NE(r, b.GetStringStorage());
    EXPECT_EQ(kEncodingMacRoman, b.GetEncoding());
    EXPECT_EQ(kEncodingUTF8, a.GetEncoding());
    EXPECT_EQ("abc", BytesOf(b));

    string empty;
    // Without a record there is nowhere to keep a tag, so the call has no effect.
    empty.SetEncoding(kEncodingUTF8);
    EXPECT_EQ(nullptr, empty.GetStringStorage());
}

TEST(String, UnicodeAndUTF16Forms)
{
    EXPECT_EQ("\xE2\x98\xBA", BytesOf(UnicodeChar(0x263A, kEncodingUTF8)));
    EXPECT_EQ(kEncodingUTF8, UnicodeChar(0x263A, kEncodingUTF8).GetEncoding());
    string u = UnicodeChar(0x263A, kEncodingUTF16);
    EXPECT_EQ(std::string("\x3A\x26", 2), BytesOf(u));
    EXPECT_EQ(kEncodingUTF16, u.GetEncoding());
    // Above 0xFFFF a surrogate pair is needed: 0x1F600 - 0x10000 = 0xF600, which splits into
    // 0xD83D and 0xDE00, each stored low byte first.
    EXPECT_EQ(std::string("\x3D\xD8\x00\xDE", 4), BytesOf(UnicodeChar(0x1F600, kEncodingUTF16)));
    string mac = UnicodeChar(0xE9, kEncodingMacRoman);
    EXPECT_EQ("\x8E", BytesOf(mac));
    EXPECT_EQ(kEncodingMacRoman, mac.GetEncoding());
    // No conversion to code 1: the UTF-8 form stays, and says so.
    EXPECT_EQ(kEncodingUTF8, UnicodeChar(0xE9, 1).GetEncoding());
    // Asking for the unknown encoding gives the UTF-8 bytes but tags them unknown.
    string raw = UnicodeChar(0xE9, kEncodingUnknown);
    EXPECT_EQ("\xC3\xA9", BytesOf(raw));
    EXPECT_EQ(kEncodingUnknown, raw.GetEncoding());

    string utf8 = Tagged("\xC3\xA9", kEncodingUTF8);
    // Text already in the requested form is returned as the same record.
    EXPECT_EQ(utf8.GetStringStorage(), utf8.GetUTF8String().GetStringStorage());
    EXPECT_EQ("\xC3\xA9", BytesOf(Tagged("\xE9", kEncodingISOLatin1).GetUTF8String()));
    // Unknown text is taken as the system encoding (Latin-1) for UTF-16.
    string wide = Tagged("\xE9", kEncodingUnknown).GetUTF16String();
    EXPECT_EQ(std::string("\xE9\x00", 2), BytesOf(wide));
    EXPECT_EQ(kEncodingUTF16, wide.GetEncoding());
    EXPECT_EQ(u.GetStringStorage(), u.GetUTF16String().GetStringStorage());
    EXPECT_EQ(nullptr, string().GetUTF16String().GetStringStorage());
}

TEST(String, SplitStringAtACharacter)
{
    // A separator ends a field, so a final one adds no empty field after it: "a,b," gives two
    // fields and "," gives one empty field. Leading and doubled separators do produce empty
    // fields, and empty text gives none.
    const struct { const char* text; std::vector<std::string> fields; } cases[] = {
        {"a,b,", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {",", {""}},
        {"", {}},
        {"abc", {"abc"}},
        {",a", {"", "a"}},
        {"\xC3\xA9,\xE2\x82\xAC", {"\xC3\xA9", "\xE2\x82\xAC"}},
    };
    SimpleVector<string> fields;
    // The leftover entry, and the reuse of one vector for all cases, show that SplitString
    // replaces the old contents.
    fields.push_back(string("stale"));
    for (const auto& c : cases) {
        SplitString(Tagged(c.text, kEncodingUTF8), ',', fields);
        std::vector<std::string> got;
        for (unsigned long i = 0; i < fields.count; ++i) {
            got.push_back(BytesOf(fields[i]));
            if (fields[i].Length()) {
                EXPECT_EQ(kEncodingUTF8, fields[i].GetEncoding());
            }
        }
        EXPECT_EQ(c.fields, got) << c.text;
    }
    // The text is split in its UTF-8 form; the separator is a character.
    SplitString(Tagged("\xE9;x", kEncodingISOLatin1), 0xE9, fields);
    ASSERT_EQ(2u, fields.count);
    EXPECT_EQ(";x", BytesOf(fields[1]));

    AlertRecorder alerts;
    // A separator above 255 raises an alert but the split still takes place. The literal is broken
    // before "b" because the letter would otherwise be read as part of the hex escape.
    SplitString(Tagged("a\xE2\x82\xAC" "b", kEncodingUTF8), 0x20AC, fields);
    EXPECT_TRUE(alerts.firedOnce("../Universal/StringUtils", 35, "(unsigned long)sepChar <= 255"));
    ASSERT_EQ(2u, fields.count);
    EXPECT_EQ("a", BytesOf(fields[0]));
    EXPECT_EQ("b", BytesOf(fields[1]));
}

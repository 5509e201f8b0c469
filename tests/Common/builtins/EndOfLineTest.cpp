// EndOfLine values as text, the three platform endings, and the normalising
// of line endings in byte and UTF-16 text.
#include "Common/builtins/EndOfLine.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies by length and not up to a zero byte, so UTF-16 text, whose units may contain zero bytes,
// comes through whole. The encoding is reported only if the caller asks for it.
std::string Bytes(stringStorage* record, unsigned long* encoding = nullptr)
{
    const string text = OwningString(record);
    if (encoding) *encoding = text.GetEncoding();
    return std::string(text.CString(), (size_t)text.Length());
}

// Builds the text from a counted buffer, so zero bytes inside it are kept, and then tags it with
// the given encoding.
string Text(const std::string& bytes, unsigned long encoding = kEncodingASCII)
{
    string text;
    text.ConstructFromBuffer(bytes.data(), (long)bytes.size());
    text.SetEncoding(encoding);
    return text;
}

TEST(EndOfLineTest, ThePlatformEndingAndItsOperators)
{
    RuntimeObject* eol = RuntimeGetEndOfLineObject();
    ASSERT_NE(eol, nullptr);
    unsigned long encoding = 0;
    EXPECT_EQ(Bytes(RuntimeEndOfLine(eol), &encoding), "\n");
    EXPECT_EQ(encoding, kEncodingASCII);
    // The operator also answers without an object.
    EXPECT_EQ(Bytes(RuntimeEndOfLine(nullptr)), "\n");
    const string x("x");
    EXPECT_EQ(Bytes(RuntimeEndOfLineAdd(eol, x.GetStringStorage())), "\nx");
    EXPECT_EQ(Bytes(RuntimeEndOfLineAddRight(eol, x.GetStringStorage())), "x\n");
    // A null text adds nothing, which leaves the ending alone.
    EXPECT_EQ(Bytes(RuntimeEndOfLineAdd(eol, nullptr)), "\n");
    EXPECT_EQ(RuntimeEndOfLineCompare(eol, Text("\n").GetStringStorage()), 0);
    // "\n" is 10 and "\r" is 13, so the single line feed sorts first. Against null below, any text
    // is the greater.
    EXPECT_EQ(RuntimeEndOfLineCompare(eol, Text("\r\n").GetStringStorage()), -1);
    EXPECT_EQ(RuntimeEndOfLineCompare(eol, nullptr), 1);

    const struct {
        stringStorage* (*getter)(RuntimeObject*, int32_t);
        const char* bytes;
    } endings[] = {{getMacEndOfLine, "\r"}, {getWin32EndOfLine, "\r\n"}, {getUNIXEndOfLine, "\n"}};
    for (const auto& e : endings) {
        stringStorage* first = e.getter(eol, 0);
        first->encoding = kEncodingUTF8;  // whoever changes it, the next call tags it ASCII again
        stringStorage* second = e.getter(nullptr, 0);
        EXPECT_EQ(first, second) << "one shared text";
        EXPECT_EQ(Bytes(second, &encoding), e.bytes);
        EXPECT_EQ(encoding, kEncodingASCII);
        // Both getter calls returned the same record; this gives back the reference from the
        // first.
        RuntimeUnlockString(first);
    }
    RuntimeUnlockObject(eol);

    ObjectDefinition* definition = EndOfLineClass();
    EXPECT_EQ(std::string(definition->className.CString()), "EndOfLine");
    EXPECT_EQ(definition->objectSize, 28);
    int methods = 0;
    for (ObjectMethod* m = definition->methods; m; m = m->Next()) ++methods;
    EXPECT_EQ(methods, 4);
}

// A carriage return directly followed by a line feed is one ending, and either of them alone is
// one as well. So "\r\n\r" holds two endings, and so does "\n\r", where the order is reversed.
// Replacing "\n" by "\n\n" gives exactly two, as inserted text is not searched again.
TEST(EndOfLineTest, ReplaceLineEndingsNormalisesEveryEnding)
{
    const struct {
        std::string source, with, result;
    } cases[] = {
        {"a\r\nb\rc\nd", "\r\n", "a\r\nb\r\nc\r\nd"},
        {"\r\n\r", "\n", "\n\n"},
        {"a\n\rb", "|", "a||b"},
        {"a\r\nb\n", "", "ab"},
        {"plain", "\r\n", "plain"},
        {"\n", "\n\n", "\n\n"},
    };
    for (const auto& c : cases) {
        unsigned long encoding = 0;
        // Source and replacement carry different encodings, so the check can tell whose tag the
        // result takes.
        const string source = Text(c.source, kEncodingISOLatin1);
        EXPECT_EQ(Bytes(RuntimeReplaceLineEndings(source.GetStringStorage(), Text(c.with).GetStringStorage()),
                        &encoding),
                  c.result);
        EXPECT_EQ(encoding, kEncodingISOLatin1) << "the source's encoding";
    }
    EXPECT_EQ(RuntimeReplaceLineEndings(nullptr, Text("\n").GetStringStorage()), nullptr);

    // UTF-16 text: whole units only, the replacement converted to it; a
    // byte pair that straddles two units is no line ending.
    const std::u16string wide = u"a\r\nb\u0d0a\rc";
    // In little-endian order the unit 0d0a is stored as the bytes 0A 0D, which a search by bytes
    // would take for line endings. Only the real pair and the lone "\r" before "c" count, so the
    // text grows by one unit, from 14 bytes to 16.
    const string source = Text(std::string((const char*)wide.data(), wide.size() * 2), kEncodingUTF16);
    unsigned long encoding = 0;
    const std::string result =
        Bytes(RuntimeReplaceLineEndings(source.GetStringStorage(), Text("\r\n").GetStringStorage()), &encoding);
    const std::u16string expected = u"a\r\nb\u0d0a\r\nc";
    EXPECT_EQ(result, std::string((const char*)expected.data(), expected.size() * 2));
    EXPECT_EQ(encoding, kEncodingUTF16);
}

}  // namespace

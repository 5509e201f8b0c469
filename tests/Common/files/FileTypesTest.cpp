/*
 * Checks the registry of file types: finding a type by the end of a file name, turning a list of
 * type names into four-character codes, listing all extensions, and loading a stored list. The
 * entries form a linked list that starts at the global gFileTypes, and lookups depend on the order
 * of registration. The fixture therefore clears that global around each test, and tests fill it
 * through Register or, in the last one, from a stream in memory.
 */
#include "Common/files/FileTypes.h"
#include "Universal/FileIO/MemoryStreams.h"

#include <string.h>

#include <gtest/gtest.h>

namespace {

// Each test starts from an empty registry and leaves it empty, so that the
// order of registration is the test's own.
class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override { gFileTypes = nullptr; }
    void TearDown() override
    {
        // The next pointer is read before the entry is deleted, because the entry holds it.
        // Entries are freed with delete, so they must have been made with new.
        while (gFileTypes) {
            FileTypeEntry* next = gFileTypes->next;
            delete gFileTypes;
            gFileTypes = next;
        }
    }
    static void Register(const char* name, const char* creator, const char* type, const char* extensions)
    {
        const string n(name), c(creator), t(type), e(extensions);
        RuntimeRegisterFileType(n.GetStringStorage(), c.GetStringStorage(), t.GetStringStorage(),
                                e.GetStringStorage());
    }
};

TEST_F(FileTypesTest, TheFirstRegisteredTypeWithAMatchingExtensionWins)
{
    Register("Plain", "ttxt", "TEXT", ".txt;.text");
    Register("Other", "ogle", "TEXT", ".txt");
    Register("Nothing", "none", "NONE", "");
    Register("Bare", "bare", "BARE", "doc");
    // Case is ignored, and an extension is compared with the end of the name: "doc" was registered
    // without a dot, so "letterdoc" matches as well as "letter.doc". Plain and Other both claim
    // .txt and the earlier one wins. The entry without extensions matches neither "README" nor the
    // empty name.
    struct Case {
        const char* fileName;
        const char* type;
    } cases[] = {
        {"README.TXT", "Plain"}, {"notes.text", "Plain"},  {"README", ""},
        {"letter.doc", "Bare"},  {"letterdoc", "Bare"},    {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(getFileType(string(c.fileName)).CString(), c.type) << c.fileName;
}

TEST_F(FileTypesTest, AnEmptyFieldOfTheExtensionsMatchesNothing)
{
    // The closing semicolon leaves an empty field after ".abc". Every name ends in the empty text,
    // so without a check photo.png would be taken for this type.
    Register("Trailing", "trai", "TRAI", ".abc;");
    EXPECT_STREQ(getFileType(string("photo.png")).CString(), "");
    EXPECT_STREQ(getFileType(string("x.ABC")).CString(), "Trailing");
}

TEST_F(FileTypesTest, CreatorAndTypeCodesArePaddedAndEmptyMeansAny)
{
    Register("Short", "ab", "", ".s");
    uint32_t creator, type;
    gFileTypes->getCreatorType(creator, type);
    // The codes are compared as bytes in memory, not as numbers, so the result does not depend on
    // the host's byte order.
    EXPECT_EQ(memcmp(&creator, "ab  ", 4), 0);
    EXPECT_EQ(memcmp(&type, "????", 4), 0);
}

TEST_F(FileTypesTest, TypeListsHoldDistinctCodesAndStopAtAnyType)
{
    Register("Plain", "ttxt", "TEXT", ".txt");
    Register("Also plain", "ttxt", "TEXT", ".text");
    Register("Anything", "anyt", "????", ".any");
    string codes;
    // Starts as true so that the first call has to clear it.
    bool anyType = true;

    // The two plain types share TEXT, which is listed once. PICT is no registered name but has
    // four characters, so it is taken as a code; "toolong" and "abc" are neither and are dropped.
    // That makes 8 bytes, read from PString() after its length byte.
    getFileTypeList(string("plain;Also Plain;PICT;toolong;abc"), codes, anyType);
    EXPECT_FALSE(anyType);
    EXPECT_EQ(codes.Length(), 8);
    EXPECT_EQ(memcmp(codes.PString() + 1, "TEXTPICT", 8), 0);

    getFileTypeList(string("Plain;Anything;PICT"), codes, anyType);
    EXPECT_TRUE(anyType);
    EXPECT_EQ(codes.Length(), 4);

    getFileTypeList(string("PICT;????;TEXT"), codes, anyType);
    EXPECT_TRUE(anyType);
    EXPECT_EQ(codes.Length(), 4);
}

TEST_F(FileTypesTest, AllExtensionsAreListedInRegistrationOrder)
{
    Register("A", "aaaa", "AAAA", ".a;.aa");
    Register("B", "bbbb", "BBBB", ".b");
    string list;
    long count = 0;
    GetAllFileTypes(list, count);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(list.CString(), ".a;.aa;.b;");
}

// A stored list: an encoded count, then four encoded strings per entry.
void WriteEncodedString(FileHandle& stream, const char* text)
{
    const int length = (int)strlen(text);
    ASSERT_TRUE(stream.WriteEncodedInt(length));
    // An empty string is just its zero length. A failed ASSERT leaves this helper and not the test
    // that called it.
    if (length) ASSERT_TRUE(stream.WriteData(text, length));
}

TEST_F(FileTypesTest, ALoadedListReplacesTheRegistryAndABrokenOneChangesNothing)
{
    // Serves as the marker: while .old is still found, a failed load has left the registry as it
    // was.
    Register("Old", "oooo", "OOOO", ".old");
    FileHandle stream;
    ASSERT_TRUE(stream.WriteEncodedInt(2));
    for (const char* text : {"Text", "ttxt", "TEXT", ".txt;.text", "Any", "", "????", ".txt;.bin"})
        WriteEncodedString(stream, text);
    const int whole = stream.GetLength();

    // Cut short, a length too large for what is left, a negative count.
    for (int cut : {whole - 1, 3}) {
        ASSERT_TRUE(stream.SetLength(cut));
        ASSERT_TRUE(stream.SeekFromStart(0));
        EXPECT_FALSE(LoadRuntimeFileTypes(stream)) << cut;
        EXPECT_STREQ(getFileType(string("a.old")).CString(), "Old");
    }
    FileHandle lying;
    ASSERT_TRUE(lying.WriteEncodedInt(1));
    // The length claims a billion bytes where none follow, so it has to be checked against what is
    // left in the stream.
    ASSERT_TRUE(lying.WriteEncodedInt(1000000000));
    ASSERT_TRUE(lying.SeekFromStart(0));
    EXPECT_FALSE(LoadRuntimeFileTypes(lying));
    FileHandle negative;
    ASSERT_TRUE(negative.WriteEncodedInt(-1));
    ASSERT_TRUE(negative.SeekFromStart(0));
    EXPECT_FALSE(LoadRuntimeFileTypes(negative));
    EXPECT_STREQ(getFileType(string("a.old")).CString(), "Old");

    FileHandle good;
    ASSERT_TRUE(good.WriteEncodedInt(2));
    for (const char* text : {"Text", "ttxt", "TEXT", ".txt;.text", "Any", "", "????", ".txt;.bin"})
        WriteEncodedString(good, text);
    ASSERT_TRUE(good.SeekFromStart(0));
    ASSERT_TRUE(LoadRuntimeFileTypes(good));
    EXPECT_STREQ(getFileType(string("a.old")).CString(), "");
    // Both loaded entries claim .txt. Text answers because it is first in the stream, so loading
    // must keep the stored order.
    EXPECT_STREQ(getFileType(string("NOTES.TXT")).CString(), "Text");
    EXPECT_STREQ(getFileType(string("x.bin")).CString(), "Any");
    string codes;
    bool anyType = false;
    getFileTypeList(string("Text;Any"), codes, anyType);
    EXPECT_TRUE(anyType);
    EXPECT_EQ(codes.Length(), 4);
}

}  // namespace

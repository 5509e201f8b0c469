#include "Common/files/FileTypes.h"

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
    Register("Trailing", "trai", "TRAI", ".abc;");
    EXPECT_STREQ(getFileType(string("photo.png")).CString(), "");
    EXPECT_STREQ(getFileType(string("x.ABC")).CString(), "Trailing");
}

TEST_F(FileTypesTest, CreatorAndTypeCodesArePaddedAndEmptyMeansAny)
{
    Register("Short", "ab", "", ".s");
    uint32_t creator, type;
    gFileTypes->getCreatorType(creator, type);
    EXPECT_EQ(memcmp(&creator, "ab  ", 4), 0);
    EXPECT_EQ(memcmp(&type, "????", 4), 0);
}

TEST_F(FileTypesTest, TypeListsHoldDistinctCodesAndStopAtAnyType)
{
    Register("Plain", "ttxt", "TEXT", ".txt");
    Register("Also plain", "ttxt", "TEXT", ".text");
    Register("Anything", "anyt", "????", ".any");
    string codes;
    bool anyType = true;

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

}  // namespace

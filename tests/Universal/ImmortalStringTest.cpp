#include "Universal/StringStorage.h"

#include <gtest/gtest.h>

#include <string.h>

#include "Universal/QZString.h"
#include "Universal/StringEntryPoints.h"

namespace {

// Stands for an application image's data section holding a string literal:
// the record and its buffer, with whatever count the image wrote.
struct LiteralSection {
    stringStorage record;
    unsigned char buffer[8];
};
LiteralSection sSection;

class ImmortalString : public ::testing::Test {
protected:
    void SetUp() override
    {
        memcpy(sSection.buffer, "\x05hello", 7);
        sSection.record = {1, sSection.buffer, 7, 5, kEncodingASCII};
        ASSERT_TRUE(RegisterImmortalStringArea(&sSection, sizeof sSection));
    }
    void TearDown() override { UnregisterImmortalStringArea(&sSection); }

    void ExpectUntouched()
    {
        EXPECT_EQ(1, sSection.record.refCount);
        EXPECT_EQ(sSection.buffer, sSection.record.buffer);
        EXPECT_EQ(5, sSection.record.length);
        EXPECT_EQ(kEncodingASCII, sSection.record.encoding);
        EXPECT_EQ(0, memcmp(sSection.buffer, "\x05hello", 7));
    }
};

}  // namespace

TEST_F(ImmortalString, RegisteredAreaMakesItsRecordsImmortal)
{
    EXPECT_TRUE(IsImmortalString(&sSection.record));
    string heap("hello");
    EXPECT_FALSE(IsImmortalString(heap.GetStringStorage()));
    EXPECT_FALSE(IsImmortalString(nullptr));
    UnregisterImmortalStringArea(&sSection);
    EXPECT_FALSE(IsImmortalString(&sSection.record));
    ASSERT_TRUE(RegisterImmortalStringArea(&sSection, sizeof sSection));
}

TEST_F(ImmortalString, ReferencesNeitherCountNorFree)
{
    stringStorage* r = &sSection.record;
    // More releases than references: a mortal record would be freed (and
    // its static memory handed to the allocator) at the first.
    RuntimeUnlockString(r);
    RuntimeUnlockString(r);
    EXPECT_EQ(r, RuntimeLockString(r));
    {
        string a(r);
        string b = a;
        RuntimeLockUnlockStrings(nullptr, r);
    }
    ExpectUntouched();
}

TEST_F(ImmortalString, ChangesGoToACopy)
{
    string s(&sSection.record);
    *s.MutableChar(0) = 'J';
    EXPECT_STREQ("Jello", s.CString());
    EXPECT_NE(&sSection.record, s.GetStringStorage());
    EXPECT_EQ(1, s.GetStringStorage()->refCount);

    string t(&sSection.record);
    t.SetEncoding(kEncodingUTF8);
    EXPECT_EQ(kEncodingUTF8, t.GetEncoding());
    EXPECT_NE(&sSection.record, t.GetStringStorage());

    string sum = string(&sSection.record) + string(" world");
    EXPECT_STREQ("hello world", sum.CString());

    // Its only holder is no owner: appending goes to a copy too.
    string appended(&sSection.record);
    appended += string(" there");
    appended += "!";
    EXPECT_STREQ("hello there!", appended.CString());
    ExpectUntouched();
}

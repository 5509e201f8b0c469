// SaveInfo strings of Unix folder items: the bytes written for each mode,
// relative paths, and what the reader makes of good, moved and bad strings.
#include "UnixFolderItemFixture.h"

#include <stdio.h>

namespace {

// The most significant byte comes first: 100 becomes 00 00 00 64.
std::string Big32(uint32_t n)
{
    return std::string{(char)(n >> 24), (char)(n >> 16), (char)(n >> 8), (char)n};
}

// A record is a tag byte, a zero byte, the length of the data in four bytes, then the data. Rec(9,
// "skip") is therefore 6 + 4 = 10 bytes long.
std::string Rec(int tag, const std::string& data)
{
    return std::string{(char)tag, 0} + Big32((uint32_t)data.size()) + data;
}

std::string Header(int mode, int version = 1)
{
    // The length 4 is given explicitly because the text begins with a zero byte, where a plain C
    // string would already end. With version and mode the header has 6 bytes.
    return std::string("\x00\xF1\xD1\x73", 4) + (char)version + (char)mode;
}

// Enough ".." steps to climb above the root from any scratch folder.
std::string Climb()
{
    std::string steps;
    for (int i = 0; i < 40; ++i) steps += "..\\";
    return steps;
}

// The records that close a string the writer makes: a one-byte 1 under tag 3, a one-byte 0 under
// tag 4 and an empty record with tag 0.
const std::string kTail = Rec(3, std::string(1, '\1')) + Rec(4, std::string(1, '\0')) + Rec(0, "");

class SaveInfoTest : public UnixFolderItemTest {
protected:
    void SetUp() override
    {
        // Parents stand before their children, because MakeFolder makes one level at a time.
        for (const char* folder : {"home", "home/u", "home/u/docs", "home/u/docs/x", "home/u/docs/x/y", "home/u/pics"})
            MakeFolder(folder);
        MakeFile("home/u/pics/a.png", "png");
        MakeFile("home/u/docs/x/y/f.txt");
        MakeFile("home/u/docs/letter.txt");
    }
    std::string Relative(const std::string& item, const std::string& base)
    {
        ItemPtr i = Item(At(item)), b = Item(At(base));
        return T(Unix(i)->GetRelativePath(Unix(b)));
    }
    // The bytes go in with their length, so the zero bytes in them survive. The caller owns the
    // item; it is null when the reader makes none.
    ItemPtr Read(const std::string& bytes, FolderItemImp* base)
    {
        return ItemPtr(FolderItemImpUnix::ConstructFromSaveInfoString(S(bytes), base));
    }
};

TEST_F(SaveInfoTest, TheWriterLaysOutTheRecordsOfEachMode)
{
    ItemPtr file = Item(At("home/u/pics/a.png")), base = Item(At("home/u/docs"));
    const std::string absolute = At("home/u/pics/a.png");
    const std::string relative = "..\\pics\\a.png";
    // Mode 0 writes the relative record before the absolute one, mode 1 the relative one alone and
    // mode 2 the absolute one alone. Without a base, mode 0 is written as mode 2, in the header as
    // well. Mode 7 keeps its number but gets four zero bytes in place of path records.
    const struct {
        int mode;
        bool withBase;
        std::string expected;
    } cases[] = {
        {0, true, Header(0) + Rec(2, relative) + Rec(1, absolute) + kTail},
        {1, true, Header(1) + Rec(2, relative) + kTail},
        {2, true, Header(2) + Rec(1, absolute) + kTail},
        {0, false, Header(2) + Rec(1, absolute) + kTail},  // no base: absolute only
        {7, true, Header(7) + std::string(4, '\0') + kTail},
    };
    for (const auto& c : cases) {
        const string info = file->GetSaveInfo(c.withBase ? base.get() : nullptr, (eSaveInfoMode)c.mode);
        EXPECT_EQ(T(info), c.expected) << c.mode << " " << c.withBase;
        EXPECT_TRUE(FolderItemImp::IsSaveInfoString(info));
    }
}

TEST_F(SaveInfoTest, RelativePathsClimbAndDescendWithBackslashes)
{
    // The shared leading folders are dropped, each folder left in the base becomes "..\", and the
    // rest of the item's path follows. From home/u/docs to home/u/pics/a.png that is one step up,
    // then pics\a.png. A folder item ends in "\".
    const struct {
        std::string item, base, expected;
    } cases[] = {
        {"home/u/pics/a.png", "home/u/docs", "..\\pics\\a.png"},
        {"home/u/docs/x/y/f.txt", "home/u/docs", "x\\y\\f.txt"},
        {"home/u/docs/x/y/f.txt", "home/u/docs/letter.txt", "x\\y\\f.txt"},  // a file base: its folder
        // Paths are not normalised: ".." counts as a folder of the base.
        {"home/u/docs/letter.txt", "home/u/docs/x/../letter.txt", "..\\..\\letter.txt"},
        {"home/u/docs/x", "home/u/docs", "x\\"},
        {"home/u/docs", "home/u/docs", ""},
        {"home/u/pics", "home/u/docs/x/y", "..\\..\\..\\pics\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(Relative(c.item, c.base), c.expected) << c.item << " from " << c.base;

    // Folders whose names differ only by case are different folders.
    MakeFolder("Case");
    // This needs a file system that tells the two names apart; elsewhere making the second folder
    // fails.
    MakeFolder("case");
    MakeFile("case/f");
    EXPECT_EQ(Relative("case/f", "Case"), "..\\case\\f");
}

TEST_F(SaveInfoTest, TheReaderFindsTheFileAgainAlsoAfterItsTreeMoved)
{
    ItemPtr file = Item(At("home/u/pics/a.png")), base = Item(At("home/u/docs"));
    const string info = file->GetSaveInfo(base.get(), kSaveInfoDefaultMode);
    ItemPtr back = Read(T(info), base.get());
    EXPECT_EQ(PathOf(back.get()), At("home/u/pics/a.png"));

    // Renaming the top folder makes the absolute record stale, while the relative one still holds
    // from the base's new place.
    ASSERT_EQ(rename(At("home").c_str(), At("data").c_str()), 0);
    ItemPtr movedBase = Item(At("data/u/docs"));
    ItemPtr found = Read(T(info), movedBase.get());
    EXPECT_EQ(PathOf(found.get()), At("data/u/pics/a.png")) << "the relative path is preferred";
    EXPECT_TRUE(found->Exists());
    // Looking for the file must leave no error behind on the item that is returned.
    EXPECT_EQ(found->mLastErrorCode, 0);

    ItemPtr withoutBase = Read(T(info), nullptr);
    EXPECT_EQ(PathOf(withoutBase.get()), At("home/u/pics/a.png")) << "the absolute record, written last";

    // Neither exists: still an item, the relative candidate preferred.
    ItemPtr elsewhere = Item(At("data/u/docs/x/y"));
    ItemPtr missing = Read(T(info), elsewhere.get());
    EXPECT_EQ(PathOf(missing.get()), At("data/u/docs/x/pics/a.png"));
    EXPECT_FALSE(missing->Exists());
}

TEST_F(SaveInfoTest, TheReaderTable)
{
    ItemPtr base = Item(At("home/u/docs"));
    const std::string docs = At("home/u/docs");
    // More steps up than there are folders, so this relative path leads nowhere.
    const std::string climb = Climb() + "x";
    // A wrong signature or a string too short for one gives no item. With the right signature but
    // no usable record the item has an empty path, as for mode 9 or a string cut off within a
    // record. A relative path that climbs too far gives no item, unless an absolute record can
    // stand in.
    const struct {
        std::string bytes;
        bool withBase;
        const char* expected;  // null: no item
    } cases[] = {
        {Header(2) + Rec(1, "/some/where") + kTail, true, "/some/where"},
        {Header(2, 200) + Rec(1, "/any/version") + kTail, false, "/any/version"},
        {Header(1) + Rec(2, "x\\y\\f.txt") + kTail, true, nullptr},  // checked below: the base's child
        {Header(1) + Rec(2, climb) + kTail, true, nullptr},
        {Header(1) + Rec(2, "x\\y\\") + kTail, true, nullptr},
        // Mixed steps go down and up again.
        {Header(1) + Rec(2, "x\\..\\letter.txt") + kTail, true, nullptr},
        {Header(0) + Rec(2, climb) + Rec(1, "/abs/only") + kTail, true, "/abs/only"},
        {Header(0) + Rec(2, climb) + kTail, true, nullptr},
        // Unknown tags are skipped; a record running past the end ends reading.
        {Header(2) + Rec(9, "skip") + Rec(1, "/after/skip") + kTail, true, "/after/skip"},
        {Header(2) + Rec(1, "/first") + std::string{1, 0} + Big32(100) + "/short", true, "/first"},
        {Header(2) + std::string{1, 0, 0}, true, ""},
        {Header(9) + Rec(1, "/ignored") + kTail, true, ""},
        {std::string("\x00\xF1\xD1\x73", 4), false, ""},
        {std::string("\x00\xF1\xD1\x72\x01\x02", 6) + Rec(1, "/x"), true, nullptr},
        {"abc", true, nullptr},
        {"", true, nullptr},
    };
    // These entries belong to the cases by position: cases 2, 4 and 5 expect a path below docs,
    // which is not a constant and so cannot stand in the table. A new row among the first six
    // shifts them, and this list must change with it.
    const char* special[] = {nullptr, nullptr, "x/y/f.txt", nullptr, "x/y", "letter.txt"};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        ItemPtr item = Read(c.bytes, c.withBase ? base.get() : nullptr);
        std::string expected = c.expected ? c.expected : "(nil)";
        if (i < sizeof special / sizeof special[0] && special[i]) expected = docs + "/" + special[i];
        EXPECT_EQ(PathOf(item.get()), expected) << "case " << i;
    }
}

TEST_F(SaveInfoTest, AbsolutePathsFromRelativeOnes)
{
    ItemPtr base = Item(At("home/u/docs"));
    ItemPtr letter = Item(At("home/u/docs/letter.txt"));
    // The results carry no trailing "/", even for folders. Three steps up from home/u/docs reach
    // the scratch folder itself, and climbing past the root gives an empty string.
    const struct {
        std::string relative, expected;
    } cases[] = {
        {"", At("home/u/docs")},
        {"..\\pics\\a.png", At("home/u/pics/a.png")},
        {"x\\y\\", At("home/u/docs/x/y")},
        {"..\\..\\..", Root()},
        {Climb(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(T(FolderItemImpUnix::RelativePathToAbsolutePath(S(c.relative), Unix(base))), c.expected)
            << c.relative;
        EXPECT_EQ(T(FolderItemImpUnix::RelativePathToAbsolutePath(S(c.relative), Unix(letter))), c.expected)
            << "a file base stands for its folder: " << c.relative;
    }
    // The recorder starts after the loop, so firedOnce judges the call with the nil base alone.
    AlertRecorder alerts;
    EXPECT_EQ(T(FolderItemImpUnix::RelativePathToAbsolutePath(S("a"), nullptr)), "");
    EXPECT_TRUE(alerts.firedOnce("../Common/FolderItemImpUnix", 0, "relFold",
                                 "We're trying to get a path relative to a nil folder item when constructing "
                                 "from a SaveInfo string."));
}

}  // namespace

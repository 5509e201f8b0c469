// The global function GetFolderItem and the FolderItem method GetRelative:
// items from paths in each path mode and from SaveInfo strings, absolute or
// relative to a folder.
#include "Common/Linux/UnixFolderItemFixture.h"

#include "Common/files/FolderItemObject.h"
#include "Common/kernel/RuntimeObject.h"
#include "support/RaiseRecorder.h"

extern "C" {
RuntimeObject* RuntimeGetFolderItem(stringStorage* path, int32_t mode);
RuntimeObject* FolderItemGetRelative(RuntimeObject* object, stringStorage* saveInfo);
}

namespace {

class FolderItemPaths : public UnixFolderItemTest {
protected:
    std::string Get(const std::string& path, int32_t mode = 0)
    {
        const string text = S(path);
        return TakePath(RuntimeGetFolderItem(text.GetStringStorage(), mode));
    }
};

TEST_F(FolderItemPaths, GetFolderItemTakesPathsAndSaveInfoStrings)
{
    MakeFolder("docs");
    MakeFile("docs/a.txt", "a");
    MakeLink("link", At("docs/a.txt"));
    const std::string app = T(FolderItemImpUnix::GetAppFolderPath());
    struct Case {
        std::string path;
        int32_t mode;
        std::string item;
    } cases[] = {
        {At("docs"), 0, At("docs/")},
        {At("docs/a.txt"), 0, At("docs/a.txt")},
        {At("missing"), 0, At("missing")},
        // A link is resolved to its target.
        {At("link"), 0, At("docs/a.txt")},
        // A name and the empty path lie in the application's folder.
        {"beside.qzd", 0, app + "beside.qzd"},
        {"", 0, app},
        // A path holding a NUL byte is refused.
        {At("docs") + std::string(1, '\0') + "x", 0, "(nil)"},
        {At("docs"), 1, At("docs/")},
        {At("docs"), 2, "(nil)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.item, Get(c.path, c.mode)) << c.path << " mode " << c.mode;

    // A SaveInfo string without a base is read by its absolute path.
    ItemPtr file = Item(At("docs/a.txt"));
    EXPECT_EQ(At("docs/a.txt"), Get(T(file->GetSaveInfo(nullptr, kSaveInfoAbsoluteMode))));
}

TEST_F(FolderItemPaths, AShellPathMustBeAbsolute)
{
    RaiseRecorder raises;
    EXPECT_EQ("(nil)", Get("relative/path", 1));
    ASSERT_EQ(std::vector<std::string>{"UnsupportedFormatException"}, raises.raised());
    EXPECT_EQ("Passing non-absolute shell paths is not currently supported", raises.messages()[0]);
}

TEST_F(FolderItemPaths, GetRelativeReadsASaveInfoStringFromTheFolder)
{
    MakeFolder("docs");
    MakeFolder("pics");
    MakeFile("pics/a.png");
    ItemPtr base = Item(At("docs"));
    ItemPtr picture = Item(At("pics/a.png"));
    const string relative = picture->GetSaveInfo(base.get(), kSaveInfoRelativeMode);
    RuntimeObject* folder = NewFolderItemObject(Item(At("docs")).release());
    EXPECT_EQ(At("pics/a.png"), TakePath(FolderItemGetRelative(folder, relative.GetStringStorage())));
    // Bytes that are no SaveInfo string name nothing.
    const string plain = S("pics/a.png");
    EXPECT_EQ("(nil)", TakePath(FolderItemGetRelative(folder, plain.GetStringStorage())));
    RuntimeUnlockObject(folder);

    RaiseRecorder raises;
    EXPECT_EQ("(nil)", TakePath(FolderItemGetRelative(nullptr, relative.GetStringStorage())));
    EXPECT_EQ(std::vector<std::string>{"NilObjectException"}, raises.raised());
}

}  // namespace

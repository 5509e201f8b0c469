// Special folders under a HOME fixture, the fixed Unix folders, volumes and
// temporary files, as the language's global functions return them.
#include "UnixFolderItemFixture.h"

#include "Common/files/FolderItemObject.h"
#include "Common/kernel/RuntimeObject.h"

#include <stdlib.h>

#include <set>

extern "C" {
// C linkage leaves the types out of the linked name, so a wrong parameter or return type in these
// declarations would still link and go wrong only at run time.
RuntimeObject* getAppleMenuFolder();
RuntimeObject* getControlPanelsFolder();
RuntimeObject* getExtensionsFolder();
RuntimeObject* getStartupItemsFolder();
RuntimeObject* getShutdownItemsFolder();
RuntimeObject* getFontsFolder();
RuntimeObject* getDesktopFolder();
RuntimeObject* getPreferencesFolder();
RuntimeObject* getApplicationSupportFolder();
RuntimeObject* GetDocumentsFolder();
RuntimeObject* getTrashFolder();
RuntimeObject* getSystemFolder();
RuntimeObject* getTemporaryItemsFolder();
int32_t getVolumeCount();
RuntimeObject* getVolume(int32_t index);
RuntimeObject* getTemporaryFolderItem();
}

namespace {

// HOME belongs to the whole process, so the fixture saves it, points it at a scratch folder and
// puts it back. Without the last step, later tests in the same program would see this test's
// folder.
class SpecialFoldersTest : public UnixFolderItemTest {
protected:
    void SetUp() override
    {
        const char* home = getenv("HOME");
        // An unset HOME and an empty one are different states. The flag keeps them apart, so that
        // TearDown can unset the variable instead of setting it to "".
        mHadHome = home != nullptr;
        // The text is copied at once, because the pointer from getenv may no longer hold the old
        // value after the setenv below.
        if (home) mSavedHome = home;
        MakeFolder("home");
        setenv("HOME", At("home").c_str(), 1);
    }
    void TearDown() override
    {
        if (mHadHome)
            setenv("HOME", mSavedHome.c_str(), 1);
        else
            unsetenv("HOME");
    }

    bool mHadHome = false;
    std::string mSavedHome;
};

TEST_F(SpecialFoldersTest, UserFoldersFallBackToTheHomeFolder)
{
    // The trailing "/" is part of the expectation: the path of an existing folder carries one.
    const std::string home = At("home/");
    EXPECT_EQ(TakePath(getDesktopFolder()), home) << "neither Desktop nor .gnome-desktop";
    EXPECT_EQ(TakePath(GetDocumentsFolder()), home);
    EXPECT_EQ(TakePath(getPreferencesFolder()), home);
    EXPECT_EQ(TakePath(getApplicationSupportFolder()), home);
    EXPECT_EQ(TakePath(getTrashFolder()), "(nil)") << "no .Trash";

    // A plain file in a folder's place must not count as that folder. Desktop therefore falls
    // through to the second choice, and .Trash, which has no fallback, gives nil.
    MakeFile("home/Desktop");
    MakeFolder("home/.gnome-desktop");
    MakeFile("home/.Trash");
    EXPECT_EQ(TakePath(getDesktopFolder()), home + ".gnome-desktop/") << "Desktop is a file";
    EXPECT_EQ(TakePath(getTrashFolder()), "(nil)") << ".Trash is a file";

    // The files have to go first, since mkdir fails on a name that is taken. The folder
    // .gnome-desktop stays, so the next check also shows that Desktop is preferred to it.
    ASSERT_EQ(unlink(At("home/Desktop").c_str()), 0);
    ASSERT_EQ(unlink(At("home/.Trash").c_str()), 0);
    MakeFolder("home/Desktop");
    MakeFolder("home/Documents");
    MakeFolder("home/.Trash");
    EXPECT_EQ(TakePath(getDesktopFolder()), home + "Desktop/");
    EXPECT_EQ(TakePath(GetDocumentsFolder()), home + "Documents/");
    EXPECT_EQ(TakePath(getTrashFolder()), home + ".Trash/");

    unsetenv("HOME");
    for (RuntimeObject* (*function)() : {getDesktopFolder, getPreferencesFolder, getApplicationSupportFolder,
                                         GetDocumentsFolder, getTrashFolder})
        EXPECT_EQ(TakePath(function()), "(nil)") << "without HOME";
}

TEST_F(SpecialFoldersTest, FixedFoldersAndVolumes)
{
    EXPECT_EQ(TakePath(getSystemFolder()), "/usr/");
    EXPECT_EQ(TakePath(getTemporaryItemsFolder()), "/tmp/");
    EXPECT_EQ(getVolumeCount(), 1);
    // Volume indexes start at 0, so with a count of 1 both 1 and -1 are out of range.
    EXPECT_EQ(TakePath(getVolume(0)), "/");
    EXPECT_EQ(TakePath(getVolume(1)), "(nil)");
    EXPECT_EQ(TakePath(getVolume(-1)), "(nil)");
    // The object itself is compared here, since TakePath would give "(nil)" for a nil object
    // without showing that the function returned nil.
    for (RuntimeObject* (*function)() : {getAppleMenuFolder, getControlPanelsFolder, getExtensionsFolder,
                                         getStartupItemsFolder, getShutdownItemsFolder, getFontsFolder})
        EXPECT_EQ(function(), nullptr);
}

TEST_F(SpecialFoldersTest, UnixFolderCodes)
{
    // An existing folder gets its "/".
    auto expected = [](const std::string& path) {
        // stat follows links, so a /bin that is a link to a folder is expected as "/bin/". A
        // folder the machine lacks, perhaps /mnt, is expected without the slash.
        struct stat status;
        return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? path + "/" : path;
    };
    const struct {
        uint32_t code;
        std::string path;
    } cases[] = {
        {1034, "/etc"}, {1035, "/bin"},     {1036, "/usr/bin"}, {1037, "/sbin"},
        {1038, "/usr/sbin"}, {1039, "/var"}, {1040, "/var/log"}, {1041, At("home")},
        {1042, "/home"}, {1043, "/mnt"},     {1044, "/lib"},     {1045, "/usr/lib"},
    };
    // The item serves only to call GetSpecialFolder on; its own path is empty.
    FolderItemImpUnix blank(string(), FolderItemImpUnix::kPathAsGiven);
    for (const auto& c : cases) {
        ItemPtr item(blank.GetSpecialFolder(c.code));
        EXPECT_EQ(PathOf(item.get()), expected(c.path)) << c.code;
    }
    // One result is spelled out, so that the test does not rest on the lambda's rule alone.
    EXPECT_EQ(PathOf(ItemPtr(blank.GetSpecialFolder(1034)).get()), "/etc/");
    // 1033 and 1046 lie directly on either side of the table's range, 1034 to 1045.
    for (uint32_t code : {1000u, 1009u, 1028u, 1033u, 1046u, 0x6465736Bu})
        EXPECT_EQ(blank.GetSpecialFolder(code), nullptr) << code;

    // HOME is set but empty here, which gives an item, whereas the functions above give nil when
    // it is unset.
    setenv("HOME", "", 1);
    ItemPtr emptyHome(blank.GetSpecialFolder(1041));
    ItemPtr appFolder = Item("");
    EXPECT_EQ(PathOf(emptyHome.get()), PathOf(appFolder.get())) << "an empty name: the application folder";
}

TEST_F(SpecialFoldersTest, TemporaryFilesAreNewEmptyAndPrivate)
{
    const std::string first = TakePath(getTemporaryFolderItem());
    const std::string second = TakePath(getTemporaryFolderItem());
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        // "/tmp/" is 5 characters and the name 7, so the whole path has 12.
        EXPECT_EQ(path.size(), std::string("/tmp/").size() + 7) << path;
        EXPECT_EQ(path.substr(0, 5), "/tmp/");
        struct stat status;
        // A failed stat must end the test, as the checks below would otherwise read an unfilled
        // structure.
        ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_size, 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        unlink(path.c_str());
    }
    // All seven characters of the name vary, the first as well.
    std::set<char> firsts;
    for (int i = 0; i < 40; ++i) {
        const std::string path = TakePath(getTemporaryFolderItem());
        // Index 5 is the first character after "/tmp/".
        firsts.insert(path[5]);
        unlink(path.c_str());
    }
    EXPECT_GT(firsts.size(), 1u);
}

TEST(FolderItemObjectTest, AnObjectOwnsItsItem)
{
    EXPECT_EQ(NewFolderItemObject(nullptr), nullptr);
    EXPECT_EQ(FolderItemGetImp(nullptr), nullptr);
    // The null second argument means that no failure flag is wanted.
    FolderItemImp* item = new FolderItemImpUnix(S("/tmp/"), nullptr);
    RuntimeObject* object = NewFolderItemObject(item);
    ASSERT_NE(object, nullptr);
    // The object holds this very item and not a copy, so the test must not delete the item itself.
    EXPECT_EQ(FolderItemGetImp(object), item);
    RuntimeUnlockObject(object);  // deletes the item with the object
}

}  // namespace

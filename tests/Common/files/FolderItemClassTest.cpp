// The FolderItem class through its entry points, in-process: the messages
// its path modes raise, an object without an item, four-character codes,
// dates, the path services of plug-ins and the older database.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/builtins/DateClass.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FileStreams.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/AddressSpaceExhaustion.h"
#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"
#include "tests/Common/files/FileTesting.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

using namespace filetest;

const char kInvalidPath[] = "The path passed into new FolderItem was invalid";
const char kRelativeShellPath[] = "Passing non-absolute shell paths is not currently supported";

// The getter hands over a reference with its text, and Take releases it.
std::string PathOf(RuntimeObject* item)
{
    return Take(fileAbsolutePathGetter(item, 0));
}

TEST(FolderItemClass, PathModesAndConstructorsRaiseTheirMessages)
{
    UnsupportedFormatExceptionClass();
    RaiseRecorder raises;
    const string app = FolderItemImpUnix::GetAppFolderPath();
    const std::string appFolder(app.CString(), (size_t)app.Length());

    // A nil path in absolute mode gives the application's own folder, the value that the
    // constructors are compared with from here on.
    HeldObject here(RuntimeGetFolderItem(nullptr, kPathTypeAbsolute));
    EXPECT_EQ(PathOf(here), appFolder);
    HeldObject constructed(CreateInstance(FolderItemClass()));
    FolderItemPathCtorNoParams(constructed);
    EXPECT_EQ(PathOf(constructed), appFolder) << "New FolderItem() is the application's folder";
    EXPECT_EQ(appFolder.back(), '/');
    EXPECT_TRUE(raises.raised().empty());

    const string relative = Text("some/file");
    // The size is passed because the literal has a NUL inside: 3 characters, the NUL and 4 more
    // make 8. Without it the text would be just "bad".
    const string withNul = Text(std::string("bad\0name", 8));
    EXPECT_EQ(RuntimeGetFolderItem(relative.GetStringStorage(), kPathTypeShell), nullptr);
    EXPECT_EQ(RuntimeGetFolderItem(withNul.GetStringStorage(), kPathTypeAbsolute), nullptr);
    EXPECT_EQ(RuntimeGetFolderItem(relative.GetStringStorage(), 2), nullptr);
    EXPECT_EQ(raises.messages(), std::vector<std::string>{kRelativeShellPath}) << "only the shell mode raises";

    raises.clear();
    // A constructor has no result that could be nil, so the path that RuntimeGetFolderItem refused
    // quietly above is raised here with a message of its own. Copying from nil raises an exception
    // without a text.
    FolderItemPathCtor(constructed, withNul.GetStringStorage(), kPathTypeAbsolute);
    FolderItemPathCtor(constructed, relative.GetStringStorage(), kPathTypeShell);
    FolderItemCopyCtor(constructed, nullptr);
    // The relative shell path raises once, in its path mode: a second raise
    // from the constructor would find no handler.
    EXPECT_EQ(raises.raised(), (std::vector<std::string>{"UnsupportedFormatException", "UnsupportedFormatException",
                                                         "NilObjectException"}));
    EXPECT_EQ(raises.messages(), (std::vector<std::string>{kInvalidPath, kRelativeShellPath, ""}));
    EXPECT_EQ(PathOf(constructed), appFolder) << "a failed constructor leaves the item alone";

    HeldObject copy(CreateInstance(FolderItemClass()));
    FolderItemCopyCtor(copy, here);
    EXPECT_EQ(PathOf(copy), appFolder);
    // Equal paths alone would not show this. Two objects sharing one item would also share every
    // later change to it.
    EXPECT_NE(ItemOf(copy), ItemOf(here)) << "the copy has an item of its own";
}

// With no memory left for the FolderItem a path mode makes, making it raises
// NilObjectException and the constructor raises nothing more, in every path
// mode: a second raise would find no handler.
TEST(FolderItemClass, AConstructorWithoutMemoryForTheItemRaisesOnce)
{
    RaiseRecorder raises;
    UnsupportedFormatExceptionClass();
    // All that the calls below need, objects and strings alike, is made while there is still
    // memory and while the class has its true size.
    HeldObject here(RuntimeGetFolderItem(nullptr, kPathTypeAbsolute));
    HeldObject constructed(CreateInstance(FolderItemClass()));
    const string saveInfo = OwningString(FolderItemGetSaveInfo(here, nullptr, 0));
    const string path = Text("/tmp");
    // Makes sure that the second constructor call below really takes the save-info way through
    // absolute mode and not that of a plain path.
    ASSERT_TRUE(FolderItemImp::IsSaveInfoString(saveInfo));

    // FolderItems as large as memory cannot give once the address space is
    // used up.
    RuntimeClass* itemClass = LookupObjectDefinition(FolderItemClass());
    const int32_t itemSize = itemClass->instanceSize;
    // 64 MiB per object. Using up the address space may leave small gaps in which an object of
    // normal size would still fit, and then nothing would fail.
    itemClass->instanceSize = 64 << 20;
    {
        AddressSpaceExhaustion exhaustion;
        FolderItemPathCtor(constructed, path.GetStringStorage(), kPathTypeAbsolute);
        FolderItemPathCtor(constructed, saveInfo.GetStringStorage(), kPathTypeAbsolute);
        FolderItemPathCtor(constructed, path.GetStringStorage(), kPathTypeShell);
    }
    // The definition is shared by the whole process, so the true size must be back before anything
    // makes another FolderItem.
    itemClass->instanceSize = itemSize;
    // Three calls and three exceptions, one for each way of making the item.
    EXPECT_EQ(raises.raised(), std::vector<std::string>(3, "NilObjectException"));
    EXPECT_EQ(ItemOf(constructed), nullptr) << "the receiver keeps what it had";
}

TEST(FolderItemClass, AnObjectWithoutAnItemAnswersNothingAndReportsTheMembers)
{
    RaiseRecorder raises;
    // CreateInstance without one of the FolderItem constructors leaves the object with no item
    // behind it, which is the state this test is about.
    HeldObject empty(CreateInstance(FolderItemClass()));
    {
        // The scope ends this recorder before the next one starts, so the members that answer
        // quietly and those that report are counted apart.
        AlertRecorder alerts;
        EXPECT_EQ(fileAbsolutePathGetter(empty, 0), nullptr);
        EXPECT_EQ(fileCountGetter(empty, 0), 0);
        EXPECT_EQ(fileExistsGetter(empty, 0), 0);
        EXPECT_EQ(folderParentGetter(empty, 0), nullptr);
        EXPECT_EQ(folderFindFolder(empty, 0x74656D70), nullptr);
        EXPECT_EQ(folderVirtVolGetter(empty, 0), nullptr);
        EXPECT_EQ(FolderItemGetLastError(empty, 0), 0);
        EXPECT_EQ(FolderItemCreateVirtualVolume(empty), nullptr);
        EXPECT_EQ(FolderItemOpenAsVirtualVolume(empty), nullptr);
        EXPECT_EQ(alerts.count(), 0u);
    }
    AlertRecorder alerts;
    const string name = Text("x");
    EXPECT_EQ(FolderItemItem(empty, 1), nullptr);
    EXPECT_EQ(FolderChild(empty, name.GetStringStorage()), nullptr);
    EXPECT_EQ(FolderItemOpenTextFile(empty), nullptr);
    FolderItemDelete(empty);
    fileNameSetter(empty, 0, name.GetStringStorage());
    EXPECT_EQ(FolderItemGetSaveInfo(empty, nullptr, 0), nullptr);
    EXPECT_EQ(FileShellPathGetter(empty, 0), nullptr);
    EXPECT_EQ(FolderItemOpenResourceMovie(empty, 1), nullptr);
    FolderItemImpMakeFileExecutable(nullptr);
    FileShellPathGetter(nullptr, 0);
    std::vector<std::string> conditions;
    for (const RecordedAlert& alert : alerts.alerts()) {
        EXPECT_EQ(alert.file, "Common/runFolderItem");
        conditions.push_back(alert.condition);
    }
    // The conditions stand in the order of the calls: five members that check entry->mImp, from
    // FolderItemItem to fileNameSetter, then three that check obj->mImp, then the two calls on
    // nil. Moving a call above means moving its entry here.
    EXPECT_EQ(conditions, (std::vector<std::string>{"entry->mImp", "entry->mImp", "entry->mImp", "entry->mImp",
                                                    "entry->mImp", "obj->mImp", "obj->mImp", "obj->mImp", "obj",
                                                    "obj"}));

    EXPECT_TRUE(raises.raised().empty());
    // Setting the error needs an item and raises without one, although reading it above simply
    // gave 0. The other exception comes from asking for a relative path.
    FolderItemSetLastError(empty, 0, 5);
    EXPECT_EQ(FolderItemGetRelative(empty, nullptr), nullptr);
    EXPECT_EQ(raises.raised(), (std::vector<std::string>{"NilObjectException", "NilObjectException"}));
}

TEST(FolderItemClass, DestinationsAndPicturesMustBeThere)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / "a", "a"));
    RaiseRecorder raises;
    HeldObject item(ItemAt(folder / "a"));
    HeldObject empty(CreateInstance(FolderItemClass()));
    // A nil destination or picture is raised as an exception, while a destination object without
    // an item, further down, is reported as an alert.
    FolderItemCopyFileTo(item, nullptr);
    FolderItemMoveFileTo(item, nullptr);
    FolderItemSaveAsJPEG(item, nullptr);
    EXPECT_EQ(raises.raised(),
              (std::vector<std::string>{"NilObjectException", "NilObjectException", "NilObjectException"}));
    AlertRecorder alerts;
    FolderItemCopyFileTo(item, empty);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].condition, "destination->mImp");
    // The source is still whole, so neither the refused copies nor the refused move touched it.
    EXPECT_EQ(ReadTestFile(folder / "a"), "a");
}

// An item that keeps the codes handed to it.
class CodeKeepingItem : public FolderItemImp {
public:
    // Stands in for a platform item that supports the codes, so the conversion between text and
    // code can be tested without a file. The base gets an empty path because no path is used.
    CodeKeepingItem() : FolderItemImp(string()) {}
    uint32_t GetFourCharType() override { return type; }
    bool SetFourCharType(uint32_t code) override
    {
        type = code;
        ++handedOver;
        return true;
    }
    uint32_t type = kNoFourCharCode;
    // Counts the calls, since a setter that hands over the same code again would leave no trace in
    // type.
    int handedOver = 0;
};

TEST(FolderItemClass, MacTypesAreFourCharacterCodesPaddedWithSpaces)
{
    // The object takes the item over, and the test does not delete it. The raw pointer is kept to
    // look inside and is good only while the object lives.
    CodeKeepingItem* item = new CodeKeepingItem;
    HeldObject object(NewFolderItemObject(item));
    std::string text;
    EXPECT_EQ(EncodingOf(fileMacTypeGetter(object, 0), &text), kEncodingMacRoman);
    // An item with no code, kNoFourCharCode, reads as four question marks and not as an empty
    // text.
    EXPECT_EQ(text, "????");
    const string two = Text("ab");
    fileMacTypeSetter(object, 0, two.GetStringStorage());
    EXPECT_EQ(memcmp(&item->type, "ab  ", 4), 0) << "the bytes in memory are the characters";
    const string six = Text("TEXTxy");
    // Longer texts are cut to their first four characters, so "TEXTxy" is kept as TEXT.
    fileMacTypeSetter(object, 0, six.GetStringStorage());
    EXPECT_EQ(Take(fileMacTypeGetter(object, 0)), "TEXT");
    fileMacTypeSetter(object, 0, nullptr);
    EXPECT_EQ(item->handedOver, 2) << "an empty text hands nothing over";

    ScratchFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / "f", "f"));
    HeldObject file(ItemAt(folder / "f"));
    EXPECT_EQ(Take(fileMacCreatorGetter(file, 0)), "????") << "Unix items keep no codes";
}

TEST(FolderItemClass, DatesAreDateObjectsOfTheItemsSeconds)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / "f", "f"));
    HeldObject file(ItemAt(folder / "f"));
    HeldObject modified(folderGetModified(file, 0));
    ASSERT_NE(modified.object, nullptr);
    EXPECT_EQ(dateTotalSecondsGetter(modified, 0), ItemOf(file)->GetModificationDate());

    HeldObject date(CreateInstance(DateClass()));
    // This comes to 3153600000, more than a signed 32-bit integer can hold. It is a whole number,
    // so it survives a file system that keeps whole seconds.
    const double seconds = 3600.0 * 24 * 365 * 100;  // early in 2004
    dateTotalSecondsSetter(date, 0, seconds);
    folderSetModified(file, 0, date);
    // Setting a nil date changes nothing: the date read back below is still the one set before.
    folderSetModified(file, 0, nullptr);
    HeldObject after(folderGetModified(file, 0));
    EXPECT_EQ(dateTotalSecondsGetter(after, 0), seconds);
}

TEST(FolderItemClass, PathServicesOfPluginsAndTheOlderDatabase)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / "file", "x"));
    // Nothing can lie below a plain file, so the path cannot even be examined. That differs from
    // the missing file next, whose folder exists and which can still be created.
    EXPECT_EQ(ItemAt(folder / "file/below"), nullptr) << "a path the system cannot examine gives nil";
    HeldObject missing(ItemAt(folder / "missing"));
    ASSERT_NE(missing.object, nullptr) << "a missing file is still an item";
    EXPECT_EQ(Take(ZEFApathFromFolderItem(missing)), folder / "missing");
    EXPECT_EQ(ZEFApathFromFolderItem(nullptr), nullptr);

    const std::string longPath = "/" + std::string(1500, 'p');
    // The item is built directly from the path as it stands, 1501 characters with the slash, so
    // that the file system has no say in whether so long a name is acceptable.
    HeldObject item(NewFolderItemObject(new FolderItemImpUnix(Text(longPath), FolderItemImpUnix::kPathAsGiven)));
    // The 8 bytes beyond 1024 are a guard filled with z. The path is cut to 1023 characters, its
    // terminator takes index 1023, and index 1024 must still hold a z.
    char buffer[1024 + 8];
    memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(ZEFAPathFromFolderItem(buffer, item), 1);
    EXPECT_EQ(std::string(buffer), longPath.substr(0, 1023)) << "cut to the 1024-byte buffer";
    EXPECT_EQ(buffer[1024], 'z') << "nothing written past the buffer";

    HeldObject created(ItemAt(folder / "appended.txt"));
    HeldObject stream(FolderItemAppendTextFile(created));
    ASSERT_NE(stream.object, nullptr) << "AppendToTextFile makes a missing file";
    TextOutputStreamClose(stream);
    EXPECT_TRUE(fileExistsGetter(created, 0));
}

TEST(FolderItemClass, PathsFromTheUserAreOnlyPaths)
{
    ScratchFolder folder;
    // The name begins like an option and holds a command separator and both forms of command
    // substitution. It has to go through copy and delete as a plain name; the target names below
    // add quotes, a pipe and &&.
    const std::string hostile = "-x; touch p $(touch q) `touch r`";
    ASSERT_TRUE(WriteTestFile(folder / hostile, "payload"));
    HeldObject source(ItemAt(folder / hostile));
    const string name = Text("sp ace 'quo\"te;");
    HeldObject here(ItemAt(folder.path()));
    HeldObject copy(FolderChild(here, name.GetStringStorage()));
    FolderItemCopyFileTo(source, copy);
    EXPECT_EQ(ReadTestFile(folder / "sp ace 'quo\"te;"), "payload");
    const string moved = Text("&& touch s |");
    HeldObject target(FolderChild(here, moved.GetStringStorage()));
    FolderItemMoveFileTo(copy, target);
    // Reading the payload under the new name shows that the move carried the content along and did
    // not just make a file.
    EXPECT_EQ(ReadTestFile(folder / "&& touch s |"), "payload");
    FolderItemDelete(target);
    FolderItemDelete(source);
    // The move took the copy away, so only the source and the target were left to delete. Any
    // other count means that some step made a file of its own or left one behind.
    EXPECT_EQ(fileCountGetter(here, 0), 0) << "nothing else was made, nothing is left";
}

}  // namespace

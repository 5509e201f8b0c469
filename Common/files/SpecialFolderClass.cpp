// The SpecialFolder class: the well-known folders of every platform the
// language targets, as read-only FolderItem properties whose parameter word
// is the folder's code. Where the folders are is the platform item's
// business; here only the Unix ones exist, the rest answer nil.
#include <string.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

// Gives the language its table of well-known folders, with named properties and the GetFromCode
// method all ending in GetSpecialFolder. Each property record carries its folder's code as the
// parameter word, so one getter serves every name. GetFromCode packs up to four bytes of text into
// such a word and makes the same call. SpecialFoldersClass builds the description on first use,
// and systemGetSpecialFoldersClass creates instances of it.
#define QZ_ACCESSOR(function) (void*)function, #function

extern "C" {

RuntimeObject* GetSpecialFolder(RuntimeObject*, int32_t code)
{
    // The object is ignored and the code alone picks the folder: reading Desktop arrives here with
    // 1009.
    QZ_ENTRY_FRAME();
    // A blank item answers without looking at the file system.
    FolderItemImpUnix* blank = new FolderItemImpUnix(string(), FolderItemImpUnix::kPathAsGiven);
    FolderItemImp* folder = blank->GetSpecialFolder((uint32_t)code);
    // The blank item was needed just to make the call; the folder found is a separate item and
    // outlives it.
    delete blank;
    return NewFolderItemObject(folder);
}

RuntimeObject* GetSpecialFolderFromCode(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    const string code(text);
    if (code.IsEmpty()) return nullptr;
    // Bytes missing in a shorter text count as 0.
    unsigned char bytes[4] = {0, 0, 0, 0};
    // A PString starts with its length byte, hence the + 1. "AB" fills two bytes and leaves two at
    // 0; of "ABCDE" the first four are used.
    memcpy(bytes, code.PString() + 1, code.Length() < 4 ? (size_t)code.Length() : 4);
    int32_t value;
    // The bytes are copied in the host's order, not shifted together: on a little-endian machine
    // "AB" becomes 0x4241, which is 16961.
    memcpy(&value, bytes, 4);
    return GetSpecialFolder(object, value);
}

}  // extern "C"

ObjectDefinition* SpecialFoldersClass()
{
    static ObjectDefinition definition;
    // Later calls return here, because the class name is the last field set below.
    if (!definition.className.IsEmpty()) return &definition;
    static const struct {
        int32_t code;
        const char* name;
    } kFolders[] = {
        {1000, "Trash"},
        {1001, "Temporary"},
        {1002, "Fonts"},
        {1003, "ApplicationSupport"},
        {1004, "ShutdownItems"},
        {1005, "StartupItems"},
        {1006, "Preferences"},
        {1007, "Extensions"},
        {1008, "ControlPanels"},
        {1009, "Desktop"},
        {1010, "Documents"},
        {1011, "AppleMenu"},
        {1012, "System"},
        {1013, "SharedApplicationData"},
        {1014, "SharedDesktop"},
        {1015, "Favorites"},
        {1016, "SharedFavorites"},
        {1017, "SharedDocuments"},
        {1018, "Cookies"},
        {1019, "History"},
        {1020, "InternetCache"},
        {1021, "Music"},
        {1022, "Pictures"},
        {1023, "Applications"},
        {1024, "SharedApplications"},
        {1025, "RecentItems"},
        {1026, "SendTo"},
        {1027, "Windows"},
        {1029, "SharedStartupItems"},
        {1030, "Templates"},
        {1031, "SharedTemplates"},
        {1032, "NetworkPlaces"},
        {1033, "Printers"},
        {1034, "Etc"},
        {1035, "Bin"},
        {1036, "UserBin"},
        {1037, "SBin"},
        {1038, "UserSBin"},
        {1039, "Var"},
        {1040, "VarLog"},
        {1041, "UserHome"},
        {1042, "Home"},
        {1043, "Mount"},
        {1044, "Library"},
        {1045, "UserLibrary"},
    };
    const int kCount = sizeof kFolders / sizeof kFolders[0];
    // Codes 1000 to 1045 would be 46 entries; the gap at 1028 leaves 45. Adding or dropping a row
    // stops the build until this count is changed too.
    static_assert(sizeof kFolders / sizeof kFolders[0] == 45, "45 folders; 1028 has none");
    static ObjectInstanceTemplate properties[kCount];
    ObjectDefinition* folderItem = FolderItemType();
    // The code is read from the row and not computed from the index, because the gap shifts them:
    // row 27 is 1027 but row 28 is 1029. The null setter makes each property read-only.
    for (int i = 0; i < kCount; ++i)
        properties[i] = {5, kFolders[i].name, folderItem, QZ_ACCESSOR(GetSpecialFolder),
                         nullptr, nullptr, kFolders[i].code, 0};
    static ObjectParameterTemplate codeParameter[1] = {
        {"FourCharCode", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "GetFromCode", codeParameter, 1, folderItem,
                QZ_ACCESSOR(GetSpecialFolderFromCode), 4);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.SetPropertyListHead(FillInstances(properties, kCount));
    definition.methods = FillMethods(methods, 1);
    definition.className = string("SpecialFolder");
    return &definition;
}

extern "C" RuntimeObject* systemGetSpecialFoldersClass()
{
    QZ_ENTRY_FRAME();
    // Each call makes a new instance; the description behind it is shared.
    return CreateInstance(SpecialFoldersClass());
}

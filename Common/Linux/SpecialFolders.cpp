// Special folders and temporary files. The user's folders hang off the
// HOME environment variable, "/usr/" stands for the system folder, "/tmp/"
// for temporary items, and "/" is the only volume. The language functions
// return a new FolderItem object (one reference for the caller) or nil; as
// entry points of compiled code, each opens a standard frame.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// The Unix folder codes of the SpecialFolder object.
enum UnixFolderCode : uint32_t {
    kEtcFolder = 1034,
    kBinFolder = 1035,
    kUserBinFolder = 1036,
    kSBinFolder = 1037,
    kUserSBinFolder = 1038,
    kVarFolder = 1039,
    kVarLogFolder = 1040,
    kUserHomeFolder = 1041,
    kHomeFolder = 1042,
    kMountFolder = 1043,
    kLibraryFolder = 1044,
    kUserLibraryFolder = 1045,
};

// The home folder (ending in "/" when it exists); null when HOME is unset.
FolderItemImpUnix* GetHomeFolderItem()
{
    const char* home = getenv("HOME");
    return home ? new FolderItemImpUnix(string(home), nullptr) : nullptr;
}

// The home folder's child `name` when it exists and is a folder.
FolderItemImp* HomeChildFolder(FolderItemImp* home, const char* name)
{
    FolderItemImp* child = home->GetChildByName(string(name), 64);
    if (child && child->Exists() && child->IsDirectory()) return child;
    delete child;
    return nullptr;
}

// The first of the home folder's children that is a folder; the home
// folder itself when `orHome` and none is; nil without HOME.
RuntimeObject* HomeFolderObject(const char* first, const char* second, bool orHome)
{
    FolderItemImp* home = GetHomeFolderItem();
    if (!home) return nullptr;
    FolderItemImp* found = first ? HomeChildFolder(home, first) : nullptr;
    if (!found && second) found = HomeChildFolder(home, second);
    if (found) {
        delete home;
        return NewFolderItemObject(found);
    }
    if (orHome) return NewFolderItemObject(home);
    delete home;
    return nullptr;
}

RuntimeObject* ShellPathObject(const char* path)
{
    return NewFolderItemObject(FolderItemImpUnix::ConstructFromShellPath(string(path)));
}

}  // namespace

FolderItemImp* FolderItemImpUnix::GetSpecialFolder(uint32_t code)
{
    const char* path;
    switch (code) {
    case kEtcFolder: path = "/etc"; break;
    case kBinFolder: path = "/bin"; break;
    case kUserBinFolder: path = "/usr/bin"; break;
    case kSBinFolder: path = "/sbin"; break;
    case kUserSBinFolder: path = "/usr/sbin"; break;
    case kVarFolder: path = "/var"; break;
    case kVarLogFolder: path = "/var/log"; break;
    case kUserHomeFolder: {
        // An unset or empty HOME is the empty (relative) name.
        const char* home = getenv("HOME");
        path = home ? home : "";
        break;
    }
    case kHomeFolder: path = "/home"; break;
    case kMountFolder: path = "/mnt"; break;
    case kLibraryFolder: path = "/lib"; break;
    case kUserLibraryFolder: path = "/usr/lib"; break;
    default: return nullptr;
    }
    return ConstructFromShellPath(string(path));
}

extern "C" {

RuntimeObject* getAppleMenuFolder()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* getControlPanelsFolder()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* getExtensionsFolder()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* getStartupItemsFolder()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* getShutdownItemsFolder()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* getFontsFolder()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* getDesktopFolder()
{
    QZ_ENTRY_FRAME();
    return HomeFolderObject("Desktop", ".gnome-desktop", true);
}

RuntimeObject* getPreferencesFolder()
{
    QZ_ENTRY_FRAME();
    return HomeFolderObject(nullptr, nullptr, true);
}

RuntimeObject* getApplicationSupportFolder()
{
    QZ_ENTRY_FRAME();
    return HomeFolderObject(nullptr, nullptr, true);
}

RuntimeObject* GetDocumentsFolder()
{
    QZ_ENTRY_FRAME();
    return HomeFolderObject("Documents", nullptr, true);
}

RuntimeObject* getTrashFolder()
{
    QZ_ENTRY_FRAME();
    return HomeFolderObject(".Trash", nullptr, false);
}

RuntimeObject* getSystemFolder()
{
    QZ_ENTRY_FRAME();
    return ShellPathObject("/usr/");
}

RuntimeObject* getTemporaryItemsFolder()
{
    QZ_ENTRY_FRAME();
    return ShellPathObject("/tmp/");
}

int32_t getVolumeCount()
{
    QZ_ENTRY_FRAME();
    return 1;
}

RuntimeObject* getVolume(int32_t index)
{
    QZ_ENTRY_FRAME();
    return index == 0 ? ShellPathObject("/") : nullptr;
}

RuntimeObject* getTemporaryFolderItem()
{
    QZ_ENTRY_FRAME();
    // Created exclusively, empty, readable and writable by the owner only;
    // the system retries with new names while a name is taken. It replaces
    // the last six of the seven characters: the first is drawn here.
    static const char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char drawn = 0;
    if (getentropy(&drawn, 1) != 0) drawn = (unsigned char)clock();
    char path[] = "/tmp/XXXXXXX";
    path[5] = kNameCharacters[drawn % (sizeof kNameCharacters - 1)];
    const int file = mkstemp(path);
    if (file < 0) return nullptr;
    close(file);
    return NewFolderItemObject(new FolderItemImpUnix(string(path), nullptr));
}

}  // extern "C"

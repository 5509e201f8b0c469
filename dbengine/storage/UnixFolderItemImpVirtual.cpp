/*
 * Binds a virtual folder item directly to its volume and builds its type string. Items made
 * through NewItem get the same volume pointer, which is neither counted nor freed here.
 */
#include "dbengine/storage/UnixFolderItemImpVirtual.h"

#include <string.h>

namespace {

const VFileRef kNoObject = {0, string(), 0};
const uint32_t kFolderCreator = 0x4D414353;  // "MACS"
const uint32_t kDiskType = 0x6469736B;       // "disk"

}  // namespace

// A reference that is not the root is replaced by kNoObject, with an empty name and the root flag
// off.
UnixFolderItemImpVirtual::UnixFolderItemImpVirtual(VHFSVolume* volume, const VFileRef& root)
    : UnixFolderItemImpVirtual(volume, root.idnum == kRootDirectoryIDnum ? root : kNoObject,
                               root.idnum == kRootDirectoryIDnum ? root.name : string(),
                               root.idnum == kRootDirectoryIDnum)
{
}

UnixFolderItemImpVirtual::UnixFolderItemImpVirtual(VHFSVolume* volume, const VFileRef& folder, const string& name,
                                                   bool isRoot)
    : FolderItemImpVirtual(nullptr, folder, name, isRoot)
{
    // The base constructor was given a null volume, so it is set here.
    mVolume = volume;
}

FolderItemImpVirtual* UnixFolderItemImpVirtual::NewItem(const VFileRef& folder, const string& name, bool isRoot)
{
    return new UnixFolderItemImpVirtual(mVolume, folder, name, isRoot);
}

string UnixFolderItemImpVirtual::GetTypeString()
{
    const VFileRef ref = FileRef();
    if (ref.type == 0) return string();
    const bool folder = ref.type == kFolderType;
    const uint32_t creator = folder ? kFolderCreator : kNoFourCharCode;
    const uint32_t type = mIsRoot ? kDiskType : ref.type;
    // Four bytes, a slash and four bytes, without a terminator; on a little-endian host "MACS"
    // comes out as SCAM.
    char text[9];
    memcpy(text, &creator, 4);
    text[4] = '/';
    memcpy(text + 5, &type, 4);
    return StringFromBytes(text, 9, kEncodingUnknown);
}

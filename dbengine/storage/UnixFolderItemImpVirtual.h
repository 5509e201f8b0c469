// The plug-in's folder item inside a virtual volume that the plug-in opened
// or created itself: the database container's folder when a database lives
// in one volume file. It behaves as the runtime's items inside a volume,
// but holds its volume directly (the third word, as every virtual item
// does) instead of through a VirtualVolume object; the volume belongs to
// the container, which outlives every item made on it.
#pragma once

#include "Universal/FolderItemImp/FolderItemImpVirtual.h"

class UnixFolderItemImpVirtual : public FolderItemImpVirtual {
public:
    // The item of the volume's root when `root` is the root's reference
    // (number 2); any other reference gives an item that exists nowhere.
    UnixFolderItemImpVirtual(VHFSVolume* volume, const VFileRef& root);

    // Creator "/" type, each code as its four bytes in host memory order:
    // creator "????" for a file and "MACS" for a folder, type "disk" for the
    // root, "fold" for another folder, the stored type for a file. Empty for
    // a missing item.
    string GetTypeString() override;

protected:
    FolderItemImpVirtual* NewItem(const VFileRef& folder, const string& name, bool isRoot) override;

private:
    UnixFolderItemImpVirtual(VHFSVolume* volume, const VFileRef& folder, const string& name, bool isRoot);
};

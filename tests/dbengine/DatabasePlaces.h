// Where a test database lives: a folder of the host's file system, or a
// volume file whose root holds the database's files (opened the way the
// plug-in opens volumes itself). Each opening makes a new container on the
// same place, as closing and reopening a database does.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "Universal/FileIO/UnixDataFile.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "dbengine/storage/TovikCoreFolderItem.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikPlainFolderItem.h"
#include "dbengine/storage/UnixFolderItemImpVirtual.h"

struct DatabasePlace {
    const char* name;
    bool inVolume;
};

const DatabasePlace kDatabasePlaces[] = {{"Folder", false}, {"VolumeFile", true}};

// `path` is the database folder or volume file; it need not exist yet.
inline std::unique_ptr<TovikFileAccess> OpenDatabasePlace(const DatabasePlace& place, const std::string& path)
{
    if (!place.inVolume) {
        mkdir(path.c_str(), 0700);
        TovikPlainFolderItem folder(string(path.c_str()));
        return std::unique_ptr<TovikFileAccess>(new TovikFileAccess(&folder, true));
    }
    struct stat status;
    const bool exists = stat(path.c_str(), &status) == 0;
    UnixDataFile* file = new UnixDataFile;
    if (!(exists ? file->Open(string(path.c_str()), 3) : file->Create(string(path.c_str())))) {
        delete file;
        return nullptr;
    }
    file->SetBigEndian();
    file->swapDoubles = 1;
    VHFSVolume* volume = exists ? new VHFSVolume(file, true) : VHFSVolume::Create(file, true);
    if (!volume || !volume->IsValid()) {
        delete volume;
        return nullptr;
    }
    // The container takes the volume over from the plug-in's own item.
    TovikCoreFolderItem root(new UnixFolderItemImpVirtual(volume, volume->GetRoot()));
    return std::unique_ptr<TovikFileAccess>(new TovikFileAccess(&root, false));
}

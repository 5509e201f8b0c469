// Where a test database lives: a folder of the host's file system, or a
// volume file whose root holds the database's files. Each opening makes a
// new container on the same place, as closing and reopening a database does.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikPlainFolderItem.h"

struct DatabasePlace {
    const char* name;
    bool inVolume;
};

const DatabasePlace kDatabasePlaces[] = {{"Folder", false}, {"VolumeFile", true}};

// `path` is the database folder or volume file; it need not exist yet (a
// missing volume file is made by the container). Null when the place cannot
// be used; a place another opening holds gives the refused container.
inline std::unique_ptr<TovikFileAccess> OpenDatabasePlace(const DatabasePlace& place, const std::string& path)
{
    if (!place.inVolume)
        mkdir(path.c_str(), 0700);
    TovikPlainFolderItem item(string(path.c_str()));
    std::unique_ptr<TovikFileAccess> access(new TovikFileAccess(&item, true));
    if (!access->HeldElsewhere() && (!access->GetFolder() || (place.inVolume && !access->GetVolume())))
        return nullptr;
    return access;
}

// Where a test database lives: a folder of the host's file system, or a
// volume file whose root holds the database's files. Each opening makes a
// new container on the same place, as closing and reopening a database does.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikPlainFolderItem.h"
#include "support/ProgramRun.h"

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

// A copy of the database at `from`: the volume file, or the folder's files.
inline bool CopyDatabasePlace(const DatabasePlace& place, const std::string& from, const std::string& to)
{
    if (place.inVolume)
        return CopyTestFile(from, to);
    mkdir(to.c_str(), 0700);
    DIR* folder = opendir(from.c_str());
    if (!folder)
        return false;
    bool copied = true;
    while (struct dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            copied = CopyTestFile(from + "/" + entry->d_name, to + "/" + entry->d_name) && copied;
    closedir(folder);
    return copied;
}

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

// Damages the volume file at `path` as one flipped bit can: the root
// folder's length, a big-endian double, read as negative, so that its list
// of files cannot be read. The root's header is the data of the first block
// after the volume's head (8 bytes) and its metadata block (40), past the
// block's 28-byte header. False when the length there is not the positive
// one a new volume's root has.
inline bool FlipVolumeRootFolderSign(const std::string& path)
{
    const size_t kRootLength = 8 + 40 + 28;
    std::string bytes = ReadTestFile(path);
    if (bytes.size() <= kRootLength || (unsigned char)bytes[kRootLength] != 0x40)
        return false;
    bytes[kRootLength] ^= (char)0x80;
    return WriteTestFile(path, bytes);
}

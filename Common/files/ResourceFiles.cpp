/*
 * Copies a resource's bytes from the image's table into a fresh temporary file, giving up with
 * null at the first step that fails.
 */
#include "Common/files/ResourceFiles.h"

#include <memory>

#include "Common/files/FolderItemObject.h"
#include "Common/files/ResourceManager.h"
#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/FolderItemImp/FolderItemImp.h"
#include "Common/files/TempFileShutDownTask.h"

FolderItemImp* WriteResourceToTemporaryFile(uint32_t type, uint16_t id, const char* fileType)
{
    const ResourceEntry resource = gResourceManager.GetResource(type, id);
    if (!resource.data) return nullptr;
    RuntimeObject* temporary = getTemporaryFolderItem();
    if (!temporary) return nullptr;
    // The caller needs an item of its own, so the temporary object's item is cloned before the
    // reference to that object is given up.
    FolderItemImp* item = FolderItemGetImp(temporary)->Clone();
    RuntimeUnlockObject(temporary);
    if (!item) return nullptr;

    // Registered before anything is written, so that the file goes at exit
    // whatever happens below.
    TempFileShutDownTask::Shared()->Add(item);
    std::unique_ptr<RandomAccessMechanism> stream(item->CreateFile(string(fileType)));
    // Closing counts as part of writing: a file that took all the bytes but failed to close is
    // deleted like one that could not be created.
    const bool written = stream && stream->WriteData(resource.data, (int)resource.length) && stream->Close();
    if (!written) {
        item->DeleteFile();
        delete item;
        return nullptr;
    }
    return item;
}

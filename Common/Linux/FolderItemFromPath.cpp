// FolderItemFromPath: the entry through which compiled code and plug-ins
// make a FolderItem for a path.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/RelocEntry.h"

extern "C" RuntimeObject* FolderItemFromPath(const char* text)
{
    QZ_ENTRY_FRAME();
    // The text goes to the item as it stands; an alias is followed.
    bool failed = false;
    FolderItemImp* item = new FolderItemImpUnix(string(text), &failed);
    if (failed) {
        delete item;
        return nullptr;
    }
    FolderItemImp* resolved = item->ResolveAlias(64);
    if (resolved && resolved != item) {
        delete item;
        item = resolved;
    }
    return NewFolderItemObject(item);
}

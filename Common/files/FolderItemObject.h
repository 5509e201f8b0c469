// The language's FolderItem object as the runtime sees it: the object
// header, then the one platform folder item it owns.
#pragma once

#include <stddef.h>

#include "Common/kernel/RuntimeObject.h"

class FolderItemImp;

struct FolderItemObject {
    RuntimeObject header;
    FolderItemImp* mImp;  // owned; deleted with the object
};

static_assert(sizeof(FolderItemObject) == 28, "a FolderItem is its header and its item");
static_assert(offsetof(FolderItemObject, mImp) == 24, "the item follows the object header");

// A new FolderItem object (one reference for the caller) that takes the
// item; nil, with the item deleted, when no object can be made. A nil
// item gives nil.
RuntimeObject* NewFolderItemObject(FolderItemImp* item);

extern "C" {
// The object's item, 0 for a nil object. Plug-ins call the item's
// operations through it directly.
FolderItemImp* FolderItemGetImp(RuntimeObject* object);
// A new, empty file under "/tmp/" with a unique name, created exclusively
// and open to its owner only, as a FolderItem (one reference); nil when
// none can be made.
RuntimeObject* getTemporaryFolderItem();
}

// The language's FolderItem object as the runtime sees it: the object
// header, then the one platform folder item it owns.
#pragma once

#include <stddef.h>

#include "Common/kernel/RuntimeObject.h"

#include "Universal/QZString.h"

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

// What the FolderItem members share. The object's item (nil for a nil
// object or an object without one).
inline FolderItemImp* ItemOf(RuntimeObject* object)
{
    return object ? reinterpret_cast<FolderItemObject*>(object)->mImp : nullptr;
}
// The object's item; without one, reports `condition` through the alert
// (source "Common/runFolderItem") and answers nil.
FolderItemImp* RequireItem(RuntimeObject* object, long line, const char* condition = "entry->mImp");
void ReportFolderItemCheck(long line, const char* condition);
// A new object of the receiver's own class (an application's subclass of
// FolderItem gets items of its subclass) that takes `item`; nil for a nil
// item.
RuntimeObject* NewItemLike(RuntimeObject* receiver, FolderItemImp* item);

// Path modes of GetFolderItem and the path constructor.
enum : int32_t { kPathTypeAbsolute = 0, kPathTypeShell = 1 };
// A new FolderItem for a path in a path mode (a SaveInfo string counts as
// an absolute path), aliases resolved when asked; nil when the path does
// not name an item the platform can make (see the source). `raised`, when
// given, tells whether a nil came with an exception raised on the way (a
// relative shell path, no memory for the object): the caller then returns
// at once and raises nothing more.
RuntimeObject* FolderItemFromPathMode(const string& path, bool resolveAlias, int32_t mode,
                                      bool* raised = nullptr);

extern "C" {
// The object's item, 0 for a nil object. Plug-ins call the item's
// operations through it directly.
FolderItemImp* FolderItemGetImp(RuntimeObject* object);
// A new, empty file under "/tmp/" with a unique name, created exclusively
// and open to its owner only, as a FolderItem (one reference); nil when
// none can be made.
RuntimeObject* getTemporaryFolderItem();
}

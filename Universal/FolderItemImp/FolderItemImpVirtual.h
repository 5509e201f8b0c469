// A file or folder inside a virtual volume, as the language's FolderItem
// sees it. An item is a name inside a folder, not an object number: every
// operation looks the name up (without regard to case) among the folder's
// children again, so an item may describe an object that does not exist
// yet, and sees renames, deletions and creations made through other items.
//
// The volume belongs to a VirtualVolume language object, which every item
// (and every stream it opens) keeps locked: the volume stays open while
// anything inside it is in use.
//
// The third word. Every folder item inside a virtual volume, whichever
// deliverable made it (this class, or the database plug-in's own class for
// volumes the plug-in opens itself), keeps the `VHFSVolume*` it lies in as
// its third word, right after the table pointer and the last error, so that
// code holding any item whose IsVirtual answers true can reach its volume
// (VirtualItemVolume below). The item never owns that volume: an item of
// this class keeps it alive through its VirtualVolume object (the fourth
// word); only the plug-in's own class may hand its volume over to the
// plug-in's database container, and the container takes a volume over only
// from an item of that class, never from every item that is virtual.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Universal/FolderItemImp/FolderItemImp.h"
#include "Universal/VirtualVolumes/VHFS.h"

struct VirtVolObject;

class FolderItemImpVirtual : public FolderItemImp {
public:
    // The item of the volume's root: `root` must be the root's reference
    // (number 2). Locks the object.
    FolderItemImpVirtual(VirtVolObject* object, const VFileRef& root);
    // Releases the object.
    ~FolderItemImpVirtual() override;

    // Only from another item of this class; anything else changes nothing.
    FolderItemImpVirtual& operator=(const FolderItemImp& other) override;
    FolderItemImp* Clone() override;
    bool Exists() override;
    bool IsDirectory() override;
    bool IsVirtual() const override;
    string GetName() override;
    // Refused when another object of the folder already has the name.
    bool SetName(const string& name) override;
    // The names from the root down joined with "/": the root's own name is
    // "/", so a file a in a folder b of the root is //b/a.
    string GetAbsolutePath() override;
    string GetTypeString() override;
    uint32_t GetFourCharType() override;
    bool SetFourCharType(uint32_t type) override;
    double GetCreationDate() override;
    bool SetCreationDate(double date) override;
    double GetModificationDate() override;
    bool SetModificationDate(double date) override;
    // 2 for the root, else the number of the folder holding the item.
    int32_t GetDirID() override;
    int32_t GetLength() override;
    // The length in the header only: no block is added or freed.
    bool SetLength(int32_t length) override;
    // Big-endian, doubles too; both flags are ignored.
    RandomAccessMechanism* OpenFile(bool read, bool write) override;
    FolderItemImp* GetParent() override;
    int32_t GetChildCount() override;
    FolderItemImp* GetChildByIndex(int32_t index, int32_t resolve) override;
    FolderItemImp* GetChildByName(const string& name, int32_t resolve) override;
    bool CreateFolder() override;
    // Always of type "????"; the type name is not used.
    RandomAccessMechanism* CreateFile(const string& typeName) override;
    // A file, or an empty folder.
    bool DeleteFile() override;
    // Inside one volume the object is moved (and renamed); the place it
    // takes is given up only once the object is there. Elsewhere it is
    // copied and then deleted.
    bool MoveFileTo(FolderItemImp* destination) override;

    // Items inside a volume are never made from a path.
    static FolderItemImp* ConstructFromShellPath(const string& path);

    // The object's current reference; {0, "", 0} when it does not exist.
    VFileRef FileRef();
    VirtVolObject* GetVirtVolObject() const { return mVirtVolObject; }

    VHFSVolume* mVolume;            // the third word; not owned
    VirtVolObject* mVirtVolObject;  // locked for the item's lifetime; null for the plug-in's items
    string mName;
    VFileRef mFolderRef;  // the folder holding the item; the root's own for the root
    bool mIsRoot;

protected:
    FolderItemImpVirtual(VirtVolObject* object, const VFileRef& folder, const string& name, bool isRoot);
    // A new item on the same volume, of this item's own class: clones,
    // parents and children of an item are made here.
    virtual FolderItemImpVirtual* NewItem(const VFileRef& folder, const string& name, bool isRoot);

private:
    void Hold(VirtVolObject* object);
    // The object's information, when it exists and is a file.
    bool FileInfo(VFileInfo* info);
    bool SetDate(double date, bool creation);
};

static_assert(sizeof(FolderItemImpVirtual) == 36, "a volume item is the base, five fields and padding");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(FolderItemImpVirtual, mVolume) == 8, "the volume is the third word of a virtual item");
static_assert(offsetof(FolderItemImpVirtual, mVirtVolObject) == 12 && offsetof(FolderItemImpVirtual, mName) == 16 &&
                  offsetof(FolderItemImpVirtual, mFolderRef) == 20 && offsetof(FolderItemImpVirtual, mIsRoot) == 32,
              "volume item fields");
#pragma GCC diagnostic pop

// The volume an item inside a virtual volume lies in (its third word), or
// null for an item whose IsVirtual answers false.
inline VHFSVolume* VirtualItemVolume(FolderItemImp* item)
{
    if (!item || !item->IsVirtual()) return nullptr;
    return reinterpret_cast<VHFSVolume* const*>(item)[2];
}

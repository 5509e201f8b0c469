// The folder layer of a virtual volume: a tree of named folders and files,
// one block-store file each. Every object begins with a 256-byte header:
//
//   0  f64  content length (a folder: 4 + 4 x children)
//   8  u32  type ("fold" for a folder)
//  12  u32  number of the folder that holds it (0 for the root)
//  16  f64  created, seconds since 1904-01-01 00:00 local time
//  24  f64  modified
//  32  224  name: at most 223 bytes as they are, NUL-padded
//
// A folder's content is its child count and the children's numbers. The
// root is number 2, named "/". The database plug-in calls these operations
// by name, so their names, argument order and the layouts of VFileRef and
// VFileInfo are shared with it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

class RandomAccessMechanism;
class VFSVolume;
class VFile;

// A four-character type code.
typedef uint32_t VFileType;
const VFileType kFolderType = 0x666F6C64;     // "fold"
const VFileType kTemporaryType = 0x74656D70;  // "temp": a folder being made
const uint32_t kRootDirectoryIDnum = 2;
// The longest name an object keeps, in bytes.
const long kLongestVolumeName = 223;

// A cached copy of what an object is: its number (0: none), name and type
// (0: not loaded, or no object).
struct VFileRef {
    uint32_t idnum;
    string name;
    VFileType type;
};

struct VFileInfo {
    VFileRef ref;
    double created;
    double modified;
    double length;
};

static_assert(sizeof(VFileRef) == 12, "a reference is three words");
static_assert(sizeof(VFileInfo) == 36, "an object's information is its reference and three doubles");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(VFileRef, name) == 4 && offsetof(VFileRef, type) == 8, "reference fields");
static_assert(offsetof(VFileInfo, created) == 12 && offsetof(VFileInfo, modified) == 20 &&
                  offsetof(VFileInfo, length) == 28,
              "information fields");
#pragma GCC diagnostic pop

class VHFSVolume {
public:
    // Formats a new volume with its root in the stream; null only for a
    // null stream. The stream is big-endian with `swapDoubles` set.
    static VHFSVolume* Create(RandomAccessMechanism* stream, bool ownsStream);
    // Opens an existing volume; check IsValid.
    VHFSVolume(RandomAccessMechanism* stream, bool ownsStream);
    // Deletes the block store, which writes its map back and closes the
    // stream.
    ~VHFSVolume();
    VHFSVolume(const VHFSVolume&) = delete;
    VHFSVolume& operator=(const VHFSVolume&) = delete;

    bool IsValid();
    // Whether an operation met damage it could only refuse (a folder that
    // could not be listed): a missing object may be one the damage hides.
    bool DamageSeen() const;
    VFileRef GetRoot();
    // Reads the type and name of the object `idnum` into the reference.
    void LoadFileInfo(VFileRef* ref);
    // The reference with the object's dates and length (0 when it cannot
    // be read).
    VFileInfo GetFileInfo(const VFileRef& ref);
    // Writes the length and both dates.
    bool SetFileInfo(const VFileInfo& info);
    // The folder that holds the object, loaded; {0, "", 0} for the root.
    VFileRef GetParent(const VFileRef& ref);
    // The folder's children in stored order, loaded. Only children that
    // can be read and that name this folder as theirs are listed, so that
    // the tree below the root never runs in circles; each is listed once.
    // A listed child that cannot be read at all is damage (DamageSeen,
    // VFSVolume::NoteMissingFile): every object is on the disk before a
    // folder lists it and stays there until none does. False when the
    // folder's list cannot be read or is damaged.
    bool GetChildren(const VFileRef& folder, SimpleVector<VFileRef>& children);
    // A new empty file; type 0 on failure. Names are not checked for
    // clashes here. The volume file is flushed between making the object
    // and listing it in its folder.
    VFileRef CreateFile(const VFileRef& folder, const string& name, VFileType type);
    VFileRef CreateDirectory(const VFileRef& folder, const string& name);
    // Appends / removes the object's number in the folder's list. An
    // unlink flushes the volume file where a power cut could otherwise keep
    // the lower count without the number moved into the freed place.
    bool LinkFile(const VFileRef& object, const VFileRef& folder);
    bool UnlinkFile(const VFileRef& object, const VFileRef& folder);
    // A file, or an empty folder other than the root; false also when the
    // object is open. The object leaves its folder, the volume file is
    // flushed, and only then are its blocks freed.
    bool DeleteFile(const VFileRef& ref);
    // Refuses to move a folder into itself or below itself; an object whose
    // move fails stays in its old folder. Flushes the volume file between
    // its steps, so that a power cut leaves the object in one folder.
    bool MoveFile(const VFileRef& object, const VFileRef& folder);
    // A stream over a file's content, deleted by the caller; null for a
    // folder.
    VFile* OpenFile(const VFileRef& ref);
    // Stores the first 223 bytes of the name and updates the reference.
    bool SetFileName(VFileRef& ref, const string& name);
    // A file's type (never 0 or "fold"); updates the reference.
    bool SetFileType(VFileRef& ref, VFileType type);

    VFSVolume* mBlockStore;  // owned

private:
    explicit VHFSVolume(VFSVolume* blockStore);

    // Reads an object's header: its type and name into the reference, and
    // what else is asked for. False when the object cannot be read.
    bool ReadObject(VFileRef* ref, uint32_t* parent, double* length, double* created, double* modified);
    // The number of the folder that holds the object; false when unknown.
    bool ParentNumber(uint32_t idnum, uint32_t* parent);
    bool SetParentNumber(uint32_t idnum, uint32_t parent);
    // Reads a folder's child count and its children's numbers; false when
    // they cannot be read, or the count is more than the folder's length
    // holds (damage, noted in the block store).
    bool ReadChildNumbers(int16_t handle, SimpleVector<uint32_t>& numbers);
    // The 256-byte header of a new object.
    void EncodeObjectHeader(unsigned char* bytes, double length, VFileType type, uint32_t parent, double now,
                            const string& name) const;
    bool SwapsValues() const;
};

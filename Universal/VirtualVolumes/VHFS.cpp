#include "Universal/VirtualVolumes/VHFS.h"

#include <math.h>
#include <string.h>

#include <set>

#include "Universal/ByteOrder.h"
#include "Universal/DateImp/DateImp.h"
#include "Universal/FailedAssertion.h"
#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VFile.h"

namespace {

const char kVHFSSource[] = "../Universal/VirtualVolumes/VHFS";

// Offsets in the object header.
const double kLengthAt = 0;
const double kTypeAt = 8;
const double kParentAt = 12;
const double kCreatedAt = 16;
const double kNameAt = 32;
const int kNameFieldSize = 224;
const double kChildCountAt = kObjectHeaderSize;
// Child numbers are read this many at a time, so that a damaged count
// costs no more memory than the folder really holds.
const unsigned long kNumbersPerRead = 1024;

const VFileRef kNoObject = {0, string(), 0};

void StoreValue(unsigned char* at, const void* value, int size, bool swap)
{
    memcpy(at, value, (size_t)size);
    if (swap) swapBytes(at, size);
}

void LoadValue(void* value, const unsigned char* at, int size, bool swap)
{
    unsigned char bytes[8];
    memcpy(bytes, at, (size_t)size);
    if (swap) swapBytes(bytes, size);
    memcpy(value, bytes, (size_t)size);
}

// The 224-byte name field: the first 223 bytes, then NULs.
void EncodeName(unsigned char* field, const string& name)
{
    memset(field, 0, kNameFieldSize);
    const long length = name.Length() < kLongestVolumeName ? name.Length() : kLongestVolumeName;
    if (length > 0) memcpy(field, name.CString(), (size_t)length);
}

// The name read back: the bytes up to the first NUL, tagged ASCII.
string DecodeName(const unsigned char* field)
{
    long length = 0;
    while (length < kNameFieldSize && field[length]) ++length;
    return StringFromBytes(field, length, kEncodingASCII);
}

// The object's handle, closed when it goes out of scope.
class OpenObject {
public:
    OpenObject(VFSVolume* store, uint32_t idnum) : mStore(store), mHandle(store->OpenFile(idnum)) {}
    ~OpenObject()
    {
        if (mHandle >= 0) mStore->CloseFile(mHandle);
    }
    OpenObject(const OpenObject&) = delete;
    OpenObject& operator=(const OpenObject&) = delete;
    bool IsOpen() const { return mHandle >= 0; }
    int16_t Handle() const { return mHandle; }
    bool At(double position) { return mStore->SetFilePosition(mHandle, position); }
    bool ReadLong(double position, uint32_t* value)
    {
        return At(position) && mStore->ReadFileLong(mHandle, reinterpret_cast<int32_t*>(value));
    }
    bool ReadDouble(double position, double* value) { return At(position) && mStore->ReadFileDouble(mHandle, value); }
    bool WriteLong(double position, uint32_t value) { return At(position) && mStore->WriteFileLong(mHandle, (int32_t)value); }
    bool WriteDouble(double position, double value) { return At(position) && mStore->WriteFileDouble(mHandle, value); }
    bool Read(double position, void* bytes, double count)
    {
        double read = count;
        return At(position) && mStore->ReadFileData(mHandle, &read, bytes) && read == count;
    }
    bool Write(double position, const void* bytes, double count)
    {
        return At(position) && mStore->WriteFileData(mHandle, bytes, count);
    }

private:
    VFSVolume* mStore;
    int16_t mHandle;
};

}  // namespace

// ---------------------------------------------------------------------------
// The volume

VHFSVolume::VHFSVolume(VFSVolume* blockStore) : mBlockStore(blockStore) {}

VHFSVolume::VHFSVolume(RandomAccessMechanism* stream, bool ownsStream)
    : mBlockStore(new VFSVolume(stream, ownsStream))
{
}

VHFSVolume::~VHFSVolume()
{
    delete mBlockStore;
}

VHFSVolume* VHFSVolume::Create(RandomAccessMechanism* stream, bool ownsStream)
{
    VFSVolume* store = VFSVolume::Create(stream, ownsStream);
    if (!store) return nullptr;
    VHFSVolume* volume = new VHFSVolume(store);
    // An invalid store fails every write: there is no root to make.
    if (!store->IsValid()) return volume;
    const uint32_t idnum = store->CreateFile();
    if (idnum != kRootDirectoryIDnum)
        DisplayRuntimeError(4, kVHFSSource, 137, "kRootDirectoryIDnum == idnum", nullptr);
    OpenObject root(store, idnum);
    if (root.IsOpen()) {
        unsigned char bytes[kObjectHeaderSize + 4];
        volume->EncodeObjectHeader(bytes, 4, kFolderType, 0, DateImp::CurrentTotalSeconds(), string("/"));
        memset(bytes + kObjectHeaderSize, 0, 4);  // no children
        root.Write(0, bytes, sizeof bytes);
    }
    return volume;
}

bool VHFSVolume::IsValid()
{
    return mBlockStore && mBlockStore->IsValid();
}

bool VHFSVolume::DamageSeen() const
{
    return mBlockStore && mBlockStore->DamageSeen();
}

bool VHFSVolume::SwapsValues() const
{
    return mBlockStore->mVersion > 2;
}

void VHFSVolume::EncodeObjectHeader(unsigned char* bytes, double length, VFileType type, uint32_t parent, double now,
                                    const string& name) const
{
    const bool swap = SwapsValues();
    StoreValue(bytes, &length, 8, swap);
    StoreValue(bytes + 8, &type, 4, swap);
    StoreValue(bytes + 12, &parent, 4, swap);
    StoreValue(bytes + 16, &now, 8, swap);
    StoreValue(bytes + 24, &now, 8, swap);
    EncodeName(bytes + 32, name);
}

// ---------------------------------------------------------------------------
// Reading objects

bool VHFSVolume::ReadObject(VFileRef* ref, uint32_t* parent, double* length, double* created, double* modified)
{
    if (!IsValid()) return false;
    OpenObject object(mBlockStore, ref->idnum);
    unsigned char header[kObjectHeaderSize];
    if (!object.IsOpen() || !object.Read(0, header, kObjectHeaderSize)) return false;
    const bool swap = SwapsValues();
    LoadValue(&ref->type, header + (int)kTypeAt, 4, swap);
    ref->name = DecodeName(header + (int)kNameAt);
    if (parent) LoadValue(parent, header + (int)kParentAt, 4, swap);
    if (length) LoadValue(length, header + (int)kLengthAt, 8, swap);
    if (created) LoadValue(created, header + (int)kCreatedAt, 8, swap);
    if (modified) LoadValue(modified, header + (int)kCreatedAt + 8, 8, swap);
    return true;
}

void VHFSVolume::LoadFileInfo(VFileRef* ref)
{
    if (!ref) {
        DisplayRuntimeError(4, kVHFSSource, 637, "ioRef", nullptr);
        return;
    }
    VFileRef loaded = *ref;
    if (ReadObject(&loaded, nullptr, nullptr, nullptr, nullptr)) *ref = loaded;
}

VFileRef VHFSVolume::GetRoot()
{
    if (!IsValid()) return kNoObject;
    VFileRef root = {kRootDirectoryIDnum, string(), 0};
    LoadFileInfo(&root);
    return root;
}

VFileInfo VHFSVolume::GetFileInfo(const VFileRef& ref)
{
    VFileInfo info = {ref, 0, 0, 0};
    VFileRef loaded = ref;
    double length = 0, created = 0, modified = 0;
    if (ReadObject(&loaded, nullptr, &length, &created, &modified)) {
        info.length = length;
        info.created = created;
        info.modified = modified;
    }
    return info;
}

bool VHFSVolume::SetFileInfo(const VFileInfo& info)
{
    if (!IsValid() || info.ref.type == 0) return false;
    OpenObject object(mBlockStore, info.ref.idnum);
    if (!object.IsOpen()) return false;
    return object.WriteDouble(kLengthAt, info.length) && object.WriteDouble(kCreatedAt, info.created) &&
           object.WriteDouble(kCreatedAt + 8, info.modified);
}

bool VHFSVolume::ParentNumber(uint32_t idnum, uint32_t* parent)
{
    if (!IsValid()) return false;
    OpenObject object(mBlockStore, idnum);
    return object.IsOpen() && object.ReadLong(kParentAt, parent);
}

VFileRef VHFSVolume::GetParent(const VFileRef& ref)
{
    uint32_t parent = 0;
    if (!ParentNumber(ref.idnum, &parent) || parent == 0) return kNoObject;
    VFileRef result = {parent, string(), 0};
    LoadFileInfo(&result);
    return result;
}

bool VHFSVolume::ReadChildNumbers(int16_t handle, SimpleVector<uint32_t>& numbers)
{
    double length = 0;
    uint32_t count = 0;
    if (!mBlockStore->SetFilePosition(handle, kLengthAt) || !mBlockStore->ReadFileDouble(handle, &length) ||
        !mBlockStore->SetFilePosition(handle, kChildCountAt) ||
        !mBlockStore->ReadFileLong(handle, reinterpret_cast<int32_t*>(&count)))
        return false;
    // A count the folder's length cannot hold is damage: the folder is not
    // read (the volume notes it for whoever asks), and no alert waits for
    // someone to answer it.
    if (!(count <= length / 4)) {
        mBlockStore->NoteDamage();
        return false;
    }
    const bool swap = SwapsValues();
    unsigned char* bytes = new unsigned char[kNumbersPerRead * 4];
    bool read = true;
    for (uint32_t done = 0; done < count && read;) {
        const uint32_t batch = count - done < kNumbersPerRead ? count - done : kNumbersPerRead;
        double wanted = 4.0 * batch;
        read = mBlockStore->ReadFileData(handle, &wanted, bytes) && wanted == 4.0 * batch;
        for (uint32_t i = 0; read && i < batch; ++i) {
            uint32_t number;
            LoadValue(&number, bytes + 4 * i, 4, swap);
            numbers.push_back(number);
        }
        done += batch;
    }
    delete[] bytes;
    return read;
}

bool VHFSVolume::GetChildren(const VFileRef& folder, SimpleVector<VFileRef>& children)
{
    children.count = 0;
    children.resize(0);
    if (!IsValid() || folder.type != kFolderType) return false;
    SimpleVector<uint32_t> numbers;
    {
        OpenObject object(mBlockStore, folder.idnum);
        uint32_t type = 0;
        if (!object.IsOpen() || !object.ReadLong(kTypeAt, &type) || type != kFolderType ||
            !ReadChildNumbers(object.Handle(), numbers))
            return false;
    }
    // A child listed twice is listed once: an unlink stopped between
    // moving the last number into the freed place and lowering the count
    // leaves the last one twice.
    std::set<uint32_t> listed;
    for (unsigned long i = 0; i < numbers.count; ++i) {
        VFileRef child = {numbers.items[i], string(), 0};
        uint32_t parent = 0;
        if (child.idnum == folder.idnum || !listed.insert(child.idnum).second) continue;
        // An object is on the disk before any folder lists it, and a folder
        // no longer lists it before its blocks are freed (CreateFile,
        // DeleteFile): one listed that cannot be read was lost with the
        // volume file's end, or to damage.
        if (!ReadObject(&child, &parent, nullptr, nullptr, nullptr)) {
            mBlockStore->NoteMissingFile(child.idnum);
            continue;
        }
        // One that names another folder is moving there (MoveFile).
        if (parent != folder.idnum) continue;
        children.push_back(child);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Making, linking and deleting

VFileRef VHFSVolume::CreateFile(const VFileRef& folder, const string& name, VFileType type)
{
    if (!IsValid() || folder.type != kFolderType || name.IsEmpty() || type == 0 || type == kFolderType)
        return kNoObject;
    {
        OpenObject parent(mBlockStore, folder.idnum);
        uint32_t stored = 0;
        if (!parent.IsOpen() || !parent.ReadLong(kTypeAt, &stored) || stored != kFolderType) return kNoObject;
    }
    const uint32_t idnum = mBlockStore->CreateFile();
    if (idnum == 0) return kNoObject;
    bool written = false;
    {
        OpenObject object(mBlockStore, idnum);
        unsigned char bytes[kObjectHeaderSize];
        EncodeObjectHeader(bytes, 0, type, folder.idnum, DateImp::CurrentTotalSeconds(), name);
        written = object.IsOpen() && object.Write(0, bytes, kObjectHeaderSize);
    }
    VFileRef result = {idnum, string(), 0};
    LoadFileInfo(&result);
    // The object reaches the disk before the folder lists it: whatever a
    // power cut keeps, a listed object is there. One that cannot be listed
    // in its folder would be lost: it is removed again.
    if (!written || result.type == 0 || !mBlockStore->FlushVolumeFile() || !LinkFile(result, folder)) {
        mBlockStore->DeleteFile(idnum);
        return kNoObject;
    }
    return result;
}

VFileRef VHFSVolume::CreateDirectory(const VFileRef& folder, const string& name)
{
    VFileRef result = CreateFile(folder, name, kTemporaryType);
    if (result.type == 0) return result;
    bool made = false;
    {
        OpenObject object(mBlockStore, result.idnum);
        made = object.IsOpen() && object.WriteDouble(kLengthAt, 4) && object.WriteLong(kTypeAt, kFolderType) &&
               object.WriteLong(kChildCountAt, 0);
    }
    if (!made) {
        // Not left behind as a file.
        DeleteFile(result);
        return kNoObject;
    }
    result.type = kFolderType;
    return result;
}

bool VHFSVolume::LinkFile(const VFileRef& object, const VFileRef& folder)
{
    if (object.type == 0 || folder.type != kFolderType || !IsValid()) return false;
    OpenObject list(mBlockStore, folder.idnum);
    double length = 0;
    uint32_t count = 0;
    if (!list.IsOpen() || !list.ReadDouble(kLengthAt, &length) || !list.ReadLong(kChildCountAt, &count) ||
        !(count <= length / 4) || count == 0xFFFFFFFF)
        return false;
    // The new number first, then the count that takes it in.
    return list.WriteLong(kChildCountAt + 4.0 * (count + 1), object.idnum) &&
           list.WriteLong(kChildCountAt, count + 1) && list.WriteDouble(kLengthAt, 4 + 4.0 * (count + 1));
}

bool VHFSVolume::UnlinkFile(const VFileRef& object, const VFileRef& folder)
{
    if (!IsValid()) return false;
    OpenObject list(mBlockStore, folder.idnum);
    uint32_t type = 0;
    if (!list.IsOpen() || !list.ReadLong(kTypeAt, &type) || type != kFolderType) return false;
    SimpleVector<uint32_t> numbers;
    if (!ReadChildNumbers(list.Handle(), numbers) || numbers.count == 0) return false;
    const uint32_t count = (uint32_t)numbers.count;
    const uint32_t last = numbers.items[count - 1];
    if (last == object.idnum) return list.WriteLong(kChildCountAt, count - 1);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        if (numbers.items[i] != object.idnum) continue;
        // The last number moves into the freed place, and only once it is
        // there on the disk does the lower count drop it from the end: a
        // power cut keeps any of the sectors written since the last flush,
        // so where the place and the count lie in different sectors the
        // volume file is flushed in between (the folder may then list the
        // last child twice, which the listing takes once).
        const uint32_t place = (uint32_t)kChildCountAt + 4 + 4 * i;
        if (!list.WriteLong(place, last)) return false;
        if (!mBlockStore->InOneSector(list.Handle(), place, (uint32_t)kChildCountAt, 4) &&
            !mBlockStore->FlushVolumeFile()) {
            // Listed as before.
            list.WriteLong(place, object.idnum);
            return false;
        }
        return list.WriteLong(kChildCountAt, count - 1);
    }
    return false;
}

bool VHFSVolume::DeleteFile(const VFileRef& ref)
{
    if (!IsValid()) return false;
    if (ref.type == kFolderType) {
        SimpleVector<VFileRef> children;
        if (!GetChildren(ref, children) || children.count != 0) return false;
    }
    if (ref.idnum == kRootDirectoryIDnum) return false;
    const VFileRef parent = GetParent(ref);
    if (parent.type != kFolderType) return false;
    // An object open through a handle is not deleted, and says so.
    if (mBlockStore->IsOpenFile(ref.idnum)) return false;
    // No longer listed, and that on the disk, before its blocks are freed:
    // whatever a power cut keeps, a listed object is there. (Blocks a cut
    // keeps from being freed stay with an object no folder lists.)
    if (!UnlinkFile(ref, parent)) return false;
    if (!mBlockStore->FlushVolumeFile()) {
        LinkFile(ref, parent);
        return false;
    }
    mBlockStore->DeleteFile(ref.idnum);
    return true;
}

bool VHFSVolume::MoveFile(const VFileRef& object, const VFileRef& folder)
{
    if (!IsValid() || object.type == 0 || folder.type != kFolderType) return false;
    const VFileRef oldParent = GetParent(object);
    if (oldParent.idnum == folder.idnum) return true;
    if (oldParent.type != kFolderType) return false;
    // The new folder must not be the object or lie below it. Every step up
    // reads another object, so a walk longer than the volume has blocks is
    // going round in circles.
    unsigned long steps = mBlockStore->mBlockMap->mEntries.count + 2;
    for (uint32_t above = folder.idnum; above != 0;) {
        if (above == object.idnum || steps-- == 0 || !ParentNumber(above, &above)) return false;
    }
    // Listed in the new folder, and that on the disk, before the object
    // names it as its folder, and that on the disk before the old folder
    // drops it: a listing passes over the children that name another
    // folder, so whatever a power cut keeps of the move, the object is
    // listed in exactly one of the two. Every step that fails puts the
    // object back in the old folder.
    if (!LinkFile(object, folder)) return false;
    if (!mBlockStore->FlushVolumeFile() || !SetParentNumber(object.idnum, folder.idnum)) {
        UnlinkFile(object, folder);
        return false;
    }
    if (!mBlockStore->FlushVolumeFile() || !UnlinkFile(object, oldParent)) {
        SetParentNumber(object.idnum, oldParent.idnum);
        UnlinkFile(object, folder);
        return false;
    }
    return true;
}

bool VHFSVolume::SetParentNumber(uint32_t idnum, uint32_t parent)
{
    OpenObject object(mBlockStore, idnum);
    return object.IsOpen() && object.WriteLong(kParentAt, parent);
}

// ---------------------------------------------------------------------------
// Streams, names and types

VFile* VHFSVolume::OpenFile(const VFileRef& ref)
{
    if (!IsValid() || ref.type == 0 || ref.type == kFolderType) return nullptr;
    const int16_t handle = mBlockStore->OpenFile(ref.idnum);
    if (handle < 0) return nullptr;
    double length = 0;
    if (!mBlockStore->SetFilePosition(handle, kObjectHeaderSize) || !mBlockStore->SetFilePosition(handle, kLengthAt) ||
        !mBlockStore->ReadFileDouble(handle, &length)) {
        mBlockStore->CloseFile(handle);
        return nullptr;
    }
    VFile* file = new VFile;
    file->mVolume = mBlockStore;
    file->mHandle = handle;
    // A damaged length is cut to what a stream can hold.
    file->mLength = !(length > 0) ? 0 : length > 2147483647.0 ? 2147483647 : (int32_t)length;
    return file;
}

bool VHFSVolume::SetFileName(VFileRef& ref, const string& name)
{
    if (!IsValid() || ref.type == 0) return false;
    OpenObject object(mBlockStore, ref.idnum);
    unsigned char field[kNameFieldSize];
    EncodeName(field, name);
    if (!object.IsOpen() || !object.Write(kNameAt, field, kNameFieldSize)) return false;
    ref.name = left(name, kLongestVolumeName);
    return true;
}

bool VHFSVolume::SetFileType(VFileRef& ref, VFileType type)
{
    if (!IsValid() || ref.type == 0 || ref.type == kFolderType || type == 0 || type == kFolderType) return false;
    OpenObject object(mBlockStore, ref.idnum);
    if (!object.IsOpen() || !object.WriteLong(kTypeAt, type)) return false;
    ref.type = type;
    return true;
}

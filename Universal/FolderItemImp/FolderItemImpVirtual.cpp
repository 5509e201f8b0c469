/*
 * Carries out file and folder operations on an item inside a virtual volume by turning its folder
 * reference and name into a fresh object reference and handing that to the volume. FileRef does
 * the lookup, and a type of 0 in its answer means there is no object, which ends the operation.
 * Hold sets the volume and keeps the object behind it locked, while NewItem makes parents,
 * children and clones on that same volume. MoveFileTo works in several steps and undoes the
 * earlier ones when a later one fails.
 */
#include "Universal/FolderItemImp/FolderItemImpVirtual.h"

#include "Universal/FailedAssertion.h"
#include "Universal/RuntimeHooks.h"
#include "Universal/VirtualVolumes/VFile.h"

namespace {

const char kVirtualItemSource[] = "../Universal/FolderItemImp/FolderItemImpVirtual";

// The answer for an item that names nothing; callers recognise it by its zero type.
const VFileRef kNoObject = {0, string(), 0};

// Null without the runtime, which alone makes VirtualVolume objects.
RuntimeObject* HeaderOf(VirtVolObject* object)
{
    return object && gRuntimeHooks.virtVolObjectHeader ? gRuntimeHooks.virtVolObjectHeader(object) : nullptr;
}

int32_t LengthOf(double length)
{
    // Written as a negation so that NaN is caught along with zero and negative lengths.
    if (!(length > 0)) return 0;
    // Converting a double beyond the range of int32_t is undefined, so large lengths are capped:
    // 3000000000.0 gives 2147483647.
    return length >= 2147483647.0 ? 2147483647 : (int32_t)length;
}

}  // namespace

FolderItemImpVirtual::FolderItemImpVirtual(VirtVolObject* object, const VFileRef& root)
    : FolderItemImp(string()), mVolume(nullptr), mVirtVolObject(nullptr), mFolderRef(kNoObject), mIsRoot(true)
{
    Hold(object);
    if (root.idnum != kRootDirectoryIDnum) {
        DisplayRuntimeError(4, kVirtualItemSource, 49, "0", nullptr);
        // mFolderRef stays kNoObject here, and since mIsRoot is set FileRef hands that back: the
        // item answers as one that does not exist.
        return;
    }
    mFolderRef = root;
    mName = root.name;
}

FolderItemImpVirtual::FolderItemImpVirtual(VirtVolObject* object, const VFileRef& folder, const string& name,
                                           bool isRoot)
    : FolderItemImp(string()), mVolume(nullptr), mVirtVolObject(nullptr), mName(name), mFolderRef(folder),
      mIsRoot(isRoot)
{
    Hold(object);
}

FolderItemImpVirtual::~FolderItemImpVirtual()
{
    // Last: the object may take the volume with it.
    HookedUnlockObject(HeaderOf(mVirtVolObject));
}

void FolderItemImpVirtual::Hold(VirtVolObject* object)
{
    // The new object is locked before the previous one is unlocked, so holding the same object
    // again never drops its last lock in between. In the constructors there is no previous object
    // yet.
    HookedLockObject(HeaderOf(object));
    VirtVolObject* previous = mVirtVolObject;
    mVirtVolObject = object;
    // The object keeps the same volume for its whole life.
    mVolume = object && gRuntimeHooks.virtVolObjectVolume ? gRuntimeHooks.virtVolObjectVolume(object) : nullptr;
    HookedUnlockObject(HeaderOf(previous));
}

FolderItemImpVirtual& FolderItemImpVirtual::operator=(const FolderItemImp& other)
{
    const FolderItemImpVirtual* item = dynamic_cast<const FolderItemImpVirtual*>(&other);
    if (!item || item == this) return *this;
    if (item->mVirtVolObject != mVirtVolObject) Hold(item->mVirtVolObject);
    // An item without an object (the plug-in's) names its volume itself.
    mVolume = item->mVolume;
    mName = item->mName;
    mFolderRef = item->mFolderRef;
    mIsRoot = item->mIsRoot;
    return *this;
}

FolderItemImpVirtual* FolderItemImpVirtual::NewItem(const VFileRef& folder, const string& name, bool isRoot)
{
    return new FolderItemImpVirtual(mVirtVolObject, folder, name, isRoot);
}

FolderItemImp* FolderItemImpVirtual::Clone()
{
    // The copy shares the place, not later changes to the name: after a SetName through one of two
    // non-root items, the other still looks for the old name.
    return NewItem(mFolderRef, mName, mIsRoot);
}

FolderItemImp* FolderItemImpVirtual::ConstructFromShellPath(const string&)
{
    return nullptr;
}

VFileRef FolderItemImpVirtual::FileRef()
{
    // Tested first, so a nonzero type in the result also tells callers that mVolume is not null.
    if (!mVolume) return kNoObject;
    // The root has no folder to be looked up in, so its stored reference is the answer.
    if (mIsRoot) return mFolderRef;
    SimpleVector<VFileRef> children;
    // The folder is listed anew on each call, so one lookup costs time in proportion to the number
    // of children.
    if (!mVolume->GetChildren(mFolderRef, children)) return kNoObject;
    for (unsigned long i = 0; i < children.count; ++i)
        if (children.items[i].name.Compare(mName) == 0) return children.items[i];
    return kNoObject;
}

bool FolderItemImpVirtual::Exists()
{
    return FileRef().type != 0;
}

bool FolderItemImpVirtual::IsDirectory()
{
    return FileRef().type == kFolderType;
}

bool FolderItemImpVirtual::IsVirtual() const
{
    return true;
}

string FolderItemImpVirtual::GetName()
{
    return mName;
}

bool FolderItemImpVirtual::SetName(const string& name)
{
    VFileRef ref = FileRef();
    if (ref.type == 0) return false;
    // Two objects of one name would leave one of them unreachable by name.
    if (!mIsRoot) {
        // The clash test uses the name cut to kLongestVolumeName, so two names that differ only
        // beyond that point count as the same.
        const string stored = left(name, kLongestVolumeName);
        SimpleVector<VFileRef> children;
        if (!mVolume->GetChildren(mFolderRef, children)) return false;
        // The object itself is skipped by number, which allows a change of case alone, such as
        // readme to README.
        for (unsigned long i = 0; i < children.count; ++i)
            if (children.items[i].idnum != ref.idnum && children.items[i].name.Compare(stored) == 0) return false;
    }
    if (!mVolume->SetFileName(ref, name)) return false;
    // Taken from the reference that SetFileName worked on, not from the argument, which may be
    // longer than the volume allows.
    mName = ref.name;
    return true;
}

string FolderItemImpVirtual::GetAbsolutePath()
{
    string path = GetName();
    for (FolderItemImp* above = GetParent(); above;) {
        path = above->GetName() + string("/") + path;
        // Every GetParent result is a new item owned by this loop, so the next one is fetched
        // before the current one is deleted. For a file a in folder b of the root, path grows from
        // a to b/a to //b/a.
        FolderItemImp* next = above->GetParent();
        delete above;
        above = next;
    }
    return path;
}

string FolderItemImpVirtual::GetTypeString()
{
    if (!Exists()) return string();
    // Judged from the name alone; the four-character type stored in the volume plays no part.
    return gRuntimeHooks.fileTypeOfName ? gRuntimeHooks.fileTypeOfName(mName) : string();
}

uint32_t FolderItemImpVirtual::GetFourCharType()
{
    const VFileRef ref = FileRef();
    return ref.type != 0 ? ref.type : kNoFourCharCode;
}

bool FolderItemImpVirtual::SetFourCharType(uint32_t type)
{
    VFileRef ref = FileRef();
    if (ref.type == 0 || ref.type == kFolderType) return false;
    return mVolume->SetFileType(ref, type);
}

// Writes *info only when it returns true. Folders are refused, so the setters built on it work on
// files alone, although the date and length getters also answer for folders.
bool FolderItemImpVirtual::FileInfo(VFileInfo* info)
{
    const VFileRef ref = FileRef();
    if (ref.type == 0 || ref.type == kFolderType) return false;
    *info = mVolume->GetFileInfo(ref);
    return true;
}

double FolderItemImpVirtual::GetCreationDate()
{
    const VFileRef ref = FileRef();
    return ref.type != 0 ? mVolume->GetFileInfo(ref).created : 0;
}

double FolderItemImpVirtual::GetModificationDate()
{
    const VFileRef ref = FileRef();
    return ref.type != 0 ? mVolume->GetFileInfo(ref).modified : 0;
}

// Reads the whole record, changes one date and writes it back, so that the other fields keep their
// values.
bool FolderItemImpVirtual::SetDate(double date, bool creation)
{
    VFileInfo info;
    if (!FileInfo(&info)) return false;
    (creation ? info.created : info.modified) = date;
    return mVolume->SetFileInfo(info);
}

bool FolderItemImpVirtual::SetCreationDate(double date)
{
    return SetDate(date, true);
}

bool FolderItemImpVirtual::SetModificationDate(double date)
{
    return SetDate(date, false);
}

int32_t FolderItemImpVirtual::GetDirID()
{
    if (!Exists()) return 0;
    return mIsRoot ? (int32_t)kRootDirectoryIDnum : (int32_t)mFolderRef.idnum;
}

int32_t FolderItemImpVirtual::GetLength()
{
    const VFileRef ref = FileRef();
    return ref.type != 0 ? LengthOf(mVolume->GetFileInfo(ref).length) : 0;
}

bool FolderItemImpVirtual::SetLength(int32_t length)
{
    VFileInfo info;
    if (!FileInfo(&info)) return false;
    info.length = length;
    return mVolume->SetFileInfo(info);
}

RandomAccessMechanism* FolderItemImpVirtual::OpenFile(bool, bool)
{
    const VFileRef ref = FileRef();
    if (ref.type == 0 || ref.type == kFolderType) return nullptr;
    VFile* file = mVolume->OpenFile(ref);
    if (!file) return nullptr;
    file->SetVirtVolObject(HeaderOf(mVirtVolObject));
    file->SetBigEndian();
    file->swapDoubles = 1;
    return file;
}

FolderItemImp* FolderItemImpVirtual::GetParent()
{
    if (mIsRoot || !mVolume || mFolderRef.type == 0) return nullptr;
    // Going up needs two levels: the parent item is the folder's name inside the folder's own
    // parent. For a in folder b of the root, mFolderRef is b and above is the root, giving the
    // item b in the root.
    const VFileRef above = mVolume->GetParent(mFolderRef);
    if (above.type != 0) return NewItem(above, mFolderRef.name, false);
    // The folder holding this item is the root.
    if (mFolderRef.idnum != kRootDirectoryIDnum) return nullptr;
    return NewItem(mFolderRef, mFolderRef.name, true);
}

int32_t FolderItemImpVirtual::GetChildCount()
{
    const VFileRef ref = FileRef();
    SimpleVector<VFileRef> children;
    if (ref.type != kFolderType || !mVolume->GetChildren(ref, children)) return 0;
    return (int32_t)children.count;
}

FolderItemImp* FolderItemImpVirtual::GetChildByIndex(int32_t index, int32_t)
{
    const VFileRef ref = FileRef();
    SimpleVector<VFileRef> children;
    // The negative test must come before the cast, which would turn -1 into a huge unsigned index.
    if (ref.type != kFolderType || index < 0 || !mVolume->GetChildren(ref, children) ||
        (unsigned long)index >= children.count)
        return nullptr;
    return NewItem(ref, children.items[index].name, false);
}

FolderItemImp* FolderItemImpVirtual::GetChildByName(const string& name, int32_t)
{
    const VFileRef ref = FileRef();
    if (ref.type != kFolderType) return nullptr;
    // The name is not checked against the children: an item for a missing name is what
    // CreateFolder and CreateFile start from.
    return NewItem(ref, name, false);
}

bool FolderItemImpVirtual::CreateFolder()
{
    // Exists also answers false when there is no volume, so mVolume needs its own test.
    if (!mVolume || Exists()) return false;
    return mVolume->CreateDirectory(mFolderRef, mName).type != 0;
}

RandomAccessMechanism* FolderItemImpVirtual::CreateFile(const string&)
{
    if (!mVolume || Exists()) return nullptr;
    const VFileRef ref = mVolume->CreateFile(mFolderRef, mName, kNoFourCharCode);
    if (ref.type == 0) return nullptr;
    VFile* file = mVolume->OpenFile(ref);
    if (file) file->SetVirtVolObject(HeaderOf(mVirtVolObject));
    return file;
}

bool FolderItemImpVirtual::DeleteFile()
{
    const VFileRef ref = FileRef();
    return ref.type != 0 && mVolume->DeleteFile(ref);
}

bool FolderItemImpVirtual::MoveFileTo(FolderItemImp* destination)
{
    if (!mVolume || !destination) return false;
    if (destination == this) return true;
    FolderItemImpVirtual* target = dynamic_cast<FolderItemImpVirtual*>(destination);
    // The cast gives null for a destination of another class. The source is deleted only after the
    // copy has succeeded.
    if (!target || target->mVolume != mVolume) {
        if (!CopyFileTo(destination)) return false;
        return DeleteFile();
    }
    VFileRef ref = FileRef();
    if (ref.type == 0) return false;
    const VFileRef targetRef = target->FileRef();
    if (targetRef.type != 0 && targetRef.idnum == ref.idnum) return true;  // the very object
    // An existing folder as destination means moving into it, with the name unchanged.
    if (targetRef.type == kFolderType) return mVolume->MoveFile(ref, targetRef);

    // Onto a name in another (or the same) folder. The object moves in and
    // takes the name first; an object of that name there is deleted only
    // once the move is complete, and every failure puts things back.
    FolderItemImp* above = target->GetParent();
    if (!above) return false;
    // Looks the folder up again instead of relying on target's stored reference, so a folder that
    // has since gone refuses the move. The cast holds because GetParent builds its result with
    // NewItem.
    const VFileRef folder = static_cast<FolderItemImpVirtual*>(above)->FileRef();
    delete above;
    if (folder.type != kFolderType) return false;
    // The old folder and name are saved before anything changes, as the undo steps need both.
    const VFileRef oldFolder = mVolume->GetParent(ref);
    const string oldName = ref.name;
    // Moving x from folder A onto y in folder B: x enters B, is renamed y, and only then is the
    // old y deleted. If that deletion fails, the object becomes x again and returns to A.
    if (!mVolume->MoveFile(ref, folder)) return false;
    if (!mVolume->SetFileName(ref, target->mName)) {
        mVolume->MoveFile(ref, oldFolder);
        return false;
    }
    // Deletes through the reference fetched before the move; a new lookup by name could now find
    // the moved object instead.
    if (targetRef.type != 0 && !mVolume->DeleteFile(targetRef)) {
        mVolume->SetFileName(ref, oldName);
        mVolume->MoveFile(ref, oldFolder);
        return false;
    }
    return true;
}

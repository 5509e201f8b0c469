#include "Universal/FolderItemImp/FolderItemImp.h"

#include "Universal/RuntimeHooks.h"
#include "Universal/SimpleVector.h"
#include "Universal/ValueStrings.h"

namespace {

const int kCopyChunk = 4096;

// The name of the probe file that writability is tested with.
const char kProbeName[] = "$$TestFile$$";

// The name under which a copy is made beside the file it will replace.
const char kCopyName[] = "$$CopyFile$$";

// The first child of `folder` named `base`, then `base` followed by 0, 1,
// 2, ..., that does not exist; null when the folder hands out no child.
FolderItemImp* UnusedChild(FolderItemImp* folder, const char* base)
{
    for (long counter = -1;; ++counter) {
        const string name = counter < 0 ? string(base) : string(base) + ultoa(counter);
        FolderItemImp* probe = folder->GetChildByName(name, 0);
        if (!probe || !probe->Exists()) return probe;
        delete probe;
    }
}

// Creates `target` and copies `source`'s bytes into it in chunks. A source
// whose length cannot be found is a failure, not an empty file.
bool CopyBytes(FolderItemImp* source, FolderItemImp* target)
{
    RandomAccessMechanism* in = source->OpenFile(true, false);
    if (!in) return false;
    RandomAccessMechanism* out = target->CreateFile(string());
    bool copied = false;
    int remaining = in->GetLength();
    if (out && remaining >= 0) {
        copied = true;
        unsigned char* buffer = new unsigned char[kCopyChunk];
        int chunk = remaining < kCopyChunk ? remaining : kCopyChunk;
        while (remaining > 0) {
            int count = 0;
            if (!in->ReadData(buffer, chunk, &count) || count <= 0 || !out->WriteData(buffer, count)) {
                copied = false;
                break;
            }
            remaining -= count;
            if (remaining < chunk) chunk = remaining;
        }
        delete[] buffer;
    }
    delete in;
    // Closing writes what is still buffered: a failure there is a failed
    // copy too.
    if (out && !out->Close()) copied = false;
    delete out;
    return copied;
}

// Rewrites the first byte of an existing file and restores its
// modification date.
bool RewriteFirstByte(FolderItemImp* item)
{
    const double date = item->GetModificationDate();
    RandomAccessMechanism* stream = item->OpenFile(true, true);
    if (!stream) return false;
    unsigned char byte = 0;
    int count = 0;
    if (!stream->ReadData(&byte, 1, &count) || count == 0) {
        // An empty file: writable when opening for writing raised no error.
        const bool writable = stream->lastError == 0;
        delete stream;
        return writable;
    }
    if (!stream->SeekFromStart(0) || !stream->WriteData(&byte, 1)) {
        delete stream;
        return false;
    }
    delete stream;
    item->SetModificationDate(date);
    return true;
}

// Creates and deletes a probe file in the folder (the item itself, or its
// parent) and restores the folder's modification date.
bool CreateProbeFile(FolderItemImp* item)
{
    FolderItemImp* folder = item->IsDirectory() ? item->Clone() : item->GetParent();
    if (!folder) return false;
    const double date = folder->GetModificationDate();
    bool writable = false;
    FolderItemImp* probe = UnusedChild(folder, kProbeName);
    if (probe) {
        RandomAccessMechanism* stream = probe->CreateFile("????");
        if (stream) {
            delete stream;
            writable = true;
            // Looking for a free name recorded the missing files' errors;
            // only the deletion's own outcome counts.
            probe->mLastErrorCode = 0;
            probe->DeleteFile();
            if (probe->mLastErrorCode != 0 && gRuntimeHooks.deleteFileLater) {
                gRuntimeHooks.deleteFileLater(probe);
                probe = nullptr;
            }
        }
        delete probe;
    }
    folder->SetModificationDate(date);
    delete folder;
    return writable;
}

}  // namespace

FolderItemImp::FolderItemImp(const string&) : mLastErrorCode(0) {}

FolderItemImp::~FolderItemImp() {}

FolderItemImp& FolderItemImp::operator=(const FolderItemImp&)
{
    return *this;
}

FolderItemImp* FolderItemImp::Clone()
{
    return new FolderItemImp(string());
}

bool FolderItemImp::Exists()
{
    return false;
}

bool FolderItemImp::IsAlias()
{
    return false;
}

bool FolderItemImp::IsDirectory()
{
    return false;
}

bool FolderItemImp::IsVirtual() const
{
    return false;
}

bool FolderItemImp::IsTrashFolder()
{
    return false;
}

string FolderItemImp::GetName()
{
    return string();
}

bool FolderItemImp::SetName(const string&)
{
    return false;
}

string FolderItemImp::GetAbsolutePath()
{
    return GetName();
}

string FolderItemImp::GetDisplayName()
{
    return GetName();
}

bool FolderItemImp::SetDisplayName(const string& name)
{
    return SetName(name);
}

bool FolderItemImp::GetExtensionVisible()
{
    return true;
}

bool FolderItemImp::SetExtensionVisible(bool)
{
    return false;
}

int32_t FolderItemImp::GetPermissions()
{
    return 0;
}

bool FolderItemImp::SetPermissions(int32_t)
{
    return false;
}

bool FolderItemImp::SetOwner(const string&)
{
    return false;
}

string FolderItemImp::GetOwner()
{
    return string();
}

bool FolderItemImp::SetGroup(const string&)
{
    return false;
}

string FolderItemImp::GetGroup()
{
    return string();
}

bool FolderItemImp::GetVisible()
{
    return true;
}

bool FolderItemImp::SetVisible(bool)
{
    return false;
}

bool FolderItemImp::GetLocked()
{
    return false;
}

bool FolderItemImp::SetLocked(bool)
{
    return false;
}

string FolderItemImp::GetTypeString()
{
    return string();
}

string FolderItemImp::GetSaveInfo(FolderItemImp*, eSaveInfoMode)
{
    return string();
}

string FolderItemImp::GetShellPath()
{
    return GetAbsolutePath();
}

uint32_t FolderItemImp::GetFourCharType()
{
    return kNoFourCharCode;
}

bool FolderItemImp::SetFourCharType(uint32_t)
{
    return false;
}

uint32_t FolderItemImp::GetFourCharCreator()
{
    return kNoFourCharCode;
}

bool FolderItemImp::SetFourCharCreator(uint32_t)
{
    return false;
}

double FolderItemImp::GetCreationDate()
{
    return 0;
}

bool FolderItemImp::SetCreationDate(double)
{
    return false;
}

double FolderItemImp::GetModificationDate()
{
    return GetCreationDate();
}

bool FolderItemImp::SetModificationDate(double)
{
    return false;
}

int32_t FolderItemImp::GetVRefNum()
{
    return 0;
}

int32_t FolderItemImp::GetDirID()
{
    return 0;
}

int32_t FolderItemImp::GetSelectedFilterIndex()
{
    return -1;
}

bool FolderItemImp::SetSelectedFilterIndex(int32_t)
{
    return false;
}

bool FolderItemImp::IsCurrentlyReadable()
{
    return true;
}

bool FolderItemImp::IsCurrentlyWriteable()
{
    if (Exists() && !IsDirectory()) return RewriteFirstByte(this);
    return CreateProbeFile(this);
}

int32_t FolderItemImp::GetLength()
{
    return 0;
}

bool FolderItemImp::SetLength(int32_t)
{
    return false;
}

int32_t FolderItemImp::GetResourceForkLength()
{
    return 0;
}

RandomAccessMechanism* FolderItemImp::OpenFile(bool, bool)
{
    return nullptr;
}

int32_t FolderItemImp::OpenResourceFork()
{
    return -1;
}

FolderItemImp* FolderItemImp::GetParent()
{
    return nullptr;
}

FolderItemImp* FolderItemImp::GetSpecialFolder(uint32_t)
{
    return nullptr;
}

int32_t FolderItemImp::GetChildCount()
{
    return 0;
}

FolderItemImp* FolderItemImp::GetChildByIndex(int32_t, int32_t)
{
    return nullptr;
}

FolderItemImp* FolderItemImp::GetChildByName(const string&, int32_t)
{
    return nullptr;
}

FolderItemImp* FolderItemImp::ResolveAlias(int32_t)
{
    return this;
}

void FolderItemImp::ShowOnDisk() {}

void FolderItemImp::MakeFileExecutable() {}

bool FolderItemImp::CreateFolder()
{
    return false;
}

RandomAccessMechanism* FolderItemImp::CreateFile(const string&)
{
    return nullptr;
}

bool FolderItemImp::DeleteFile()
{
    return false;
}

bool FolderItemImp::DeleteFolder()
{
    if (!IsDirectory()) return false;
    // Every child first, so that deleting does not shift the indexes. The
    // children stay unresolved: a link is deleted, never what it points to.
    const int32_t count = GetChildCount();
    SimpleVector<FolderItemImp*> children;
    for (int32_t i = 0; i < count; ++i) children.push_back(GetChildByIndex(i, 0));

    bool deleted = true;
    int32_t childError = 0;
    for (unsigned long i = 0; i < children.count && deleted; ++i) {
        FolderItemImp* child = children.items[i];
        if (!child) continue;
        const bool isFolder = child->IsDirectory() && !child->IsAlias();
        deleted = isFolder ? child->DeleteFolder() : child->DeleteFile();
        if (!deleted) childError = child->mLastErrorCode;
    }
    const bool folderDeleted = DeleteFile();
    // The first failing child says why, not the folder left non-empty.
    if (!deleted) mLastErrorCode = childError;
    for (unsigned long i = 0; i < children.count; ++i) delete children.items[i];
    return deleted && folderDeleted;
}

bool FolderItemImp::CopyFileTo(FolderItemImp* destination)
{
    if (destination == this) return true;
    if (!destination) return false;
    FolderItemImp* target = destination;
    FolderItemImp* madeTarget = nullptr;
    if (destination->IsDirectory()) {
        madeTarget = destination->GetChildByName(GetName(), 64);
        target = madeTarget;
    }
    bool copied = false;
    if (target && !target->Exists()) {
        copied = CopyBytes(this, target);
    } else if (target) {
        // An existing target is given up only once the copy is complete:
        // the bytes go to a new file beside it first, which then takes the
        // target's place (by renaming, or by a second copy where the item
        // cannot be renamed).
        FolderItemImp* folder = target->GetParent();
        FolderItemImp* staging = folder ? UnusedChild(folder, kCopyName) : nullptr;
        delete folder;
        bool targetDeleted = false;
        if (staging && CopyBytes(this, staging) && target->DeleteFile()) {
            targetDeleted = true;
            const string name = target->GetName();
            copied = staging->SetName(name);
            if (copied) {
                delete staging;
                staging = nullptr;
            } else {
                copied = CopyBytes(staging, target);
            }
        }
        // Only a copy that did not become the target is removed; one that
        // could not be put in place at all still holds the bytes and stays.
        if (staging && (copied || !targetDeleted)) staging->DeleteFile();
        delete staging;
    }
    if (copied) {
        target->SetFourCharType(GetFourCharType());
        target->SetFourCharCreator(GetFourCharCreator());
    }
    delete madeTarget;
    return copied;
}

bool FolderItemImp::MoveFileTo(FolderItemImp* destination)
{
    if (!CopyFileTo(destination)) return false;
    return DeleteFile();
}

bool FolderItemImp::Launch(bool)
{
    return false;
}

bool FolderItemImp::MoveToTrash()
{
    return false;
}

bool FolderItemImp::OpenAsStyledEditField(EditControlObject*)
{
    return false;
}

RuntimeObject* FolderItemImp::OpenAsImage(eOpenPictureFormat)
{
    return nullptr;
}

RuntimeObject* FolderItemImp::OpenAsMovie()
{
    return nullptr;
}

RuntimeObject* FolderItemImp::OpenAsSound()
{
    return nullptr;
}

RuntimeObject* FolderItemImp::OpenAsJPEG()
{
    return nullptr;
}

bool FolderItemImp::SaveAsPicture(PictureObject*, ePictureFormat)
{
    return false;
}

bool FolderItemImp::SaveAsJPEG(PictureObject*)
{
    return false;
}

bool FolderItemImp::SaveAsStyledEditField(EditControlObject*)
{
    return false;
}

bool FolderItemImp::IsSaveInfoString(const string& text)
{
    if (text.Length() < 4) return false;
    const unsigned char* bytes = text.PString() + 1;
    const uint32_t magic = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
    return magic == kSaveInfoMagic;
}

FolderItemImp* FolderItemImp::ConstructFromSaveInfoString(const string&, FolderItemImp*)
{
    return nullptr;
}

FolderItemImp* FolderItemImp::ConstructFromShellPath(const string&)
{
    return nullptr;
}

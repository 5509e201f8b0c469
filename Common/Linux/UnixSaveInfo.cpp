// SaveInfo strings of Unix folder items: the byte strings an application
// stores to find a file or folder again, by its absolute path, by its path
// relative to a base item, or by both.
//
// Format: the magic 00 F1 D1 73, a version byte (1), the mode byte, then
// records of a tag (two bytes, low byte first), a length (four bytes, most
// significant first) and that many bytes. Tags: 0 ends the list, 1 the
// absolute path, 2 the relative path, 3 a byte 1, 4 a byte 0.
//
// A relative path separates its components with a backslash; ".." goes up
// one folder; a folder's relative path ends with a backslash.
#include <string.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/UnixPaths.h"
#include "Universal/BitStrings.h"
#include "Universal/FailedAssertion.h"
#include "Universal/ValueStrings.h"

namespace {

enum SaveInfoTag : uint16_t {
    kEndTag = 0,
    kAbsolutePathTag = 1,
    kRelativePathTag = 2,
    kTrueTag = 3,
    kFalseTag = 4,
};

const unsigned char kSaveInfoVersion = 1;
const long kHeaderSize = 6;
const long kRecordHeaderSize = 6;

string Bytes(const void* bytes, long n)
{
    return PathText((const char*)bytes, n);
}

// A record; a path counts up to its first NUL byte.
string Record(SaveInfoTag tag, const string& data)
{
    const long n = (long)strlen(data.CString());
    return WriteShortAsBits(tag) + WriteLongAsBits((uint32_t)n) + Bytes(data.CString(), n);
}

string ByteRecord(SaveInfoTag tag, unsigned char value)
{
    return WriteShortAsBits(tag) + WriteLongAsBits(1) + Bytes(&value, 1);
}

// The item's folder: the item itself, or its parent when it is not a
// folder (and has one).
string FolderPath(FolderItemImp* item)
{
    if (item->IsDirectory()) return item->GetAbsolutePath();
    FolderItemImp* parent = item->GetParent();
    const string path = parent ? parent->GetAbsolutePath() : item->GetAbsolutePath();
    delete parent;
    return path;
}

bool SameBytes(const string& a, const string& b)
{
    return a.Length() == b.Length() && memcmp(a.PString() + 1, b.PString() + 1, (size_t)a.Length()) == 0;
}

}  // namespace

string FolderItemImpUnix::GetSaveInfo(FolderItemImp* base, eSaveInfoMode mode)
{
    FolderItemImpUnix* unixBase = dynamic_cast<FolderItemImpUnix*>(base);
    if (!unixBase) mode = kSaveInfoAbsoluteMode;
    const unsigned char header[kHeaderSize] = {0x00, 0xF1, 0xD1, 0x73, kSaveInfoVersion, (unsigned char)mode};
    string info = Bytes(header, kHeaderSize);
    switch (mode) {
    case kSaveInfoDefaultMode:
        info += Record(kRelativePathTag, GetRelativePath(unixBase));
        info += Record(kAbsolutePathTag, GetAbsolutePath());
        break;
    case kSaveInfoRelativeMode: info += Record(kRelativePathTag, GetRelativePath(unixBase)); break;
    case kSaveInfoAbsoluteMode: info += Record(kAbsolutePathTag, GetAbsolutePath()); break;
    default: {
        // Read back as an end record.
        static const unsigned char kNoPath[4] = {0, 0, 0, 0};
        info += Bytes(kNoPath, 4);
        break;
    }
    }
    info += ByteRecord(kTrueTag, 1);
    info += ByteRecord(kFalseTag, 0);
    info += WriteShortAsBits(kEndTag) + WriteLongAsBits(0);
    return info;
}

string FolderItemImpUnix::GetRelativePath(FolderItemImpUnix* base)
{
    if (!base) return string();
    const string baseFolder = FolderPath(base);
    string itemFolder = GetAbsolutePath();
    string name;
    if (!IsDirectory()) {
        FolderItemImp* parent = GetParent();
        if (parent) itemFolder = parent->GetAbsolutePath();
        delete parent;
        name = GetName();
    }
    // Paths are compared as the system compares them: with case.
    if (SameBytes(baseFolder, itemFolder)) return name;

    SimpleVector<string> baseParts, itemParts;
    SplitPath(baseFolder, '/', baseParts);
    SplitPath(itemFolder, '/', itemParts);
    unsigned long common = 0;
    while (common < baseParts.count && common < itemParts.count &&
           SameBytes(baseParts.items[common], itemParts.items[common]))
        ++common;
    const string separator = PathText("\\", 1);
    string relative;
    for (unsigned long i = common; i < baseParts.count; ++i) relative += PathText("..", 2) + separator;
    for (unsigned long i = common; i < itemParts.count; ++i) relative += itemParts.items[i] + separator;
    return relative + name;
}

string FolderItemImpUnix::RelativePathToAbsolutePath(const string& relative, FolderItemImpUnix* base)
{
    if (!base) {
        DisplayRuntimeError(4, "../Common/FolderItemImpUnix", 0, "relFold",
                            "We're trying to get a path relative to a nil folder item when constructing "
                            "from a SaveInfo string.");
        return string();
    }
    // The base folder's components (an absolute path begins with an empty
    // one); ".." takes the last one off, anything else goes on.
    SimpleVector<string> parts, steps;
    SplitPath(FolderPath(base), '/', parts);
    SplitPath(relative, '\\', steps);
    for (unsigned long i = 0; i < steps.count && !steps.items[i].IsEmpty(); ++i) {
        const string& step = steps.items[i];
        if (step.Length() == 2 && step.CString()[0] == '.' && step.CString()[1] == '.') {
            if (parts.count > 0) parts.pop_back();
            // Climbing to the root or above leaves nothing.
            if (parts.count == 0 || (parts.count == 1 && parts.items[0].IsEmpty())) return string();
        } else {
            parts.push_back(step);
        }
    }
    string path;
    for (unsigned long i = 0; i < parts.count; ++i) path += (i ? PathText("/", 1) : string()) + parts.items[i];
    return path;
}

FolderItemImpUnix* FolderItemImpUnix::ConstructFromSaveInfoString(const string& saveInfo, FolderItemImp* base)
{
    if (!IsSaveInfoString(saveInfo)) return nullptr;
    const unsigned char* bytes = saveInfo.PString() + 1;
    const long size = saveInfo.Length();
    // A string that ends before its mode byte records nothing.
    const int mode = size > 5 ? bytes[5] : -1;
    FolderItemImpUnix* unixBase = dynamic_cast<FolderItemImpUnix*>(base);
    FolderItemImpUnix* item = new FolderItemImpUnix(string(), kPathAsGiven);

    string absolute, relative;
    bool candidates = false;
    long at = kHeaderSize;
    while (at + kRecordHeaderSize <= size) {
        const uint16_t tag = ReadShortAsBits(bytes + at);
        if (tag == kEndTag) break;
        const uint32_t length = ReadLongAsBits(bytes + at + 2);
        at += kRecordHeaderSize;
        if (length > (uint32_t)(size - at)) break;
        const string data = Bytes(bytes + at, (long)length);
        at += (long)length;
        if (tag != kAbsolutePathTag && tag != kRelativePathTag) continue;
        if (mode == kSaveInfoAbsoluteMode || !unixBase) {
            item->mPath = data;
        } else if (mode == kSaveInfoRelativeMode) {
            item->mPath = RelativePathToAbsolutePath(data, unixBase);
            if (item->mPath.IsEmpty()) {
                delete item;
                return nullptr;
            }
        } else if (mode == kSaveInfoDefaultMode) {
            if (tag == kAbsolutePathTag)
                absolute = data;
            else
                relative = RelativePathToAbsolutePath(data, unixBase);
            candidates = true;
        }
    }

    if (mode == kSaveInfoDefaultMode && unixBase && candidates) {
        // The relative candidate first, so that a moved tree is found in
        // its new place; then the absolute one; a missing file still gives
        // an item, the relative candidate preferred.
        const string* choices[2] = {&relative, &absolute};
        bool found = false;
        for (int i = 0; i < 2 && !found; ++i) {
            if (choices[i]->IsEmpty()) continue;
            item->mPath = *choices[i];
            found = item->Exists();
        }
        if (!found) {
            if (relative.IsEmpty() && absolute.IsEmpty()) {
                delete item;
                return nullptr;
            }
            item->mPath = relative.IsEmpty() ? absolute : relative;
        }
    }
    // Testing for existence recorded nothing the caller asked about.
    item->mLastErrorCode = 0;
    return item;
}

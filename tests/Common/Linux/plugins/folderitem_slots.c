/* A separately compiled library that uses folder items as the database
 * plug-in does: it knows no class declaration, only the slot numbers of the
 * folder-item interface and of the stream interface, and calls every
 * operation through the object's table. What it finds goes back to the
 * test, which compares it with the same operations called by name. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* A string value is one pointer to its text record. */
typedef struct {
    int32_t refCount;
    unsigned char* buffer; /* a length byte, the text, a NUL */
    int32_t bufferSize;
    int32_t length;
    uint32_t encoding;
} TextRecord;
typedef struct {
    TextRecord* record;
} Text;
typedef void (*ReleaseText)(TextRecord*);

#define SLOT(object, n) ((*(void***)(object))[n])

enum {
    kDeletingDestructor = 1,
    kClone = 3,
    kExists = 4,
    kIsAlias = 5,
    kIsDirectory = 6,
    kIsVirtual = 7,
    kGetName = 9,
    kSetName = 10,
    kGetAbsolutePath = 11,
    kGetExtensionVisible = 14,
    kGetPermissions = 16,
    kGetVisible = 22,
    kGetShellPath = 28,
    kGetFourCharType = 29,
    kGetModificationDate = 35,
    kSetModificationDate = 36,
    kGetSelectedFilterIndex = 39,
    kIsCurrentlyReadable = 41,
    kGetLength = 43,
    kGetResourceForkLength = 45,
    kOpenResourceFork = 47,
    kGetParent = 48,
    kGetChildCount = 50,
    kGetChildByIndex = 51,
    kGetChildByName = 52,
    kCreateFolder = 56,
    kCreateFile = 57,
    kDeleteFile = 58,
    kGetRelativePath = 72, /* Unix items only */
    kStreamWriteData = 3,
    kStreamGetLength = 7,
};

typedef unsigned char (*BoolOp)(void*);
typedef Text (*TextOp)(void*);
typedef int32_t (*IntOp)(void*);
typedef uint32_t (*CodeOp)(void*);
typedef double (*DateOp)(void*);
typedef unsigned char (*SetDateOp)(void*, double);
typedef void* (*ItemOp)(void*);
typedef void* (*ChildByIndexOp)(void*, int32_t, int32_t);
typedef void* (*ChildByNameOp)(void*, const Text*, int32_t);
typedef void* (*CreateFileOp)(void*, const Text*);
typedef unsigned char (*SetNameOp)(void*, const Text*);
typedef void (*DeleteOp)(void*);
typedef unsigned char (*WriteOp)(void*, const void*, int);
typedef int (*StreamLengthOp)(void*);
typedef Text (*RelativePathOp)(void*, void*);

typedef struct {
    int32_t exists, isAlias, isDirectory, isVirtual, visible, extensionVisible, readable;
    int32_t permissions, length, childCount, filterIndex, resourceForkLength, openResourceFork;
    uint32_t type;
    double modificationDate;
    char name[256], path[1024], shellPath[1024], parent[1024], clone[1024];
    char firstChild[1024], namedChild[1024], relative[1024];
} SlotReport;

static void CopyText(Text text, ReleaseText release, char* out, size_t size)
{
    snprintf(out, size, "%s", text.record ? (const char*)text.record->buffer + 1 : "");
    release(text.record);
}

/* The path of a new item, which is deleted afterwards; "(nil)" for none. */
static void TakePath(void* item, ReleaseText release, char* out, size_t size)
{
    if (!item) {
        snprintf(out, size, "(nil)");
        return;
    }
    CopyText(((TextOp)SLOT(item, kGetAbsolutePath))(item), release, out, size);
    ((DeleteOp)SLOT(item, kDeletingDestructor))(item);
}

__attribute__((visibility("default"))) void QzReportFolderItem(void* item, const Text* childName, void* base,
                                                               ReleaseText release, SlotReport* out)
{
    out->exists = ((BoolOp)SLOT(item, kExists))(item);
    out->isAlias = ((BoolOp)SLOT(item, kIsAlias))(item);
    out->isDirectory = ((BoolOp)SLOT(item, kIsDirectory))(item);
    out->isVirtual = ((BoolOp)SLOT(item, kIsVirtual))(item);
    out->visible = ((BoolOp)SLOT(item, kGetVisible))(item);
    out->extensionVisible = ((BoolOp)SLOT(item, kGetExtensionVisible))(item);
    out->readable = ((BoolOp)SLOT(item, kIsCurrentlyReadable))(item);
    out->permissions = ((IntOp)SLOT(item, kGetPermissions))(item);
    out->length = ((IntOp)SLOT(item, kGetLength))(item);
    out->childCount = ((IntOp)SLOT(item, kGetChildCount))(item);
    out->filterIndex = ((IntOp)SLOT(item, kGetSelectedFilterIndex))(item);
    out->resourceForkLength = ((IntOp)SLOT(item, kGetResourceForkLength))(item);
    out->openResourceFork = ((IntOp)SLOT(item, kOpenResourceFork))(item);
    out->type = ((CodeOp)SLOT(item, kGetFourCharType))(item);
    out->modificationDate = ((DateOp)SLOT(item, kGetModificationDate))(item);
    CopyText(((TextOp)SLOT(item, kGetName))(item), release, out->name, sizeof out->name);
    CopyText(((TextOp)SLOT(item, kGetAbsolutePath))(item), release, out->path, sizeof out->path);
    CopyText(((TextOp)SLOT(item, kGetShellPath))(item), release, out->shellPath, sizeof out->shellPath);
    TakePath(((ItemOp)SLOT(item, kGetParent))(item), release, out->parent, sizeof out->parent);
    TakePath(((ItemOp)SLOT(item, kClone))(item), release, out->clone, sizeof out->clone);
    TakePath(((ChildByIndexOp)SLOT(item, kGetChildByIndex))(item, 0, 0), release, out->firstChild,
             sizeof out->firstChild);
    TakePath(((ChildByNameOp)SLOT(item, kGetChildByName))(item, childName, 0), release, out->namedChild,
             sizeof out->namedChild);
    CopyText(((RelativePathOp)SLOT(item, kGetRelativePath))(item, base), release, out->relative,
             sizeof out->relative);
}

/* Makes a file and a folder in `folder` through the slots, writes, renames,
 * dates and deletes them. results: created, stream length, item length,
 * renamed, date read back, deleted, exists afterwards, folder made, is a
 * folder. */
__attribute__((visibility("default"))) void QzMakeAndRemove(void* folder, const Text* fileName, const Text* newName,
                                                            const Text* folderName, double date, double* results)
{
    void* file = ((ChildByNameOp)SLOT(folder, kGetChildByName))(folder, fileName, 0);
    void* stream = ((CreateFileOp)SLOT(file, kCreateFile))(file, fileName);
    results[0] = stream != 0;
    if (stream) {
        ((WriteOp)SLOT(stream, kStreamWriteData))(stream, "slots", 5);
        results[1] = ((StreamLengthOp)SLOT(stream, kStreamGetLength))(stream);
        ((DeleteOp)SLOT(stream, kDeletingDestructor))(stream);
    }
    results[2] = ((IntOp)SLOT(file, kGetLength))(file);
    results[3] = ((SetNameOp)SLOT(file, kSetName))(file, newName);
    ((SetDateOp)SLOT(file, kSetModificationDate))(file, date);
    results[4] = ((DateOp)SLOT(file, kGetModificationDate))(file);
    results[5] = ((BoolOp)SLOT(file, kDeleteFile))(file);
    results[6] = ((BoolOp)SLOT(file, kExists))(file);
    ((DeleteOp)SLOT(file, kDeletingDestructor))(file);

    void* sub = ((ChildByNameOp)SLOT(folder, kGetChildByName))(folder, folderName, 0);
    results[7] = ((BoolOp)SLOT(sub, kCreateFolder))(sub);
    results[8] = ((BoolOp)SLOT(sub, kIsDirectory))(sub);
    ((DeleteOp)SLOT(sub, kDeletingDestructor))(sub);
}

/* The volume of an item inside a virtual volume, as the plug-in takes it:
 * the third word of any item whose IsVirtual answers true; null for other
 * items. */
__attribute__((visibility("default"))) void* QzVirtualVolumeOf(void* item)
{
    if (!((BoolOp)SLOT(item, kIsVirtual))(item)) return 0;
    return ((void**)item)[2];
}

// The entry points of the FolderItem class and of the path services that
// compiled code, plug-ins and the older built-in database call. Getters take
// the object and the property's parameter word, setters the object, the
// word and the value, methods the object and their arguments.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

extern "C" {
// Properties.
stringStorage* fileAbsolutePathGetter(RuntimeObject* object, int32_t);
int32_t fileCountGetter(RuntimeObject* object, int32_t);
stringStorage* fileNameGetter(RuntimeObject* object, int32_t);
void fileNameSetter(RuntimeObject* object, int32_t, stringStorage* name);
stringStorage* FileDisplayNameGetter(RuntimeObject* object, int32_t);
int32_t fileSizeGetter(RuntimeObject* object, int32_t);
int32_t fileRFSizeGetter(RuntimeObject* object, int32_t);
int32_t FileExtensionVisibleGetter(RuntimeObject* object, int32_t);
void FileExtensionVisibleSetter(RuntimeObject* object, int32_t, int32_t visible);
int32_t fileLockedGetter(RuntimeObject* object, int32_t);
void fileLockedSetter(RuntimeObject* object, int32_t, int32_t locked);
int32_t fileExistsGetter(RuntimeObject* object, int32_t);
int32_t fileAliasGetter(RuntimeObject* object, int32_t);
int32_t fileVisibleGetter(RuntimeObject* object, int32_t);
void fileVisibleSetter(RuntimeObject* object, int32_t, int32_t visible);
int32_t fileDirectoryGetter(RuntimeObject* object, int32_t);
stringStorage* fileTypeGetter(RuntimeObject* object, int32_t);
RuntimeObject* folderParentGetter(RuntimeObject* object, int32_t);
RuntimeObject* folderGetCreation(RuntimeObject* object, int32_t);
void folderSetCreation(RuntimeObject* object, int32_t, RuntimeObject* date);
RuntimeObject* folderGetModified(RuntimeObject* object, int32_t);
void folderSetModified(RuntimeObject* object, int32_t, RuntimeObject* date);
stringStorage* fileMacTypeGetter(RuntimeObject* object, int32_t);
void fileMacTypeSetter(RuntimeObject* object, int32_t, stringStorage* text);
stringStorage* fileMacCreatorGetter(RuntimeObject* object, int32_t);
void fileMacCreatorSetter(RuntimeObject* object, int32_t, stringStorage* text);
RuntimeObject* folderFindFolder(RuntimeObject* object, int32_t code);
RuntimeObject* folderVirtVolGetter(RuntimeObject* object, int32_t);
int32_t FolderItemIsCurrentlyReadable(RuntimeObject* object, int32_t);
int32_t FolderItemIsCurrentlyWriteable(RuntimeObject* object, int32_t);
int32_t FolderItemGetLastError(RuntimeObject* object, int32_t);
void FolderItemSetLastError(RuntimeObject* object, int32_t, int32_t error);
int32_t fileVRefNumGetter(RuntimeObject* object, int32_t);
int32_t fileDirIDGetter(RuntimeObject* object, int32_t);
stringStorage* FileShellPathGetter(RuntimeObject* object, int32_t);
stringStorage* FolderItemOwnerGetter(RuntimeObject* object, int32_t);
void FolderItemOwnerSetter(RuntimeObject* object, int32_t, stringStorage* name);
stringStorage* FolderItemGroupGetter(RuntimeObject* object, int32_t);
void FolderItemGroupSetter(RuntimeObject* object, int32_t, stringStorage* name);

// Constructors and methods.
void FolderItemPathCtorNoParams(RuntimeObject* object);
// Mode 0 takes an absolute path or a SaveInfo string, mode 1 a shell path; with another mode no
// item is made. Failure raises one exception and leaves the object's item alone: mode 1 with
// "docs/a.txt" raises only the one about non-absolute paths, while mode 2 raises the one about an
// invalid path.
void FolderItemPathCtor(RuntimeObject* object, stringStorage* path, int32_t mode);
// The source's item is cloned before the object's old item is deleted, so copying an object onto
// itself works. A nil source, or one without an item, raises NilObjectException and changes
// nothing.
void FolderItemCopyCtor(RuntimeObject* object, RuntimeObject* source);
// The index counts from 1, and a child that is a symbolic link is resolved. The result has the
// receiver's own class.
RuntimeObject* FolderItemItem(RuntimeObject* object, int32_t index);
// Like FolderItemItem, but a symbolic link is returned as itself.
RuntimeObject* FolderItemTrueItem(RuntimeObject* object, int32_t index);
RuntimeObject* FolderChild(RuntimeObject* object, stringStorage* name);
// Differs from FolderChild only in leaving a symbolic link unresolved.
RuntimeObject* FolderTrueChild(RuntimeObject* object, stringStorage* name);
RuntimeObject* FolderItemOpenTextFile(RuntimeObject* object);
// Writes after the existing contents, or creates the file when it cannot be opened. A locked item
// gives nil.
RuntimeObject* FolderItemAppendTextFile(RuntimeObject* object);
RuntimeObject* FolderItemCreateTextFile(RuntimeObject* object);
RuntimeObject* FolderItemCreateVirtualVolume(RuntimeObject* object);
RuntimeObject* FolderItemOpenAsVirtualVolume(RuntimeObject* object);
// Any non-zero readWrite opens the file for writing as well; 0 opens it for reading only.
RuntimeObject* FolderItemOpenBinaryFile(RuntimeObject* object, int32_t readWrite);
RuntimeObject* FolderItemCreateBinaryFile(RuntimeObject* object, stringStorage* type);
// Gives nil on this platform, as does folderCreateResourceFork; an object without an item is still
// reported.
RuntimeObject* folderOpenResourceFork(RuntimeObject* object);
RuntimeObject* folderCreateResourceFork(RuntimeObject* object, stringStorage* type);
RuntimeObject* FolderItemOpenImage(RuntimeObject* object);
RuntimeObject* FolderItemOpenVectorImage(RuntimeObject* object);
RuntimeObject* FolderItemOpenSound(RuntimeObject* object);
RuntimeObject* FolderItemOpenMovie(RuntimeObject* object);
// Gives nil whatever the index, after the usual check of the object.
RuntimeObject* FolderItemOpenResourceMovie(RuntimeObject* object, int32_t index);
RuntimeObject* FolderItemOpenJPEG(RuntimeObject* object);
void FolderItemOpenStyledEditField(RuntimeObject* object, RuntimeObject* field);
void FolderItemSaveStyledEditField(RuntimeObject* object, RuntimeObject* field);
void FolderItemSaveAsPicture(RuntimeObject* object, RuntimeObject* picture, int32_t format);
// A nil picture raises NilObjectException here, whereas FolderItemSaveAsPicture hands it on to the
// platform item.
void FolderItemSaveAsJPEG(RuntimeObject* object, RuntimeObject* picture);
void FolderItemDelete(RuntimeObject* object);
void FolderItemCreateAsFolder(RuntimeObject* object);
// The value of activate has no effect: the item is launched as if it were true.
void FolderItemLaunch(RuntimeObject* object, int32_t activate);
// The receiver is checked before the destination, and a nil destination raises NilObjectException.
// FolderItemMoveFileTo follows the same rules.
void FolderItemCopyFileTo(RuntimeObject* object, RuntimeObject* destination);
void FolderItemMoveFileTo(RuntimeObject* object, RuntimeObject* destination);
// relativeTo may be nil, in which case the platform item receives a null base.
stringStorage* FolderItemGetSaveInfo(RuntimeObject* object, RuntimeObject* relativeTo, int32_t mode);
// Unlike most methods here, a receiver without an item raises NilObjectException instead of being
// reported.
RuntimeObject* FolderItemGetRelative(RuntimeObject* object, stringStorage* saveInfo);
void FolderItemImpMakeFileExecutable(RuntimeObject* object);
void FileSystemYield();

// Global functions.
RuntimeObject* RuntimeGetFolderItem(stringStorage* path, int32_t mode);
// Takes the same modes as RuntimeGetFolderItem but does not resolve an alias at the end of the
// path.
RuntimeObject* RuntimeGetTrueFolderItem(stringStorage* path, int32_t mode);

// Path services.
RuntimeObject* FolderItemFromPath(const char* path);
// Gives null for a nil object or one without an item, where ZEFAPathFromFolderItem writes an empty
// text.
stringStorage* ZEFApathFromFolderItem(RuntimeObject* object);
// Copies the item's absolute path into a buffer of 1024 bytes (cut to 1023,
// always NUL-terminated); returns 1.
int32_t ZEFAPathFromFolderItem(char* buffer, RuntimeObject* object);

// VirtualVolume.Root.
RuntimeObject* VirtVolRootGetter(RuntimeObject* volume, int32_t);
}

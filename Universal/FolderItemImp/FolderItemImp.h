// The abstract file-system item behind the language's FolderItem: one object
// stands for one file or folder, whether or not it exists yet.
//
// The order of the 72 virtual operations is a binary contract between the
// runtime and the database plug-in: each calls items the other made through
// these slots. Never add a slot before the last one, remove or move one, or
// change the width of an argument or result. Slot numbers are given beside
// each operation (the destructor takes slots 0 and 1); bool results are one
// byte.
//
// Ownership: an operation that returns an item or a stream returns a new
// object the caller deletes (ResolveAlias may return the item itself).
// Dates are seconds since 1904-01-01 00:00 local time. Type and creator
// codes are four-character codes; "????" (0x3F3F3F3F) means none.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/QZString.h"

struct RuntimeObject;
struct EditControlObject;
struct PictureObject;

// What a SaveInfo string records.
enum eSaveInfoMode : int32_t {
    kSaveInfoDefaultMode = 0,   // the path relative to a base and the absolute path
    kSaveInfoRelativeMode = 1,  // the relative path only
    kSaveInfoAbsoluteMode = 2,  // the absolute path only
};

// Picture format codes of the picture operations.
enum eOpenPictureFormat : int32_t {};
enum ePictureFormat : int32_t {};

// "????": no type or creator code.
const uint32_t kNoFourCharCode = 0x3F3F3F3F;
// The first four bytes of every SaveInfo string, most significant first.
const uint32_t kSaveInfoMagic = 0x00F1D173;

class FolderItemImp {
public:
    // The path is not used here; implementations keep their own.
    explicit FolderItemImp(const string& path);
    FolderItemImp(const FolderItemImp&) = delete;

    virtual ~FolderItemImp();                                                      // 0, 1
    // Copies nothing here; every implementation supplies its own.
    virtual FolderItemImp& operator=(const FolderItemImp& other);                  // 2
    virtual FolderItemImp* Clone();                                                // 3
    virtual bool Exists();                                                         // 4
    virtual bool IsAlias();                                                        // 5
    virtual bool IsDirectory();                                                    // 6
    // True only for items inside a virtual volume.
    virtual bool IsVirtual() const;                                                // 7
    virtual bool IsTrashFolder();                                                  // 8
    virtual string GetName();                                                      // 9
    virtual bool SetName(const string& name);                                      // 10
    virtual string GetAbsolutePath();                                              // 11
    virtual string GetDisplayName();                                               // 12
    virtual bool SetDisplayName(const string& name);                               // 13
    virtual bool GetExtensionVisible();                                            // 14
    virtual bool SetExtensionVisible(bool visible);                                // 15
    virtual int32_t GetPermissions();                                              // 16
    virtual bool SetPermissions(int32_t mode);                                     // 17
    virtual bool SetOwner(const string& user);                                     // 18
    virtual string GetOwner();                                                     // 19
    virtual bool SetGroup(const string& group);                                    // 20
    virtual string GetGroup();                                                     // 21
    virtual bool GetVisible();                                                     // 22
    virtual bool SetVisible(bool visible);                                         // 23
    virtual bool GetLocked();                                                      // 24
    virtual bool SetLocked(bool locked);                                           // 25
    // The name of the registered file type.
    virtual string GetTypeString();                                                // 26
    // A byte string from which the item can be rebuilt.
    virtual string GetSaveInfo(FolderItemImp* base, eSaveInfoMode mode);           // 27
    virtual string GetShellPath();                                                 // 28
    virtual uint32_t GetFourCharType();                                            // 29
    virtual bool SetFourCharType(uint32_t type);                                   // 30
    virtual uint32_t GetFourCharCreator();                                         // 31
    virtual bool SetFourCharCreator(uint32_t creator);                             // 32
    virtual double GetCreationDate();                                              // 33
    virtual bool SetCreationDate(double date);                                     // 34
    virtual double GetModificationDate();                                          // 35
    virtual bool SetModificationDate(double date);                                 // 36
    virtual int32_t GetVRefNum();                                                  // 37
    virtual int32_t GetDirID();                                                    // 38
    virtual int32_t GetSelectedFilterIndex();                                      // 39
    virtual bool SetSelectedFilterIndex(int32_t index);                            // 40
    virtual bool IsCurrentlyReadable();                                            // 41
    // Decided by trying (see the .cpp).
    virtual bool IsCurrentlyWriteable();                                           // 42
    virtual int32_t GetLength();                                                   // 43
    virtual bool SetLength(int32_t length);                                        // 44
    virtual int32_t GetResourceForkLength();                                       // 45
    // (true, true) reads and writes, (true, false) only reads.
    virtual RandomAccessMechanism* OpenFile(bool read, bool write);                // 46
    virtual int32_t OpenResourceFork();                                            // 47
    virtual FolderItemImp* GetParent();                                            // 48
    virtual FolderItemImp* GetSpecialFolder(uint32_t code);                        // 49
    virtual int32_t GetChildCount();                                               // 50
    // `index` counts from 0; `resolve` 64 asks for an alias to be resolved.
    virtual FolderItemImp* GetChildByIndex(int32_t index, int32_t resolve);        // 51
    // The child need not exist.
    virtual FolderItemImp* GetChildByName(const string& name, int32_t resolve);    // 52
    // Null: not resolvable. The item itself: nothing to change. Otherwise a
    // new item the caller takes in place of this one.
    virtual FolderItemImp* ResolveAlias(int32_t resolve);                          // 53
    virtual void ShowOnDisk();                                                     // 54
    virtual void MakeFileExecutable();                                             // 55
    virtual bool CreateFolder();                                                   // 56
    // Creates the file and returns it open for writing.
    virtual RandomAccessMechanism* CreateFile(const string& typeName);             // 57
    virtual bool DeleteFile();                                                     // 58
    // Deletes the contents, then the folder.
    virtual bool DeleteFolder();                                                   // 59
    virtual bool CopyFileTo(FolderItemImp* destination);                           // 60
    virtual bool MoveFileTo(FolderItemImp* destination);                           // 61
    virtual bool Launch(bool activate);                                            // 62
    virtual bool MoveToTrash();                                                    // 63
    virtual bool OpenAsStyledEditField(EditControlObject* field);                  // 64
    // The picture, movie and sound results are new language objects.
    virtual RuntimeObject* OpenAsImage(eOpenPictureFormat format);                 // 65
    virtual RuntimeObject* OpenAsMovie();                                          // 66
    virtual RuntimeObject* OpenAsSound();                                          // 67
    virtual RuntimeObject* OpenAsJPEG();                                           // 68
    virtual bool SaveAsPicture(PictureObject* picture, ePictureFormat format);     // 69
    virtual bool SaveAsJPEG(PictureObject* picture);                               // 70
    virtual bool SaveAsStyledEditField(EditControlObject* field);                  // 71

    // True when the text's first four bytes, most significant first, are
    // the SaveInfo magic.
    static bool IsSaveInfoString(const string& text);
    // Null here; each platform has its own.
    static FolderItemImp* ConstructFromSaveInfoString(const string& saveInfo, FolderItemImp* base);
    static FolderItemImp* ConstructFromShellPath(const string& path);

    // The error code of the item's last failed operation, 0 when none.
    int32_t mLastErrorCode;
};

static_assert(sizeof(FolderItemImp) == 8, "a folder item is its table pointer and its last error");
// Offsets of classes with virtual operations: well defined on this
// platform's ABI, which is the contract.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(FolderItemImp, mLastErrorCode) == 4, "the last error follows the table pointer");
#pragma GCC diagnostic pop

// The number of virtual slots every folder item has.
const int kFolderItemSlotCount = 72;

/* An application that uses FolderItem the way compiled code does, in the
 * folder it runs from (the test copies it into a scratch folder that holds
 * target.txt, a link link.txt to it, a folder dir whose only entry is a link
 * to ../target.txt, and a folder locked, without write permission, holding
 * ro.txt):
 *   - the path modes of GetFolderItem, GetTrueFolderItem and the path
 *     constructor, SaveInfo strings;
 *   - Item and TrueItem through a symbolic link;
 *   - Child, Parent and GetRelative of an instance of a subclass;
 *   - Locked against the Create members;
 *   - LastErrorCode after each failure;
 *   - CreateVirtualVolume and OpenAsVirtualVolume with Root, and text and
 *     binary streams on items inside the volume.
 * It first gives up the power to override file permissions, so that Locked
 * means the same for the superuser. It prints what it finds. */
#include "qzimage.h"
#include "qzobjects.h"

int printf(const char*, ...);
/* Both calls are declared here by hand with untyped pointers, so the compiler checks nothing about
   the structures GiveUpOverrides passes: their layout has to match what the kernel expects. */
int capget(void*, void*);
int capset(void*, void*);

/* Strings. */
void* RuntimeAddString(void*, void*);
void RuntimeUnlockString(void*);
/* Global functions. */
RuntimeObject* RuntimeGetFolderItem(void* path, int mode);
RuntimeObject* RuntimeGetTrueFolderItem(void* path, int mode);
/* FolderItem. */
void* fileAbsolutePathGetter(RuntimeObject*, int);
/* The int that ends each of these getters is passed as 0 throughout this application. */
void* fileNameGetter(RuntimeObject*, int);
int fileCountGetter(RuntimeObject*, int);
int fileExistsGetter(RuntimeObject*, int);
int fileAliasGetter(RuntimeObject*, int);
int fileDirectoryGetter(RuntimeObject*, int);
int fileLockedGetter(RuntimeObject*, int);
int fileSizeGetter(RuntimeObject*, int);
RuntimeObject* folderParentGetter(RuntimeObject*, int);
RuntimeObject* folderVirtVolGetter(RuntimeObject*, int);
int FolderItemGetLastError(RuntimeObject*, int);
void FolderItemSetLastError(RuntimeObject*, int, int);
/* This works on an object that RuntimeNewObject has already made, and returns nothing. That is why
   PathModes can run it twice on one object, and why Subclassed can pick the class first. */
void FolderItemPathCtor(RuntimeObject*, void*, int);
RuntimeObject* FolderItemItem(RuntimeObject*, int);
RuntimeObject* FolderItemTrueItem(RuntimeObject*, int);
RuntimeObject* FolderChild(RuntimeObject*, void*);
RuntimeObject* FolderItemOpenTextFile(RuntimeObject*);
RuntimeObject* FolderItemAppendTextFile(RuntimeObject*);
RuntimeObject* FolderItemCreateTextFile(RuntimeObject*);
RuntimeObject* FolderItemCreateVirtualVolume(RuntimeObject*);
RuntimeObject* FolderItemOpenAsVirtualVolume(RuntimeObject*);
RuntimeObject* FolderItemOpenBinaryFile(RuntimeObject*, int);
RuntimeObject* FolderItemCreateBinaryFile(RuntimeObject*, void*);
void FolderItemCreateAsFolder(RuntimeObject*);
void FolderItemDelete(RuntimeObject*);
/* The second argument is the folder the string is relative to, or 0 for none. The string that
   comes back is unlocked by the caller. */
void* FolderItemGetSaveInfo(RuntimeObject*, RuntimeObject*, int);
RuntimeObject* FolderItemGetRelative(RuntimeObject*, void*);
RuntimeObject* VirtVolRootGetter(RuntimeObject*, int);
/* Streams. */
void* TextInputStreamReadLine(RuntimeObject*, RuntimeObject*);
int TextInputStreamEOF(RuntimeObject*);
void TextOutputStreamWriteLine(RuntimeObject*, void*);
void TextOutputStreamClose(RuntimeObject*);
int BinaryStreamReadLong(RuntimeObject*);
void BinaryStreamWriteLong(RuntimeObject*, int);
void BinaryStreamClose(RuntimeObject*);
/* The host's. */
void HostDone(void);

QZ_STRING(kEmpty, "");
QZ_STRING(kFolderItem, "FolderItem");
QZ_STRING(kTarget, "target.txt");
QZ_STRING(kLink, "link.txt");
QZ_STRING(kDir, "dir");
QZ_STRING(kLocked, "locked");
QZ_STRING(kReadOnly, "ro.txt");
QZ_STRING(kNew, "new.txt");
QZ_STRING(kMissing, "missing.txt");
QZ_STRING(kVolume, "disk.vol");
QZ_STRING(kNotes, "notes.txt");
QZ_STRING(kSub, "sub");
QZ_STRING(kNumber, "n.bin");
QZ_STRING(kAlpha, "alpha");
QZ_STRING(kBeta, "beta");
QZ_STRING(kMore, "more");
/* The byte 0 sits after the third character, so code that took this for a plain C string would see
   just "bad" and could accept a path the application never named. */
QZ_STRING(kWithNul, "bad\0name");

/* Errors the system reports. */
enum { kENOENT = 2, kEACCES = 13, kEEXIST = 17, kENOTEMPTY = 39 };

/* Gives up overriding permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH).
 * The arguments of a call are evaluated in no fixed order: what must happen
 * first is done before the call that prints. */
static void GiveUpOverrides(void) {
  /* The version in the header decides how the kernel reads data: with this one it takes two
     elements, each holding 32 capabilities of every set. A pid of 0 means the calling thread. */
  struct {
    unsigned version;
    int pid;
  } header = {0x20080522, 0};
  struct {
    unsigned effective, permitted, inheritable;
  } data[2];
  /* Bit n stands for capability n, so this is 2 | 4 = 6. Both numbers lie below 32, which is why
     only data[0] is changed and data[1] goes back as it was read. */
  const unsigned overrides = (1u << 1) | (1u << 2);
  if (capget(&header, data) != 0) return;
  /* access() answers for the superuser from the permitted set. */
  data[0].effective &= ~overrides;
  /* The kernel refuses an effective set holding a bit that the permitted set lacks, so the two
     must lose these bits together. Dropping capabilities needs no privilege: for an ordinary user,
     who has neither, the masks change nothing. */
  data[0].permitted &= ~overrides;
  data[0].inheritable &= ~overrides;
  capset(&header, data);
}

static const char* Text(void* record) { return QZ_TEXT(record); }

/* Prints an item's name (or "nil"), and whether it is an alias. */
static void ShowItem(const char* what, RuntimeObject* item) {
  /* A null item is a result to report, not a failure, so callers pass what a lookup returned
     without testing it. Only the name is unlocked here; the item's reference is left alone, and
     the caller may go on using the item. */
  void* name;
  if (!item) {
    printf("%s: nil\n", what);
    return;
  }
  name = fileNameGetter(item, 0);
  printf("%s: %s exists %d alias %d\n", what, Text(name), fileExistsGetter(item, 0), fileAliasGetter(item, 0));
  RuntimeUnlockString(name);
}

static RuntimeObject* Child(RuntimeObject* folder, void* name) { return FolderChild(folder, name); }

/* The lines of a text file, printed. */
static void ShowLines(const char* what, RuntimeObject* item) {
  /* End of file is tested before each read, so an empty file prints no line at all. Each line is a
     string of its own, unlocked once printed. The stream is let go without an explicit Close. */
  RuntimeObject* in = FolderItemOpenTextFile(item);
  if (!in) {
    printf("%s: cannot open\n", what);
    return;
  }
  while (!TextInputStreamEOF(in)) {
    void* line = TextInputStreamReadLine(in, 0);
    printf("%s: %s\n", what, Text(line));
    RuntimeUnlockString(line);
  }
  RuntimeUnlockObject(in);
}

/* The names are joined to the path with nothing between, so the path must already end with a
   separator: "/x/" gives "/x/target.txt", while "/x" would give "/xtarget.txt", a different file. */
static void PathModes(RuntimeObject* folder, void* path) {
  void* target = RuntimeAddString(path, QZ_STR(kTarget));
  void* link = RuntimeAddString(path, QZ_STR(kLink));
  RuntimeObject* plain = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kFolderItem)));
  RuntimeObject* item;
  void* saveInfo;
  ShowItem("absolute", RuntimeGetFolderItem(target, 0));
  ShowItem("relative", RuntimeGetFolderItem(QZ_STR(kTarget), 0));
  /* The same link goes through three lookups: GetFolderItem in mode 0, GetTrueFolderItem in mode 0
     and GetFolderItem in mode 1. The name and alias flag printed for each tell whether the item
     stands for the link or for its target. */
  ShowItem("link resolved", RuntimeGetFolderItem(link, 0));
  ShowItem("link kept", RuntimeGetTrueFolderItem(link, 0));
  ShowItem("shell path", RuntimeGetFolderItem(link, 1));
  ShowItem("relative shell path", RuntimeGetFolderItem(QZ_STR(kTarget), 1));
  ShowItem("mode 2", RuntimeGetFolderItem(target, 2));
  ShowItem("byte 0 in the path", RuntimeGetFolderItem(QZ_STR(kWithNul), 0));
  /* The path with a byte 0 is tried first on the object that is then constructed from the link.
     Only the second outcome is printed, so it also shows that the first call left the object
     usable. */
  FolderItemPathCtor(plain, QZ_STR(kWithNul), 0);
  FolderItemPathCtor(plain, link, 0);
  ShowItem("constructed", plain);
  item = RuntimeGetFolderItem(target, 0);
  /* The SaveInfo string is handed back as if it were a path, in the same mode 0 as ordinary paths.
     It has to stay locked until that lookup has returned. */
  saveInfo = FolderItemGetSaveInfo(item, 0, 0);
  ShowItem("from SaveInfo", RuntimeGetFolderItem(saveInfo, 0));
  RuntimeUnlockString(saveInfo);
  RuntimeUnlockString(target);
  RuntimeUnlockString(link);
  (void)folder;
}

/* The folder has one entry and indexes count from 1. Index 1 is asked both ways, to compare
   following the link with keeping it; 0 and 2 are the nearest indexes outside the range, one at
   each end. */
static void ItemsThroughALink(RuntimeObject* folder) {
  RuntimeObject* dir = Child(folder, QZ_STR(kDir));
  printf("dir count %d\n", fileCountGetter(dir, 0));
  ShowItem("Item(1)", FolderItemItem(dir, 1));
  ShowItem("TrueItem(1)", FolderItemTrueItem(dir, 1));
  ShowItem("Item(0)", FolderItemItem(dir, 0));
  ShowItem("Item(2)", FolderItemItem(dir, 2));
}

/* Classes are compared by pointer, so an instance of the base class does not pass for one of the
   subclass. The child and its parent are tested against the subclass, but the result of
   GetRelative against plain FolderItem. */
static void Subclassed(void* path) {
  RuntimeClass* base = RuntimeLookupClass(QZ_STR(kFolderItem));
  RuntimeClass* mine = Subclass(base, 0);
  RuntimeObject* folder = RuntimeNewObject(mine);
  RuntimeObject* child;
  RuntimeObject* parent;
  RuntimeObject* relative;
  void* saveInfo;
  FolderItemPathCtor(folder, path, 0);
  child = Child(folder, QZ_STR(kDir));
  parent = folderParentGetter(child, 0);
  /* The string is made relative to the very folder GetRelative then resolves it against; with
     another folder it would lead elsewhere. */
  saveInfo = FolderItemGetSaveInfo(child, folder, 1);
  relative = FolderItemGetRelative(folder, saveInfo);
  printf("subclass: child %d, its parent %d, GetRelative plain %d\n", child->cls == mine, parent->cls == mine,
         relative->cls == base);
  ShowItem("relative to the subclass", relative);
  RuntimeUnlockString(saveInfo);
}

/* Three cases are set side by side: a file that exists in the folder without write permission, a
   name there that does not exist yet, and an ordinary file outside it. */
static void LockedItems(RuntimeObject* folder) {
  RuntimeObject* locked = Child(folder, QZ_STR(kLocked));
  RuntimeObject* readOnly = Child(locked, QZ_STR(kReadOnly));
  RuntimeObject* fresh = Child(locked, QZ_STR(kNew));
  RuntimeObject* target = Child(folder, QZ_STR(kTarget));
  int made[4];
  printf("Locked: ro.txt %d, new.txt %d, target.txt %d\n", fileLockedGetter(readOnly, 0), fileLockedGetter(fresh, 0),
         fileLockedGetter(target, 0));
  /* Each result is kept only as whether an object came back. All four calls aim at the same
     existing file, so one that emptied or replaced it before giving up would leave a trace in the
     length printed at the end. */
  made[0] = FolderItemCreateTextFile(readOnly) != 0;
  made[1] = FolderItemAppendTextFile(readOnly) != 0;
  made[2] = FolderItemCreateBinaryFile(readOnly, QZ_STR(kEmpty)) != 0;
  made[3] = FolderItemCreateVirtualVolume(readOnly) != 0;
  printf("CreateTextFile %d AppendToTextFile %d CreateBinaryFile %d CreateVirtualVolume %d\n", made[0], made[1],
         made[2], made[3]);
  /* The slot is reused, since the four results have been printed. Whether new.txt exists is asked
     after the attempt, so a file left behind by a failed create would show. */
  made[0] = FolderItemCreateTextFile(fresh) != 0;
  printf("new.txt: CreateTextFile %d, exists %d; ro.txt length %d\n", made[0], fileExistsGetter(fresh, 0),
         fileSizeGetter(readOnly, 0));
}

/* The error code belongs to an item, so each one is read from the same object the failing call was
   made on. A second item for the same path would not do. */
static void LastErrors(RuntimeObject* folder) {
  RuntimeObject* missing = Child(folder, QZ_STR(kMissing));
  RuntimeObject* dir = Child(folder, QZ_STR(kDir));
  RuntimeObject* locked = Child(folder, QZ_STR(kLocked));
  RuntimeObject* readOnly = Child(locked, QZ_STR(kReadOnly));
  int opened = FolderItemOpenTextFile(missing) != 0;
  printf("OpenAsTextFile of a missing file %d: ENOENT %d\n", opened, FolderItemGetLastError(missing, 0) == kENOENT);
  FolderItemCreateAsFolder(dir);
  printf("CreateAsFolder of an existing folder: EEXIST %d\n", FolderItemGetLastError(dir, 0) == kEEXIST);
  opened = FolderItemOpenBinaryFile(readOnly, 1) != 0;
  printf("OpenAsBinaryFile(True) of ro.txt %d: EACCES %d\n", opened, FolderItemGetLastError(readOnly, 0) == kEACCES);
  /* This second open, for reading, comes before any reset, so the line shows whether the EACCES of
     the first open is still there after a later call on the item. */
  opened = FolderItemOpenBinaryFile(readOnly, 0) != 0;
  printf("OpenAsBinaryFile(False) of ro.txt %d: EACCES still %d\n", opened,
         FolderItemGetLastError(readOnly, 0) == kEACCES);
  /* Removing a folder takes write permission on its parent, not on the folder itself. What stands
     in the way here is therefore the file inside, hence ENOTEMPTY and not EACCES. */
  FolderItemDelete(locked);
  printf("Delete of a folder with a file: ENOTEMPTY %d, exists %d\n", FolderItemGetLastError(locked, 0) == kENOTEMPTY,
         fileExistsGetter(locked, 0));
  FolderItemSetLastError(readOnly, 0, 0);
  printf("cleared: %d\n", FolderItemGetLastError(readOnly, 0));
}

/* The volume is filled, used after its object was let go, then opened again from its file and
   read. The items of the first half must be released before the second, because they hold the old
   volume open and the reopening would not start from the file alone. */
static void Volumes(RuntimeObject* folder) {
  RuntimeObject* file = Child(folder, QZ_STR(kVolume));
  RuntimeObject* volume = FolderItemCreateVirtualVolume(file);
  RuntimeObject* root = VirtVolRootGetter(volume, 0);
  RuntimeObject* notes = Child(root, QZ_STR(kNotes));
  RuntimeObject* sub = Child(root, QZ_STR(kSub));
  RuntimeObject* out = FolderItemCreateTextFile(notes);
  RuntimeObject* number;
  RuntimeObject* binary;
  RuntimeObject* inside;
  TextOutputStreamWriteLine(out, QZ_STR(kAlpha));
  TextOutputStreamWriteLine(out, QZ_STR(kBeta));
  TextOutputStreamClose(out);
  RuntimeUnlockObject(out);
  FolderItemCreateAsFolder(sub);
  /* The item for n.bin is asked for only once sub has been made a folder. Being one level down, it
     does not add to the root's count, which covers notes.txt and sub. */
  number = Child(sub, QZ_STR(kNumber));
  binary = FolderItemCreateBinaryFile(number, QZ_STR(kEmpty));
  BinaryStreamWriteLong(binary, 1234);
  BinaryStreamClose(binary);
  RuntimeUnlockObject(binary);
  /* This getter hands out a reference of its own, which is unlocked right after the comparison.
     Left held, it would keep the volume alive and the step that follows would prove nothing about
     the items. */
  inside = folderVirtVolGetter(root, 0);
  printf("created: root is a folder %d, its volume the same %d, count %d\n", fileDirectoryGetter(root, 0),
         inside == volume, fileCountGetter(root, 0));
  RuntimeUnlockObject(inside);
  /* The items keep the volume open without the application's reference. */
  RuntimeUnlockObject(volume);
  /* No Close here: letting the stream go has to write the line out. The listing that follows
     should then give alpha, beta and more, in that order. */
  out = FolderItemAppendTextFile(notes);
  TextOutputStreamWriteLine(out, QZ_STR(kMore));
  RuntimeUnlockObject(out);
  ShowLines("after the volume object was let go", notes);
  RuntimeUnlockObject(number);
  RuntimeUnlockObject(sub);
  RuntimeUnlockObject(notes);
  RuntimeUnlockObject(root);

  volume = FolderItemOpenAsVirtualVolume(file);
  root = VirtVolRootGetter(volume, 0);
  printf("reopened %d, count %d\n", volume != 0, fileCountGetter(root, 0));
  notes = Child(root, QZ_STR(kNotes));
  ShowLines("reopened", notes);
  sub = Child(root, QZ_STR(kSub));
  number = Child(sub, QZ_STR(kNumber));
  binary = FolderItemOpenBinaryFile(number, 0);
  /* The number written as 1234 before the volume was let go is read from its first byte, so any
     other value means the bytes or the folder leading to them did not survive. */
  printf("reopened n.bin: %d\n", BinaryStreamReadLong(binary));
  inside = FolderItemOpenAsVirtualVolume(Child(folder, QZ_STR(kTarget)));
  printf("a text file as a volume %d, the volume of a plain file %d\n", inside != 0,
         folderVirtVolGetter(Child(folder, QZ_STR(kTarget)), 0) != 0);
}

/* The overrides go first, since the permission cases would otherwise turn out differently for the
   superuser. The folder item and its path are shared by the steps, so the path is unlocked only
   after the last of them. */
void ImageMain(void) {
  RuntimeObject* folder;
  void* path;
  GiveUpOverrides();
  folder = RuntimeGetFolderItem(QZ_STR(kEmpty), 0);
  path = fileAbsolutePathGetter(folder, 0);
  printf("the application's folder: directory %d\n", fileDirectoryGetter(folder, 0));
  PathModes(folder, path);
  ItemsThroughALink(folder);
  Subclassed(path);
  LockedItems(folder);
  LastErrors(folder);
  Volumes(folder);
  RuntimeUnlockString(path);
  HostDone();
}

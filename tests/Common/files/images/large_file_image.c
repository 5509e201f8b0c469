/* An application that works on files of 2 GiB and more, the way compiled
 * code does, in its own folder: the test makes there, sparse and of any
 * size, the files "a" to "d" that QZ_LARGE_FILES names (the letters in
 * order). For each it prints, on lines that begin with the file's name:
 *   - BinaryStream.Length, then Position = Length and Position, then
 *     Write "hello" and Position, each with LastErrorCode;
 *   - a read to the end from the furthest Position the property holds
 *     less 16: While Not EOF, Read(64 KiB): the bytes read, the last 12 of
 *     them ('.' for a byte that is no letter) and EOF;
 *   - AppendToTextFile and Write "+app", with LastErrorCode;
 *   - FolderItem.Length, with LastErrorCode.
 * The object-model host runs it. */
#include "qzimage.h"
#include "qzobjects.h"

int printf(const char*, ...);
char* getenv(const char*);

void RuntimeUnlockString(void*);
RuntimeObject* RuntimeGetFolderItem(void* path, int mode);
int fileSizeGetter(RuntimeObject*, int);
int FolderItemGetLastError(RuntimeObject*, int);
RuntimeObject* FolderItemOpenBinaryFile(RuntimeObject*, int);
RuntimeObject* FolderItemAppendTextFile(RuntimeObject*);
int BinaryStreamGetLength(RuntimeObject*, int);
int BinaryStreamGetPosition(RuntimeObject*, int);
void BinaryStreamSetPosition(RuntimeObject*, int, int);
int BinaryStreamLastErrorGetter(RuntimeObject*, int);
void BinaryStreamWrite(RuntimeObject*, void*);
void* BinaryStreamRead(RuntimeObject*, int, RuntimeObject*);
int BinaryStreamEOF(RuntimeObject*);
void BinaryStreamClose(RuntimeObject*);
void TextOutputStreamWrite(RuntimeObject*, void*);
void TextOutputStreamClose(RuntimeObject*);
int TextOutputStreamLastErrorGetter(RuntimeObject*, int);
void HostDone(void);

QZ_STRING(kA, "a");
QZ_STRING(kB, "b");
QZ_STRING(kC, "c");
QZ_STRING(kD, "d");
QZ_STRING(kHello, "hello");
QZ_STRING(kAppended, "+app");

static int Length(const void* text) { return text ? ((const struct qzStaticStringHeader*)text)->length : 0; }

/* The last 12 bytes seen of a stream of reads. */
struct Tail {
  char bytes[13];
  int held;
};

static void KeepTail(struct Tail* tail, const char* bytes, int count) {
  int i;
  for (i = count > 12 ? count - 12 : 0; i < count; ++i) {
    char c = bytes[i];
    if (tail->held == 12) {
      int k;
      for (k = 1; k < 12; ++k) tail->bytes[k - 1] = tail->bytes[k];
      --tail->held;
    }
    tail->bytes[tail->held++] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '!' || c == '+' ? c : '.';
  }
  tail->bytes[tail->held] = 0;
}

static void WriteAtTheEnd(const char* name, RuntimeObject* item) {
  RuntimeObject* stream = FolderItemOpenBinaryFile(item, 1);
  int length, position;
  if (!stream) {
    printf("%s: no stream\n", name);
    return;
  }
  length = BinaryStreamGetLength(stream, 0);
  printf("%s: Length %d LastErrorCode %d\n", name, length, BinaryStreamLastErrorGetter(stream, 0));
  BinaryStreamSetPosition(stream, 0, length);
  position = BinaryStreamGetPosition(stream, 0);
  printf("%s: Position = Length: Position %d LastErrorCode %d\n", name, position,
         BinaryStreamLastErrorGetter(stream, 0));
  BinaryStreamWrite(stream, QZ_STR(kHello));
  position = BinaryStreamGetPosition(stream, 0);
  printf("%s: Write: Position %d LastErrorCode %d\n", name, position, BinaryStreamLastErrorGetter(stream, 0));
  BinaryStreamClose(stream);
  RuntimeUnlockObject(stream);
}

static void ReadToTheEnd(const char* name, RuntimeObject* item) {
  RuntimeObject* stream = FolderItemOpenBinaryFile(item, 0);
  long long total = 0;
  int reads = 0, empty = 0;
  struct Tail tail = {{0}, 0};
  BinaryStreamSetPosition(stream, 0, 0x7FFFFFFF - 16);
  /* A stream whose reads give nothing while it is not at its end would
   * never end this loop: a few such reads end it. */
  while (!BinaryStreamEOF(stream) && empty < 3) {
    void* bytes = BinaryStreamRead(stream, 64 << 10, 0);
    const int count = Length(bytes);
    if (count == 0) ++empty;
    KeepTail(&tail, QZ_TEXT(bytes), count);
    total += count;
    ++reads;
    RuntimeUnlockString(bytes);
  }
  printf("%s: read to EOF: %lld bytes, ends \"%s\", EOF %d, LastErrorCode %d\n", name, total, tail.bytes,
         BinaryStreamEOF(stream), BinaryStreamLastErrorGetter(stream, 0));
  BinaryStreamClose(stream);
  RuntimeUnlockObject(stream);
}

static void Append(const char* name, RuntimeObject* item) {
  RuntimeObject* stream = FolderItemAppendTextFile(item);
  if (!stream) {
    printf("%s: no stream to append\n", name);
    return;
  }
  TextOutputStreamWrite(stream, QZ_STR(kAppended));
  TextOutputStreamClose(stream);
  printf("%s: Append: LastErrorCode %d\n", name, TextOutputStreamLastErrorGetter(stream, 0));
  RuntimeUnlockObject(stream);
}

void ImageMain(void) {
  void* const paths[4] = {QZ_STR(kA), QZ_STR(kB), QZ_STR(kC), QZ_STR(kD)};
  const char* names = getenv("QZ_LARGE_FILES");
  for (; names && *names >= 'a' && *names <= 'd'; ++names) {
    const char name[2] = {*names, 0};
    RuntimeObject* item = RuntimeGetFolderItem(paths[*names - 'a'], 0);
    WriteAtTheEnd(name, item);
    ReadToTheEnd(name, item);
    Append(name, item);
    const int length = fileSizeGetter(item, 0);
    printf("%s: FolderItem.Length %d LastErrorCode %d\n", name, length, FolderItemGetLastError(item, 0));
    RuntimeUnlockObject(item);
  }
  HostDone();
}

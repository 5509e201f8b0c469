/* An application whose writes fail, the way compiled code makes them, in
 * its own folder; QZ_WRITE_CASE says which case:
 *   - "limit": 600 lines of 1,000 bytes through a TextOutputStream
 *     (CreateTextFile "text.out", WriteLine) and a BinaryStream
 *     (CreateBinaryFile "binary.out", Write of each line and its line feed),
 *     under the file size limit the test sets;
 *   - "flushed": short lines to /dev/full through a TextOutputStream
 *     (CreateTextFile, then Flush and Close) and a BinaryStream
 *     (OpenAsBinaryFile(True), then Close alone), after each of which the
 *     application's own code flushes every stdio stream (fflush(NULL)), as
 *     code that logs with printf does.
 * For each stream it prints LastErrorCode after the writes, after Flush
 * (when it flushes) and after Close, then "alive" at the end. apphost runs
 * it. */
#include "runtime_image.h"

int printf(const char*, ...);
char* getenv(const char*);
int strcmp(const char*, const char*);
int fflush(void*);

RuntimeObject* RuntimeGetFolderItem(void* path, int mode);
RuntimeObject* FolderItemCreateTextFile(RuntimeObject*);
RuntimeObject* FolderItemCreateBinaryFile(RuntimeObject*, void*);
RuntimeObject* FolderItemOpenBinaryFile(RuntimeObject*, int);
void TextOutputStreamWriteLine(RuntimeObject*, void*);
void TextOutputStreamFlush(RuntimeObject*);
void TextOutputStreamClose(RuntimeObject*);
int TextOutputStreamLastErrorGetter(RuntimeObject*, int);
void BinaryStreamWrite(RuntimeObject*, void*);
void BinaryStreamFlush(RuntimeObject*);
void BinaryStreamClose(RuntimeObject*);
int BinaryStreamLastErrorGetter(RuntimeObject*, int);

#define TEN "0123456789"
#define HUNDRED TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN
QZ_STRING(kLine, HUNDRED HUNDRED HUNDRED HUNDRED HUNDRED HUNDRED HUNDRED HUNDRED HUNDRED HUNDRED);
QZ_STRING(kShort, "a short line");
QZ_STRING(kLineFeed, "\n");
QZ_STRING(kTextOut, "text.out");
QZ_STRING(kBinaryOut, "binary.out");
QZ_STRING(kFull, "/dev/full");

static RuntimeObject* Item(void* path) { return RuntimeGetFolderItem(path, 0); }

/* The stream's LastErrorCode after the writes, after Flush (when there is
 * one to make) and after Close. */
static void Report(const char* what, RuntimeObject* stream, int (*lastError)(RuntimeObject*, int),
                   void (*flush)(RuntimeObject*), void (*close)(RuntimeObject*)) {
  printf("%s: writes %d", what, lastError(stream, 0));
  if (flush) {
    flush(stream);
    printf(", Flush %d", lastError(stream, 0));
  }
  close(stream);
  printf(", Close %d\n", lastError(stream, 0));
  RuntimeUnlockObject(stream);
}

static void Limit(void) {
  RuntimeObject* item = Item(QZ_STR(kTextOut));
  RuntimeObject* text = FolderItemCreateTextFile(item);
  RuntimeObject* binary;
  int i;
  RuntimeUnlockObject(item);
  for (i = 0; i < 600; ++i) TextOutputStreamWriteLine(text, QZ_STR(kLine));
  Report("text", text, TextOutputStreamLastErrorGetter, TextOutputStreamFlush, TextOutputStreamClose);

  item = Item(QZ_STR(kBinaryOut));
  binary = FolderItemCreateBinaryFile(item, 0);
  RuntimeUnlockObject(item);
  for (i = 0; i < 600; ++i) {
    BinaryStreamWrite(binary, QZ_STR(kLine));
    BinaryStreamWrite(binary, QZ_STR(kLineFeed));
  }
  Report("binary", binary, BinaryStreamLastErrorGetter, BinaryStreamFlush, BinaryStreamClose);
}

static void Flushed(void) {
  RuntimeObject* item = Item(QZ_STR(kFull));
  RuntimeObject* text = FolderItemCreateTextFile(item);
  RuntimeObject* binary = FolderItemOpenBinaryFile(item, 1);
  int i;
  RuntimeUnlockObject(item);
  if (!text || !binary) {
    printf("no stream on /dev/full\n");
    return;
  }
  for (i = 0; i < 10; ++i) TextOutputStreamWriteLine(text, QZ_STR(kShort));
  fflush(0);
  Report("text", text, TextOutputStreamLastErrorGetter, TextOutputStreamFlush, TextOutputStreamClose);
  for (i = 0; i < 10; ++i) BinaryStreamWrite(binary, QZ_STR(kShort));
  fflush(0);
  Report("binary", binary, BinaryStreamLastErrorGetter, 0, BinaryStreamClose);
}

void ImageMain(void) {
  const char* which = getenv("QZ_WRITE_CASE");
  RuntimeInit();
  if (which && strcmp(which, "limit") == 0) Limit();
  if (which && strcmp(which, "flushed") == 0) Flushed();
  printf("alive\n");
  RuntimeExit();
}

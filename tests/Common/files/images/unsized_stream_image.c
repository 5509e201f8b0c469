/* An application that reads what reports no length, the way compiled code
 * does, in its own folder (the test makes there a FIFO "log" into which it
 * has written two lines and which it keeps open, a FIFO "lonely" that
 * nobody writes, and a FIFO "fifo" that the test holds open and then
 * fills, byte i being i mod 251 plus (i / 251) mod 3, and closes):
 *   - ReadLine twice on "log": each line as soon as it is there;
 *   - OpenAsTextFile of "lonely": it opens at once, finds the end;
 *   - ReadAll of "fifo", /proc/self/status and /proc/cpuinfo;
 *   - BinaryStream.Read(100000) of /dev/urandom and /dev/zero.
 * The object-model host runs it. It prints what it finds. */
#include "qzimage.h"
#include "qzobjects.h"

int printf(const char*, ...);
int getpid(void);

void RuntimeUnlockString(void*);
RuntimeObject* RuntimeGetFolderItem(void* path, int mode);
RuntimeObject* FolderItemOpenTextFile(RuntimeObject*);
RuntimeObject* FolderItemOpenBinaryFile(RuntimeObject*, int);
void* TextInputStreamReadAll(RuntimeObject*, RuntimeObject*);
void* TextInputStreamReadLine(RuntimeObject*, RuntimeObject*);
int TextInputStreamEOF(RuntimeObject*);
int TextInputStreamLastErrorGetter(RuntimeObject*, int);
void* BinaryStreamRead(RuntimeObject*, int, RuntimeObject*);
int BinaryStreamEOF(RuntimeObject*);
void HostDone(void);

QZ_STRING(kLog, "log");
QZ_STRING(kLonely, "lonely");
QZ_STRING(kFifo, "fifo");
QZ_STRING(kStatus, "/proc/self/status");
QZ_STRING(kCpuInfo, "/proc/cpuinfo");
QZ_STRING(kRandom, "/dev/urandom");
QZ_STRING(kZero, "/dev/zero");

static int Length(const void* text) { return text ? ((const struct qzStaticStringHeader*)text)->length : 0; }

static RuntimeObject* TextStream(void* path) {
  RuntimeObject* item = RuntimeGetFolderItem(path, 0);
  RuntimeObject* stream = item ? FolderItemOpenTextFile(item) : 0;
  RuntimeUnlockObject(item);
  return stream;
}

static RuntimeObject* BinaryStream(void* path) {
  RuntimeObject* item = RuntimeGetFolderItem(path, 0);
  RuntimeObject* stream = item ? FolderItemOpenBinaryFile(item, 0) : 0;
  RuntimeUnlockObject(item);
  return stream;
}

/* How many lines of the text begin with `word`. */
static int LinesBeginningWith(const char* text, int length, const char* word) {
  int count = 0, at = 0, k;
  while (at < length) {
    for (k = 0; word[k] && at + k < length && text[at + k] == word[k]; ++k) {
    }
    if (!word[k]) ++count;
    while (at < length && text[at] != '\n') ++at;
    ++at;
  }
  return count;
}

/* Whether the text holds `part`. */
static int Contains(const char* text, int length, const char* part) {
  int at, k;
  for (at = 0; at < length; ++at) {
    for (k = 0; part[k] && at + k < length && text[at + k] == part[k]; ++k) {
    }
    if (!part[k]) return 1;
  }
  return 0;
}

static void Log(void) {
  RuntimeObject* stream = TextStream(QZ_STR(kLog));
  void* first;
  void* second;
  if (!stream) {
    printf("log: no stream\n");
    return;
  }
  first = TextInputStreamReadLine(stream, 0);
  second = TextInputStreamReadLine(stream, 0);
  printf("log: %s|%s\n", QZ_TEXT(first), QZ_TEXT(second));
  RuntimeUnlockString(first);
  RuntimeUnlockString(second);
  RuntimeUnlockObject(stream);
}

static void Lonely(void) {
  RuntimeObject* stream = TextStream(QZ_STR(kLonely));
  void* all;
  if (!stream) {
    printf("lonely: no stream\n");
    return;
  }
  printf("lonely: EOF %d\n", TextInputStreamEOF(stream));
  all = TextInputStreamReadAll(stream, 0);
  printf("lonely: ReadAll %d bytes, LastErrorCode %d\n", Length(all), TextInputStreamLastErrorGetter(stream, 0));
  RuntimeUnlockString(all);
  RuntimeUnlockObject(stream);
}

static void Fifo(void) {
  RuntimeObject* stream = TextStream(QZ_STR(kFifo));
  void* all;
  const unsigned char* bytes;
  int length, i, inOrder = 1;
  if (!stream) {
    printf("fifo: no stream\n");
    return;
  }
  printf("fifo: EOF %d\n", TextInputStreamEOF(stream));
  all = TextInputStreamReadAll(stream, 0);
  bytes = (const unsigned char*)QZ_TEXT(all);
  length = Length(all);
  for (i = 0; i < length && inOrder; ++i) inOrder = bytes[i] == (unsigned char)(i % 251 + (i / 251) % 3);
  printf("fifo: ReadAll %d bytes, in order %d, EOF %d\n", length, inOrder, TextInputStreamEOF(stream));
  RuntimeUnlockString(all);
  RuntimeUnlockObject(stream);
}

static void Proc(void) {
  RuntimeObject* stream = TextStream(QZ_STR(kStatus));
  void* all = TextInputStreamReadAll(stream, 0);
  const char* text = QZ_TEXT(all);
  int length = Length(all);
  /* "\nPid:\t" and the process's number, written out. */
  char pid[32] = "\nPid:\t";
  int at = 6, n = getpid(), digits = 0, m;
  for (m = n; m; m /= 10) ++digits;
  for (m = digits - 1; m >= 0; --m, n /= 10) pid[at + m] = (char)('0' + n % 10);
  pid[at + digits] = '\n';
  pid[at + digits + 1] = 0;
  printf("status: ends with a line end %d, Name lines %d, its own Pid %d, EOF %d\n",
         length > 0 && text[length - 1] == '\n', LinesBeginningWith(text, length, "Name:"),
         Contains(text, length, pid), TextInputStreamEOF(stream));
  RuntimeUnlockString(all);
  RuntimeUnlockObject(stream);
  stream = TextStream(QZ_STR(kCpuInfo));
  all = TextInputStreamReadAll(stream, 0);
  printf("cpuinfo: processor lines %d\n", LinesBeginningWith(QZ_TEXT(all), Length(all), "processor"));
  RuntimeUnlockString(all);
  RuntimeUnlockObject(stream);
}

static void Devices(void) {
  void* const paths[2] = {QZ_STR(kRandom), QZ_STR(kZero)};
  int d;
  for (d = 0; d < 2; ++d) {
    RuntimeObject* stream = BinaryStream(paths[d]);
    void* bytes = BinaryStreamRead(stream, 100000, 0);
    const char* text = QZ_TEXT(bytes);
    int length = Length(bytes), zeros = 0, i;
    for (i = 0; i < length; ++i) zeros += text[i] == 0;
    printf("%s: Read(100000) %d bytes, all zero %d, EOF %d\n", QZ_TEXT(paths[d]), length, zeros == length,
           BinaryStreamEOF(stream));
    RuntimeUnlockString(bytes);
    RuntimeUnlockObject(stream);
  }
}

void ImageMain(void) {
  Log();
  Lonely();
  Fifo();
  Proc();
  Devices();
  HostDone();
}

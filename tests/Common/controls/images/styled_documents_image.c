/* A text editor made in the language, as far as its documents go. It opens
 * every document it is given (its arguments) with OpenStyledEditField into
 * a styled multi-line field that wraps its lines, into one with a
 * horizontal scroll bar, which does not, and into a styled single-line
 * field; each field holds "document A" before the open and the item's
 * LastErrorCode is set to 0. For each open it prints the document's name,
 * the field, the LastErrorCode after the open and the text the field then
 * holds: its length in bytes and its lines (line feeds + 1), or "as
 * before".
 *
 * In a folder holding a file "save" it then edits and saves each document
 * as an editor does: it opens the document into the field that wraps
 * (holding "document A" before), and unless the open said it failed
 * (LastErrorCode not 0) it puts "(edited) " before the text and saves it
 * to the document it opened with SaveStyledEditField, printing the
 * LastErrorCode after the save. */
#include "styled_field.h"

int access(const char*, int);

void* RuntimeAddString(void*, void*);
void* fileNameGetter(RuntimeObject*, int);
void FolderItemSaveStyledEditField(RuntimeObject* item, RuntimeObject* field);

QZ_STRING(kWrappingName, "wrapping");
QZ_STRING(kNotWrappingName, "notWrapping");
QZ_STRING(kSingleLineName, "singleLine");
QZ_STRING(kDocumentA, "document A");
QZ_STRING(kEdited, "(edited) ");

enum { kMostDocuments = 32 };

static RuntimeObject* sWindow;
static RuntimeObject* sWrapping;
static RuntimeObject* sNotWrapping;
static RuntimeObject* sSingleLine;
static RuntimeObject* sDocuments[kMostDocuments];
static int sDocumentCount;
static int sPainted;
static int sDone;

static void OpenDocument(RuntimeObject* app, RuntimeObject* item) {
  (void)app;
  if (sDocumentCount == kMostDocuments) return;
  RuntimeLockObject(item);
  sDocuments[sDocumentCount++] = item;
}

static void Layout(RuntimeObject* window) {
  windowPosSetter(window, 0, 10);
  windowPosSetter(window, 1, 30);
  windowPosSetter(window, 2, 840);
  windowPosSetter(window, 3, 364);
  WindowVisibleSetter(window, 0, 1);
}

static void CreateControls(RuntimeObject* window) {
  sWrapping = NewStyledField(window, QZ_STR(kWrappingName), 10, 10, 400, 300, 1);
  sNotWrapping = NewStyledField(window, QZ_STR(kNotWrappingName), 420, 10, 400, 300, 0);
  sSingleLine = NewFieldOfKind(window, QZ_STR(kSingleLineName), 10, 320, 810, 24, 0, 0);
}

static void Paint(RuntimeObject* window, RuntimeObject* g) {
  (void)window;
  (void)g;
  sPainted = 1;
}

static void PrintName(RuntimeObject* item) {
  void* name = fileNameGetter(item, 0);
  printf("%s", QZ_TEXT(name));
  RuntimeUnlockString(name);
}

/* Opens the document into the field as the editor does; its LastErrorCode
 * after the open. */
static int Open(RuntimeObject* item, RuntimeObject* field) {
  editTextSetter(field, 0, QZ_STR(kDocumentA));
  FolderItemSetLastError(item, 0, 0);
  FolderItemOpenStyledEditField(item, field);
  return FolderItemGetLastError(item, 0);
}

static void OpenEach(void) {
  int i;
  for (i = 0; i < sDocumentCount; ++i) {
    RuntimeObject* fields[3];
    const char* names[3] = {"wrapping", "not wrapping", "single line"};
    int f;
    fields[0] = sWrapping;
    fields[1] = sNotWrapping;
    fields[2] = sSingleLine;
    for (f = 0; f < 3; ++f) {
      const int error = Open(sDocuments[i], fields[f]);
      PrintName(sDocuments[i]);
      printf(" %s: LastErrorCode %d, ", names[f], error);
      PrintStyledFieldText(fields[f], "document A");
      printf("\n");
    }
  }
}

static void EditAndSaveEach(void) {
  int i;
  for (i = 0; i < sDocumentCount; ++i) {
    const int error = Open(sDocuments[i], sWrapping);
    PrintName(sDocuments[i]);
    if (error != 0) {
      printf(" not opened (LastErrorCode %d): not saved\n", error);
      continue;
    }
    {
      void* text = editTextGetter(sWrapping, 0);
      void* edited = RuntimeAddString(QZ_STR(kEdited), text);
      editTextSetter(sWrapping, 0, edited);
      RuntimeUnlockString(edited);
      RuntimeUnlockString(text);
    }
    FolderItemSaveStyledEditField(sDocuments[i], sWrapping);
    printf(" saved: LastErrorCode %d\n", FolderItemGetLastError(sDocuments[i], 0));
  }
}

static void Tick(RuntimeObject* timer) {
  (void)timer;
  if (sDone || !sPainted) return;
  sDone = 1;
  printf("documents: %d\n", sDocumentCount);
  OpenEach();
  if (access("save", 0) == 0) EditAndSaveEach();
  ApplicationQuit(0, 0);
}

void ImageMain(void) {
  RuntimeObject* timer;
  int i;
  RuntimeInit();
  sWindow = StartEditor(OpenDocument, Layout, CreateControls, Paint);
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 50, 2);
  RuntimeRun();
  RuntimeUnlockObject(timer);
  for (i = 0; i < sDocumentCount; ++i) RuntimeUnlockObject(sDocuments[i]);
  RuntimeUnlockObject(sWrapping);
  RuntimeUnlockObject(sNotWrapping);
  RuntimeUnlockObject(sSingleLine);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
}

/* What the test images that open files into styled fields share: an
 * application started as a text editor is, a styled multi-line field with a
 * vertical scroll bar, as an editor's window has, that wraps its lines or
 * has a horizontal scroll bar and does not, or a styled single-line field;
 * and what such a field holds, printed. */
#ifndef STYLED_FIELD_H
#define STYLED_FIELD_H

#include "runtime_image.h"
#include "window_controls.h"

int printf(const char*, ...);
int strcmp(const char*, const char*);

void editMultiLineSetter(RuntimeObject*, int, int);
void editScrollBarSetter(RuntimeObject*, int, int);
void boolSetter(RuntimeObject*, int, int);
void* editTextGetter(RuntimeObject*, int);
void editTextSetter(RuntimeObject*, int, void*);
void RuntimeUnlockString(void*);
void FolderItemOpenStyledEditField(RuntimeObject* item, RuntimeObject* field);
int FolderItemGetLastError(RuntimeObject*, int);
void FolderItemSetLastError(RuntimeObject*, int, int);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kStyledFieldClassName, "EditField");

enum { kLayout = 0, kCreateControls = 1, kPaint = 10 };

enum { kStyledFieldName = 36, kStyledFieldIndex = 40, kStyledFieldScrollBarHorizontal = 126, kStyledFieldStyled = 151 };

/* A new styled field named `name` (a string record) on the window, at
 * `left`, `top`, `width` x `height`: multi-line, with a vertical scroll
 * bar, or single-line. */
static inline RuntimeObject* NewFieldOfKind(RuntimeObject* window, void* name, int left, int top, int width,
                                            int height, int multiLine, int wraps) {
  RuntimeObject* field = WindowAllocateObject(window, Subclass(RuntimeLookupClass(QZ_STR(kStyledFieldClassName)), 0));
  stringSetter(field, kStyledFieldName, name);
  intSetter(field, kStyledFieldIndex, (int)0x80000000);
  ctlPosSetter(field, 0, left);
  ctlPosSetter(field, 1, top);
  ctlPosSetter(field, 2, width);
  ctlPosSetter(field, 3, height);
  ControlVisibleSetter(field, 0, 1);
  controlEnabledSetter(field, 0, 1);
  if (multiLine) {
    editMultiLineSetter(field, 0, 1);
    editScrollBarSetter(field, 0, 1);
    if (!wraps) boolSetter(field, kStyledFieldScrollBarHorizontal, 1);
  }
  boolSetter(field, kStyledFieldStyled, 1);
  WindowAddControl(window, name, field);
  return field;
}

static inline RuntimeObject* NewStyledField(RuntimeObject* window, void* name, int left, int top, int width,
                                            int height, int wraps) {
  return NewFieldOfKind(window, name, left, top, width, height, 1, wraps);
}

/* Starts the application as a compiled editor starts: its OpenDocument
 * handler hears of each file the image is started with, and its window is
 * made with these handlers. The window (one reference) is returned. */
static inline RuntimeObject* StartEditor(void (*openDocument)(RuntimeObject*, RuntimeObject*),
                                         void (*layout)(RuntimeObject*), void (*createControls)(RuntimeObject*),
                                         void (*paint)(RuntimeObject*, RuntimeObject*)) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(QZ_STR(kApplicationName)), 0);
  RuntimeObject* app;
  RuntimeObject* window;
  cls->eventTable[kOpenDocument].function = (void*)openDocument;
  app = RuntimeNewObject(cls);
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
  cls = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  cls->eventTable[kLayout].function = (void*)layout;
  cls->eventTable[kCreateControls].function = (void*)createControls;
  cls->eventTable[kPaint].function = (void*)paint;
  window = RuntimeNewObject(cls);
  WindowDefaultConstructor(window);
  return window;
}

/* Prints the field's text: its length in bytes and its lines (line feeds
 * + 1), or "as before" while it is still `before`. */
static inline void PrintStyledFieldText(RuntimeObject* field, const char* before) {
  void* text = editTextGetter(field, 0);
  const char* bytes = QZ_TEXT(text);
  long length = 0, lines = 1;
  if (strcmp(bytes, before) == 0) {
    printf("as before");
  } else {
    for (; bytes[length]; ++length)
      if (bytes[length] == '\n') ++lines;
    printf("%ld bytes, %ld lines", length, lines);
  }
  RuntimeUnlockString(text);
}

#endif

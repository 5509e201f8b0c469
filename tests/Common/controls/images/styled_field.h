/* What the test images that open files into styled fields share: a styled
 * multi-line field with a vertical scroll bar, as a text editor's window
 * has, that wraps its lines or has a horizontal scroll bar and does not;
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

QZ_STRING(kStyledFieldClassName, "EditField");

enum { kStyledFieldName = 36, kStyledFieldIndex = 40, kStyledFieldScrollBarHorizontal = 126, kStyledFieldStyled = 151 };

/* A new styled field named `name` (a string record) on the window, at
 * `left`, `top`, `width` x `height`. */
static inline RuntimeObject* NewStyledField(RuntimeObject* window, void* name, int left, int top, int width,
                                            int height, int wraps) {
  RuntimeObject* field = WindowAllocateObject(window, Subclass(RuntimeLookupClass(QZ_STR(kStyledFieldClassName)), 0));
  stringSetter(field, kStyledFieldName, name);
  intSetter(field, kStyledFieldIndex, (int)0x80000000);
  ctlPosSetter(field, 0, left);
  ctlPosSetter(field, 1, top);
  ctlPosSetter(field, 2, width);
  ctlPosSetter(field, 3, height);
  ControlVisibleSetter(field, 0, 1);
  controlEnabledSetter(field, 0, 1);
  editMultiLineSetter(field, 0, 1);
  editScrollBarSetter(field, 0, 1);
  if (!wraps) boolSetter(field, kStyledFieldScrollBarHorizontal, 1);
  boolSetter(field, kStyledFieldStyled, 1);
  WindowAddControl(window, name, field);
  return field;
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

/* An application that carries plug-ins (as its 'QZPl' resources) and uses
 * their classes as compiled code does: it finds a class by name, creates
 * instances, and calls methods and accessors through the slots it fills by
 * entry name. With QZ_PLUGIN_ALERT set to "ok" or "cancel" it only starts
 * the runtime, expecting the plug-in failure alert, which a GTK timeout
 * reads and answers that way. */
#include "runtime_image.h"

int printf(const char*, ...);
char* getenv(const char*);
int strcmp(const char*, const char*);
unsigned g_timeout_add(unsigned interval, int (*function)(void*), void* data);
void g_object_get(void* object, const char* first, ...);
void g_free(void*);
void* gtk_grab_get_current(void);
void gtk_dialog_response(void* dialog, int response);

void** RuntimeAllocatePluginEntrypointsTable(int count);
void* RuntimeLookupPluginEntrypoint(void* name);
void RuntimeUnlockString(void*);
void ctlPosSetter(RuntimeObject*, int, int);

QZ_STRING(kWidget, "Widget");
QZ_STRING(kGadget, "Gadget");
QZ_STRING(kTwice, "Widget.Twice(x As Integer) As Integer");
QZ_STRING(kTwiceOtherCase, "WIDGET.twice(X as integer) AS INTEGER");
QZ_STRING(kLabelGet, "widget.label.get");
QZ_STRING(kLabelSet, "Widget.Label.Set");
QZ_STRING(kHello, "hello");
QZ_STRING(kSketch, "Sketch");
QZ_STRING(kSketchArea, "Sketch.Area() As Integer");
QZ_STRING(kSketchDowns, "sketch.downs.get");
QZ_STRING(kSketchClear, "Sketch.Clear()");

enum { kResponseOk = -5, kResponseCancel = -6 };

static int AnswerAlert(void* response) {
  void* dialog = gtk_grab_get_current();
  char* text = 0;
  const char* p;
  if (!dialog) return 1; /* not up yet */
  g_object_get(dialog, "text", &text, (void*)0);
  printf("alert [");
  for (p = text; p && *p; ++p) {
    if (*p == '\n')
      printf("\\n");
    else
      printf("%c", *p);
  }
  printf("]\n");
  g_free(text);
  gtk_dialog_response(dialog, (int)(intptr_t)response);
  return 0;
}

static void UseClasses(void) {
  RuntimeObject* widget = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kWidget)));
  RuntimeObject* gadget;
  void** slots = RuntimeAllocatePluginEntrypointsTable(4);
  void* label;
  slots[0] = RuntimeLookupPluginEntrypoint(QZ_STR(kTwice));
  slots[1] = RuntimeLookupPluginEntrypoint(QZ_STR(kTwiceOtherCase));
  slots[2] = RuntimeLookupPluginEntrypoint(QZ_STR(kLabelGet));
  slots[3] = RuntimeLookupPluginEntrypoint(QZ_STR(kLabelSet));
  printf("twice 21: %d, same slot: %s\n", ((int (*)(RuntimeObject*, int))slots[0])(widget, 21),
         slots[0] == slots[1] ? "yes" : "no");
  ((void (*)(RuntimeObject*, int, void*))slots[3])(widget, 4, QZ_STR(kHello));
  label = ((void* (*)(RuntimeObject*, int))slots[2])(widget, 4);
  printf("label: %s\n", QZ_TEXT(label));
  RuntimeUnlockString(label);
  RuntimeUnlockObject(widget);

  gadget = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kGadget)));
  printf("gadget is %d bytes\n", gadget->cls->instanceSize);
  RuntimeUnlockObject(gadget);
}

/* A plug-in control, when one is loaded: its method and property getter
 * through the slots, on an instance that has no window yet. */
static void UseControls(void) {
  RuntimeClass* cls = RuntimeLookupClass(QZ_STR(kSketch));
  RuntimeObject* sketch;
  void** slots;
  if (!cls) return;
  sketch = RuntimeNewObject(cls);
  slots = RuntimeAllocatePluginEntrypointsTable(3);
  slots[0] = RuntimeLookupPluginEntrypoint(QZ_STR(kSketchArea));
  slots[1] = RuntimeLookupPluginEntrypoint(QZ_STR(kSketchDowns));
  slots[2] = RuntimeLookupPluginEntrypoint(QZ_STR(kSketchClear));
  ctlPosSetter(sketch, 2, 30);
  ctlPosSetter(sketch, 3, 20);
  printf("sketch area %d, downs %d\n", ((int (*)(RuntimeObject*))slots[0])(sketch),
         ((int (*)(RuntimeObject*, int))slots[1])(sketch, 5));
  ((void (*)(RuntimeObject*))slots[2])(sketch);
  printf("sketch cleared\n");
  RuntimeUnlockObject(sketch);
}

void ImageMain(void) {
  const char* alert = getenv("QZ_PLUGIN_ALERT");
  if (alert) g_timeout_add(20, AnswerAlert, (void*)(intptr_t)(strcmp(alert, "ok") == 0 ? kResponseOk : kResponseCancel));
  RuntimeInit();
  printf("plug-ins loaded\n");
  if (!alert) {
    UseClasses();
    UseControls();
  }
  RuntimeExit();
}

/* An application as compiled code makes one: it subclasses Application and
 * Timer, installs event handlers, registers its application object, starts
 * timers and runs the main loop. It prints what happens; the environment
 * variable QZ_APP_SCENARIO chooses what it does:
 *   events        (default) timers fire, then the application quits from one
 *   autoquit      the application keeps AutoQuit and opens no window
 *   quitend       the timer quits, and its handler catches the EndException
 *   endunhandled  the timer quits without a handler for the EndException
 *   handled       the timer raises; the UnhandledException event handles it
 *   fatal         the timer raises and nothing handles it: the fatal dialog,
 *                 which a GTK timeout of the image reads and answers
 */
#include "runtime_image.h"

int printf(const char*, ...);
char* getenv(const char*);
int strcmp(const char*, const char*);

/* GTK and glib, to find and answer the fatal dialog. */
typedef struct GList {
  void* data;
  struct GList* next;
  struct GList* prev;
} GList;
unsigned g_timeout_add(unsigned interval, int (*function)(void*), void* data);
void g_list_free(GList*);
void* gtk_grab_get_current(void);
const char* gtk_window_get_title(void*);
GList* gtk_container_get_children(void*);
const char* gtk_widget_get_name(void*);
int gtk_widget_activate(void*);
void* g_object_get_data(void*, const char*);
GList* g_list_last(GList*);

/* app_handlers.S */
int QuitCatchingEnd(int raiseEnd, RuntimeObject** caught);

QZ_STRING(kApplication, "Application");
QZ_STRING(kTimer, "Timer");
QZ_STRING(kNilObjectException, "NilObjectException");
QZ_STRING(kBoom, "boom");

static RuntimeClass* sTimerClass;
static int sSingleFired;
static int sMultipleFired;
static const char* sScenario;

static void Open(RuntimeObject* app) { printf("open %s\n", app->cls->superclass ? "subclass" : "framework"); }
static void NewDocument(RuntimeObject* app) { (void)app; printf("new document\n"); }
/* The document's path, read through its folder item's table as compiled
 * code and plug-ins do: slot 11 returns a string through a hidden pointer. */
typedef struct {
  struct qzStaticStringHeader* record;
} StringValue;
void* FolderItemGetImp(RuntimeObject*);
void RuntimeUnlockString(void*);

static void OpenDocument(RuntimeObject* app, RuntimeObject* item) {
  void* imp = FolderItemGetImp(item);
  StringValue path = {0};
  (void)app;
  if (imp) path = ((StringValue(*)(void*))(*(void***)imp)[11])(imp);
  printf("open document %s\n", path.record ? (const char*)path.record->buffer + 1 : "without item");
  RuntimeUnlockString(path.record);
}
static void Close(RuntimeObject* app) { (void)app; printf("close\n"); }

static RuntimeObject* sSingle;

/* The text with its CRs shown as \r, so a line stays one line. */
static void PrintEscaped(const char* text) {
  for (; *text; ++text) {
    if (*text == '\r')
      printf("\\r");
    else
      printf("%c", *text);
  }
}

static int UnhandledException(RuntimeObject* app, RuntimeObject* exception) {
  (void)app;
  printf("unhandled %s, handled\n", QZ_TEXT(exception->cls->name));
  return 1;
}

static RuntimeObject* NewException(void) {
  RuntimeObject* exception = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kNilObjectException)));
  intSetter(exception, 24, 42);
  stringSetter(exception, 28, QZ_STR(kBoom));
  return exception;
}

/* Reads the fatal dialog (the window holding the grab) and presses its
 * button. Its icon and texts are drawn: they are read from the dialog
 * record the window shows (icon at 12, message at 20, explanation at 24). */
static void PrintText(const char* name, const void* record) {
  printf("dialog %s [", name);
  PrintEscaped(QZ_TEXT(record));
  printf("]\n");
}

static int AnswerDialog(void* data) {
  void* dialog = gtk_grab_get_current();
  const char* fields;
  GList* outer;
  GList* inBox;
  GList* children;
  GList* child;
  void* button = 0;
  (void)data;
  if (!dialog) return 1; /* not up yet */
  printf("dialog title [%s]\n", gtk_window_get_title(dialog));
  fields = g_object_get_data(dialog, "qz-message-dialog");
  if (*(const int*)(fields + 12) != -1) printf("dialog icon\n");
  PrintText("Message", *(void* const*)(fields + 20));
  PrintText("Explanation", *(void* const*)(fields + 24));
  /* The buttons sit in the GtkFixed, the last child of the window's box. */
  outer = gtk_container_get_children(dialog);
  inBox = gtk_container_get_children(outer->data);
  children = gtk_container_get_children(g_list_last(inBox)->data);
  for (child = children; child; child = child->next)
    if (strcmp(gtk_widget_get_name(child->data), "ActionButton") == 0) button = child->data;
  g_list_free(children);
  g_list_free(inBox);
  g_list_free(outer);
  printf("dialog answered\n");
  gtk_widget_activate(button);
  return 0;
}

static void SingleAction(RuntimeObject* timer) {
  RuntimeObject* caught = 0;
  RuntimeObject* exception;
  ++sSingleFired;
  printf("single timer %d, mode now %d\n", sSingleFired, intGetter(timer, kTimerMode));
  if (strcmp(sScenario, "quitend") == 0) {
    printf("quit\n");
    printf("handler ran %d", QuitCatchingEnd(1, &caught));
    printf(" with %s\n", caught ? QZ_TEXT(caught->cls->name) : "nothing");
    RuntimeUnlockObject(caught);
  } else if (strcmp(sScenario, "endunhandled") == 0) {
    g_timeout_add(20, AnswerDialog, 0); /* reports a dialog, were there one */
    printf("quit\n");
    ApplicationQuit(0, 1);
    printf("after quit\n");
  } else if (strcmp(sScenario, "handled") == 0 || strcmp(sScenario, "fatal") == 0) {
    if (strcmp(sScenario, "fatal") == 0) g_timeout_add(20, AnswerDialog, 0);
    exception = NewException();
    printf("raise\n");
    RuntimeRaiseException(exception);
    RuntimeUnlockObject(exception);
    printf("after raise\n");
    ApplicationQuit(0, 0);
  } else {
    printf("quit\n");
    ApplicationQuit(0, 0);
  }
}

/* Fires three times, then turns itself off and starts the single-shot. */
static void MultipleAction(RuntimeObject* timer) {
  ++sMultipleFired;
  printf("multiple timer %d\n", sMultipleFired);
  if (sMultipleFired == 3) {
    timerModeSetter(timer, kTimerMode, 0);
    sSingle = NewTimer(sTimerClass, SingleAction, 30, 1);
  }
}

void ImageMain(void) {
  RuntimeClass* appClass;
  RuntimeObject* app;
  RuntimeObject* multiple = 0;
  RuntimeInit();
  sScenario = getenv("QZ_APP_SCENARIO");
  if (!sScenario) sScenario = "events";

  appClass = Subclass(RuntimeLookupClass(QZ_STR(kApplication)), 0);
  appClass->eventTable[kOpen].function = (void*)Open;
  appClass->eventTable[kNewDocument].function = (void*)NewDocument;
  appClass->eventTable[kOpenDocument].function = (void*)OpenDocument;
  appClass->eventTable[kClose].function = (void*)Close;
  if (strcmp(sScenario, "handled") == 0) appClass->eventTable[kUnhandledException].function = (void*)UnhandledException;
  sTimerClass = RuntimeLookupClass(QZ_STR(kTimer));

  app = RuntimeNewObject(appClass);
  if (strcmp(sScenario, "autoquit") != 0) AppAutoCloseSetter(app, 0, 0);
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
  printf("app object %s\n", getAppObject() == app ? "registered" : "missing");
  RuntimeUnlockObject(app);

  if (strcmp(sScenario, "autoquit") != 0) multiple = NewTimer(sTimerClass, MultipleAction, 5, 2);
  RuntimeRun();
  printf("run returned\n");
  RuntimeRun();
  printf("second run returned\n");
  RuntimeUnlockObject(sSingle);
  RuntimeUnlockObject(multiple);
  RuntimeExit();
}

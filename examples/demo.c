/* A small application for apphost, written in C the way the compiler of the
 * language lays out an application: it registers its application object
 * (a subclass of the framework's Application with its own event handlers),
 * works with strings and objects, opens a window (a subclass of Window
 * whose Paint event draws a label, with a push button and a check box),
 * keeps a log of its runs in a database of the plug-in it carries
 * (libQZTovikDB), starts a Timer and runs the main loop. Clicking the button
 * quits; so does the timer when nobody clicked within eight seconds of the
 * window being drawn. It prints what it does.
 *
 * Built into an image and appended to apphost (examples/CMakeLists.txt);
 * run build/examples/demo on an X display. */
#include "qzimage.h"
#include "qzobjects.h"
#include "qzclasses.h"

int printf(const char*, ...);

/* The runtime's entry points. */
void RuntimeInit(void);
void* RuntimeExit(void);
void RuntimeRegisterAppObject(RuntimeObject*);
void RuntimeRun(void);
void* RuntimeAddString(void*, void*);
int RuntimeStringCompare(void*, void*);
void RuntimeUnlockString(void*);
void stringSetter(RuntimeObject*, int, void*);
void* stringGetter(RuntimeObject*, int);
void AppAutoCloseSetter(RuntimeObject*, int, int);
int ApplicationQuit(void*, int);
void timerModeSetter(RuntimeObject*, int, int);
void timerPeriodSetter(RuntimeObject*, int, int);
void windowTitleSetter(RuntimeObject*, int, void*);
void windowPosSetter(RuntimeObject*, int, int);
void WindowVisibleSetter(RuntimeObject*, int, int);
void WindowDefaultConstructor(RuntimeObject*);
void graphicsForeColorSetter(RuntimeObject*, int, int);
void RuntimeGraphicsDrawString(RuntimeObject*, void*, int, int, int);
void RuntimeGraphicsFillRect(RuntimeObject*, int, int, int, int);
RuntimeObject* WindowAllocateObject(RuntimeObject*, RuntimeClass*);
void WindowAddControl(RuntimeObject*, void*, RuntimeObject*);
void intSetter(RuntimeObject*, int, int);
void ctlPosSetter(RuntimeObject*, int, int);
void ControlVisibleSetter(RuntimeObject*, int, int);
void controlEnabledSetter(RuntimeObject*, int, int);
void pushButtonTitleSetter(RuntimeObject*, int, void*);
void checkBoxTitleSetter(RuntimeObject*, int, void*);
int checkBoxValueGetter(RuntimeObject*, int);
void** RuntimeAllocatePluginEntrypointsTable(int count);
void* RuntimeLookupPluginEntrypoint(void* name);
RuntimeObject* RuntimeGetFolderItem(void* path, int mode);
void objSetter(RuntimeObject*, int, RuntimeObject*);
void databaseSQLExecute(RuntimeObject*, void*);
RuntimeObject* databaseSQLSelect(RuntimeObject*, void*);
int databaseErrorGetter(RuntimeObject*, int);
void* databaseErrorStringGetter(RuntimeObject*, int);
int cursorEOFGetter(RuntimeObject*, int);
void cursorMoveNext(RuntimeObject*);
RuntimeObject* cursorGetFieldByIndex(RuntimeObject*, int);
void* cursorFieldStringValueGetter(RuntimeObject*, int);

QZ_STRING(kApplication, "Application");
QZ_STRING(kTimer, "Timer");
QZ_STRING(kObject, "Object");
QZ_STRING(kHello, "Hello, ");
QZ_STRING(kWorld, "world");
QZ_STRING(kShouted, "HELLO, WORLD");
QZ_STRING(kName, "greeter");
QZ_STRING(kWindow, "Window");
QZ_STRING(kTitle, "QZ demo");
QZ_STRING(kLabel, "Hello from a language window");
QZ_STRING(kPushButton, "PushButton");
QZ_STRING(kCheckBox, "CheckBox");
QZ_STRING(kButtonName, "SayHello");
QZ_STRING(kButtonCaption, "Say hello");
QZ_STRING(kBoxName, "Shout");
QZ_STRING(kBoxCaption, "Shout");
QZ_STRING(kDatabaseClass, "ZEFADatabase");
QZ_STRING(kConnect, "ZEFADatabase.Connect() As Boolean");
QZ_STRING(kCreate, "ZEFADatabase.CreateDatabaseFile() As Boolean");
QZ_STRING(kDatabaseFile, "demo.qzd");
QZ_STRING(kCreateRuns, "CREATE TABLE runs (started timestamp, note varchar)");
QZ_STRING(kAddRun, "INSERT INTO runs (started, note) VALUES (CURRENT_TIMESTAMP, 'Hello from the demo')");
QZ_STRING(kCommit, "COMMIT");
QZ_STRING(kRuns, "SELECT _rowid, started, note FROM runs");

static const char* Text(void* record) {
  return record ? (const char*)((struct qzStaticStringHeader*)record)->buffer + 1 : "";
}

/* The application. */
static void Open(RuntimeObject* app) {
  (void)app;
  printf("Open: the application object is registered\n");
}
static void NewDocument(RuntimeObject* app) {
  (void)app;
  printf("NewDocument: started without document arguments\n");
}
static void OpenDocument(RuntimeObject* app, RuntimeObject* item) {
  (void)app;
  (void)item;
  printf("OpenDocument: a document argument\n");
}
static void Close(RuntimeObject* app) {
  (void)app;
  printf("Close: the application is quitting\n");
}

/* Strings: concatenation and comparison without regard to case. (Only the
 * runtime reads the literal records; their texts are printed from C.) */
static void Strings(void) {
  void* greeting = RuntimeAddString(QZ_STR(kHello), QZ_STR(kWorld));
  printf("strings: \"Hello, \" + \"world\" = \"%s\"\n", Text(greeting));
  printf("strings: \"%s\" %s \"HELLO, WORLD\" without regard to case\n", Text(greeting),
         RuntimeStringCompare(greeting, QZ_STR(kShouted)) == 0 ? "equals" : "differs from");
  RuntimeUnlockString(greeting);
}

/* Objects: a class of the application's own, with a String field, a
 * finalize hook, and reference counting. */
typedef struct {
  RuntimeObject header;
  void* name; /* String */
} Greeter;

static void FinalizeGreeter(RuntimeObject* object) {
  Greeter* greeter = (Greeter*)object;
  printf("objects: %s is freed with its last reference\n", Text(greeter->name));
  RuntimeUnlockString(greeter->name);
}

static void Objects(void) {
  RuntimeClass* object = RuntimeLookupClass(QZ_STR(kObject));
  RuntimeClass* greeterClass = Subclass(object, 4);
  RuntimeObject* greeter;
  void* name;
  greeterClass->finalize = FinalizeGreeter;
  greeter = RuntimeNewObject(greeterClass);
  stringSetter(greeter, QZ_OBJECT_FIELDS, QZ_STR(kName));
  name = stringGetter(greeter, QZ_OBJECT_FIELDS);
  printf("objects: made %s, a subclass of Object: %s\n", Text(name),
         RuntimeObjectIsa(greeter, object) ? "yes" : "no");
  RuntimeUnlockString(name);
  RuntimeLockObject(greeter);
  printf("objects: %d references\n", greeter->refCount);
  RuntimeUnlockObject(greeter);
  RuntimeUnlockObject(greeter);
}

/* The database: demo.qzd beside the demo, a volume file that the plug-in
 * libQZTovikDB (carried in the image) makes on the first run. Each run adds
 * a row and prints them all. */
static int DatabaseFailed(RuntimeObject* database, const char* what) {
  void* message;
  if (!databaseErrorGetter(database, 0)) return 0;
  message = databaseErrorStringGetter(database, 0);
  printf("database: %s failed: %s\n", what, Text(message));
  RuntimeUnlockString(message);
  return 1;
}

static void Database(void) {
  RuntimeObject* database = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kDatabaseClass)));
  RuntimeObject* file = RuntimeGetFolderItem(QZ_STR(kDatabaseFile), 0);
  RuntimeObject* rows;
  void** slots = RuntimeAllocatePluginEntrypointsTable(2);
  int (*connect)(RuntimeObject*);
  int (*create)(RuntimeObject*);
  slots[0] = RuntimeLookupPluginEntrypoint(QZ_STR(kConnect));
  slots[1] = RuntimeLookupPluginEntrypoint(QZ_STR(kCreate));
  connect = (int (*)(RuntimeObject*))slots[0];
  create = (int (*)(RuntimeObject*))slots[1];
  objSetter(database, QZ_ZEFADATABASE_DATABASE_FILE_FIELD, file);
  RuntimeUnlockObject(file);
  if (connect(database)) {
    printf("database: opened demo.qzd beside the demo\n");
  } else if (create(database)) {
    printf("database: made demo.qzd beside the demo\n");
    databaseSQLExecute(database, QZ_STR(kCreateRuns));
  } else {
    printf("database: cannot open or make demo.qzd\n");
    RuntimeUnlockObject(database);
    return;
  }
  databaseSQLExecute(database, QZ_STR(kAddRun));
  if (!DatabaseFailed(database, "adding this run")) databaseSQLExecute(database, QZ_STR(kCommit));
  rows = databaseSQLSelect(database, QZ_STR(kRuns));
  if (!DatabaseFailed(database, "reading the runs") && rows) {
    while (!cursorEOFGetter(rows, 0)) {
      RuntimeObject* fields[3];
      void* texts[3];
      int i;
      for (i = 0; i < 3; ++i) {
        fields[i] = cursorGetFieldByIndex(rows, i + 1);
        texts[i] = cursorFieldStringValueGetter(fields[i], 0);
      }
      printf("database: run %s at %s: %s\n", Text(texts[0]), Text(texts[1]), Text(texts[2]));
      for (i = 0; i < 3; ++i) {
        RuntimeUnlockString(texts[i]);
        RuntimeUnlockObject(fields[i]);
      }
      cursorMoveNext(rows);
    }
  }
  RuntimeUnlockObject(rows);
  /* Releasing the database closes it. */
  RuntimeUnlockObject(database);
}

/* The window: laid out in Layout as the compiler lays out a window
 * designed in the development environment; its controls would be made in
 * CreateControls; Paint draws the label. */
static int sPainted;

static void WindowLayout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, QZ_POS_LEFT, 200);
  windowPosSetter(window, QZ_POS_TOP, 150);
  windowPosSetter(window, QZ_POS_WIDTH, 320);
  windowPosSetter(window, QZ_POS_HEIGHT, 120);
  WindowVisibleSetter(window, 0, 1);
  printf("window: Layout\n");
}
static RuntimeObject* sShout;

static void ButtonAction(RuntimeObject* button) {
  (void)button;
  printf("button: Action, %s\n", checkBoxValueGetter(sShout, 0) ? "HELLO, WORLD" : "Hello, world");
  printf("button: quitting\n");
  ApplicationQuit(0, 1);
}
static void CheckBoxAction(RuntimeObject* box) {
  printf("check box: Action, Value %s\n", checkBoxValueGetter(box, 0) ? "True" : "False");
}

/* A control of a subclass whose Action is `action`, named and placed as the
 * window's designer placed it. */
static RuntimeObject* AddControl(RuntimeObject* window, void* className, void (*action)(RuntimeObject*),
                                 void* name, int left, int top, int width, int height) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(className), 0);
  RuntimeObject* control;
  QZ_OWN_EVENT(cls, QZ_BUTTON_OWN_EVENTS, QZ_BUTTON_ACTION).function = (void*)action;
  control = WindowAllocateObject(window, cls);
  stringSetter(control, QZ_CONTROL_NAME_FIELD, name);
  intSetter(control, QZ_CONTROL_INDEX_FIELD, QZ_NOT_IN_CONTROL_ARRAY);
  ctlPosSetter(control, QZ_POS_LEFT, left);
  ctlPosSetter(control, QZ_POS_TOP, top);
  ctlPosSetter(control, QZ_POS_WIDTH, width);
  ctlPosSetter(control, QZ_POS_HEIGHT, height);
  ControlVisibleSetter(control, 0, 1);
  controlEnabledSetter(control, 0, 1);
  WindowAddControl(window, name, control);
  return control;
}

static void WindowCreateControls(RuntimeObject* window) {
  RuntimeObject* button =
      AddControl(window, QZ_STR(kPushButton), ButtonAction, QZ_STR(kButtonName), 20, 76, 100, 28);
  pushButtonTitleSetter(button, 0, QZ_STR(kButtonCaption));
  RuntimeUnlockObject(button);
  sShout = AddControl(window, QZ_STR(kCheckBox), CheckBoxAction, QZ_STR(kBoxName), 150, 80, 120, 22);
  checkBoxTitleSetter(sShout, 0, QZ_STR(kBoxCaption));
  printf("window: CreateControls\n");
}
static void WindowOpen(RuntimeObject* window) {
  (void)window;
  printf("window: Open\n");
}
static void WindowPaint(RuntimeObject* window, RuntimeObject* g) {
  (void)window;
  graphicsForeColorSetter(g, 0, 0x2050A0);
  RuntimeGraphicsFillRect(g, 20, 20, 280, 4);
  graphicsForeColorSetter(g, 0, 0x000000);
  RuntimeGraphicsDrawString(g, QZ_STR(kLabel), 20, 60, 0);
  if (!sPainted) printf("window: Paint drew \"Hello from a language window\"\n");
  sPainted = 1;
}
static void WindowClose(RuntimeObject* window) {
  (void)window;
  printf("window: Close\n");
}

static RuntimeObject* OpenWindow(void) {
  RuntimeClass* windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindow)), 0);
  RuntimeObject* window;
  windowClass->eventTable[QZ_WINDOW_LAYOUT].function = (void*)WindowLayout;
  windowClass->eventTable[QZ_WINDOW_CREATE_CONTROLS].function = (void*)WindowCreateControls;
  windowClass->eventTable[QZ_WINDOW_OPEN].function = (void*)WindowOpen;
  windowClass->eventTable[QZ_WINDOW_PAINT].function = (void*)WindowPaint;
  windowClass->eventTable[QZ_WINDOW_CLOSE].function = (void*)WindowClose;
  window = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(window);
  return window;
}

/* A timer that quits the application when nobody clicked the button
 * within eight seconds (20 ticks) of the window being drawn. */
static int sTicks;

static void TimerAction(RuntimeObject* timer) {
  if (!sPainted || ++sTicks < 20) return;
  timerModeSetter(timer, QZ_TIMER_MODE_FIELD, QZ_TIMER_OFF);
  printf("timer: nobody clicked within eight seconds, quitting\n");
  ApplicationQuit(0, 1);
}

void ImageMain(void) {
  RuntimeClass* appClass;
  RuntimeClass* timerClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  RuntimeObject* window;
  RuntimeInit();

  appClass = Subclass(RuntimeLookupClass(QZ_STR(kApplication)), 0);
  appClass->eventTable[QZ_APP_OPEN].function = (void*)Open;
  appClass->eventTable[QZ_APP_NEW_DOCUMENT].function = (void*)NewDocument;
  appClass->eventTable[QZ_APP_OPEN_DOCUMENT].function = (void*)OpenDocument;
  appClass->eventTable[QZ_APP_CLOSE].function = (void*)Close;
  app = RuntimeNewObject(appClass);
  /* No windows: the application ends when it quits, not at once. */
  AppAutoCloseSetter(app, 0, 0);
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  Strings();
  Objects();
  Database();
  window = OpenWindow();

  timerClass = Subclass(RuntimeLookupClass(QZ_STR(kTimer)), 0);
  timerClass->eventTable[QZ_TIMER_ACTION].function = (void*)TimerAction;
  timer = RuntimeNewObject(timerClass);
  timerPeriodSetter(timer, QZ_TIMER_PERIOD_FIELD, 400);
  timerModeSetter(timer, QZ_TIMER_MODE_FIELD, QZ_TIMER_MULTIPLE);
  printf("main loop: running\n");
  RuntimeRun();
  printf("main loop: ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sShout);
  RuntimeUnlockObject(window);
  RuntimeExit();
}

/* What the DataControl test images share: the Database, of the older
 * built-in engine ("people.db") or, when QZ_DATACONTROL_ENGINE is "plugin",
 * a ZEFADatabase of the plug-in the image carries ("people.qzd"), opened
 * or made; the window "People", 320 x 120 at (100, 100), built the way
 * compiled code builds a designed window (the properties set before the
 * window makes the panes): a DataControl "dc" over the table people at
 * (20, 10), 280 x 24, saving with Commit set (its buttons 24 wide: first
 * and previous at its left end, next and last at its right), and two edit
 * fields bound to it, name at (20, 44) and city at (20, 78), 200 x 24; and
 * the table read back. An image defines DC_PRINT (printf's arguments),
 * where what it sees goes, before including this. */
#ifndef DATACONTROL_WINDOW_H
#define DATACONTROL_WINDOW_H

#include "runtime_image.h"
#include "window_controls.h"

int strcmp(const char*, const char*);
char* getenv(const char*);

void** RuntimeAllocatePluginEntrypointsTable(int count);
void* RuntimeLookupPluginEntrypoint(void* name);
RuntimeObject* RuntimeGetFolderItem(void* path, int mode);
void objSetter(RuntimeObject*, int, RuntimeObject*);

RuntimeObject* FolderItemFromPath(const char* path);
RuntimeObject* newZEFADatabase(RuntimeObject* file);
RuntimeObject* openZEFADatabase(RuntimeObject* file);
RuntimeObject* databaseSQLSelect(RuntimeObject*, void*);
void databaseSQLExecute(RuntimeObject*, void*);
int databaseErrorCodeGetter(RuntimeObject*, int);
int cursorEOFGetter(RuntimeObject*, int);
void cursorMoveNext(RuntimeObject*);
RuntimeObject* cursorGetFieldByIndex(RuntimeObject*, int);
void* cursorFieldStringValueGetter(RuntimeObject*, int);
void* ZEFABuildString(const char*, int);
void RuntimeUnlockString(void*);

void boolSetter(RuntimeObject*, int, int);
void* editTextGetter(RuntimeObject*, int);
void editTextSetter(RuntimeObject*, int, void*);
void editBackColorSetter(RuntimeObject*, int, int);
void EditDataSourceSetter(RuntimeObject*, int, void*);
void EditDataFieldSetter(RuntimeObject*, int, void*);

void DataControlDBSetter(RuntimeObject*, int, RuntimeObject*);
void DataControlTableNameSetter(RuntimeObject*, int, void*);
void DataControlQuerySetter(RuntimeObject*, int, void*);
void DataControlCaptionSetter(RuntimeObject*, int, void*);
void DataControlMoveNext(RuntimeObject*);
void DataControlMovePrev(RuntimeObject*);
void DataControlMoveFirst(RuntimeObject*);
void DataControlMoveLast(RuntimeObject*);
void DataControlUpdateRecord(RuntimeObject*);
void DataControlDeleteRecord(RuntimeObject*);
void DataControlRunQuery(RuntimeObject*);
int DataControlRow(RuntimeObject*);
int DataControlRowCount(RuntimeObject*);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kEditFieldName, "EditField");
QZ_STRING(kDataControlName, "DataControl");
QZ_STRING(kTitle, "People");
QZ_STRING(kDc, "dc");
QZ_STRING(kName, "name");
QZ_STRING(kCity, "city");
QZ_STRING(kTable, "people");
QZ_STRING(kPluginClass, "ZEFADatabase");
QZ_STRING(kPluginConnect, "ZEFADatabase.Connect() As Boolean");
QZ_STRING(kPluginCreate, "ZEFADatabase.CreateDatabaseFile() As Boolean");
QZ_STRING(kPluginFile, "people.qzd");

/* The plug-in's DatabaseFile property, as the compiler addresses it: the
 * Database's 72 bytes, then the handle's three words. */
enum { kDatabaseFileField = 72 + 12 };

enum { kLayout = 0, kCreateControls = 1 };
enum { kControlName = 36, kControlIndex = 40, kDataControlCommit = 145 };

static RuntimeObject* sDatabase;
static RuntimeObject* sDatabaseFile;
static RuntimeObject* sDc;
static RuntimeObject* sNameField;
static RuntimeObject* sCityField;
static int sPlugin;

static void* Text(const char* text) {
  int n = 0;
  while (text[n]) ++n;
  return ZEFABuildString(text, n);
}

/* The statement run; its error code. */
static int Exec(const char* sql) {
  void* text = Text(sql);
  databaseSQLExecute(sDatabase, text);
  RuntimeUnlockString(text);
  return databaseErrorCodeGetter(sDatabase, 0);
}

/* Opens the Database, or makes it where there is none; 1 when it was
 * made. */
static int OpenDatabase(void) {
  const char* engine = getenv("QZ_DATACONTROL_ENGINE");
  sPlugin = engine && strcmp(engine, "plugin") == 0;
  if (sPlugin) {
    void** slots = RuntimeAllocatePluginEntrypointsTable(2);
    int (*connect)(RuntimeObject*);
    int (*create)(RuntimeObject*);
    slots[0] = RuntimeLookupPluginEntrypoint(QZ_STR(kPluginConnect));
    slots[1] = RuntimeLookupPluginEntrypoint(QZ_STR(kPluginCreate));
    connect = (int (*)(RuntimeObject*))slots[0];
    create = (int (*)(RuntimeObject*))slots[1];
    sDatabaseFile = RuntimeGetFolderItem(QZ_STR(kPluginFile), 0);
    sDatabase = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kPluginClass)));
    objSetter(sDatabase, kDatabaseFileField, sDatabaseFile);
    if (connect(sDatabase)) return 0;
    DC_PRINT("created %d\n", create(sDatabase));
    return 1;
  }
  sDatabaseFile = FolderItemFromPath("people.db");
  sDatabase = openZEFADatabase(sDatabaseFile);
  if (sDatabase) return 0;
  sDatabase = newZEFADatabase(sDatabaseFile);
  return 1;
}

/* "table:" and " name,city" for each row, in the order of id. */
static void PrintTable(void) {
  void* sql = Text("SELECT name, city FROM people ORDER BY id");
  RuntimeObject* rows = databaseSQLSelect(sDatabase, sql);
  RuntimeUnlockString(sql);
  DC_PRINT("table:");
  while (rows && !cursorEOFGetter(rows, 0)) {
    int i;
    for (i = 1; i <= 2; ++i) {
      RuntimeObject* field = cursorGetFieldByIndex(rows, i);
      void* value = cursorFieldStringValueGetter(field, 0);
      DC_PRINT("%s%s", i == 1 ? " " : ",", QZ_TEXT(value));
      RuntimeUnlockString(value);
      RuntimeUnlockObject(field);
    }
    cursorMoveNext(rows);
  }
  DC_PRINT("\n");
  if (rows) RuntimeUnlockObject(rows);
}

/* A subclass of the class whose events of those names have the handlers. */
static RuntimeClass* WithHandlers(void* className, const char* const* events, void* const* handlers, int count) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(className), 0);
  int i, e;
  for (e = 0; e < cls->eventCount; ++e) {
    for (i = 0; i < count; ++i) {
      if (cls->eventTable[e].name && strcmp(QZ_TEXT(cls->eventTable[e].name), events[i]) == 0)
        cls->eventTable[e].function = handlers[i];
    }
  }
  return cls;
}

static RuntimeObject* Place(RuntimeObject* control, void* name, int top, int width) {
  stringSetter(control, kControlName, name);
  intSetter(control, kControlIndex, (int)0x80000000);
  ctlPosSetter(control, 0, 20);
  ctlPosSetter(control, 1, top);
  ctlPosSetter(control, 2, width);
  ctlPosSetter(control, 3, 24);
  ControlVisibleSetter(control, 0, 1);
  controlEnabledSetter(control, 0, 1);
  return control;
}

static RuntimeObject* AddField(RuntimeObject* window, RuntimeClass* cls, void* column, int top) {
  RuntimeObject* field = Place(WindowAllocateObject(window, cls), column, top, 200);
  editBackColorSetter(field, 0, 0xFFFFFF);
  EditDataSourceSetter(field, 0, QZ_STR(kDc));
  EditDataFieldSetter(field, 0, column);
  WindowAddControl(window, column, field);
  return field;
}

static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, 0, 100);
  windowPosSetter(window, 1, 100);
  windowPosSetter(window, 2, 320);
  windowPosSetter(window, 3, 120);
  WindowVisibleSetter(window, 0, 1);
}

/* The DataControl of that class, with the query (none: set later), and the
 * name and city fields of theirs. */
static void AddDataControl(RuntimeObject* window, RuntimeClass* dcClass, void* query, RuntimeClass* nameClass,
                           RuntimeClass* cityClass) {
  sDc = Place(WindowAllocateObject(window, dcClass), QZ_STR(kDc), 10, 280);
  DataControlDBSetter(sDc, 0, sDatabase);
  DataControlTableNameSetter(sDc, 0, QZ_STR(kTable));
  if (query) DataControlQuerySetter(sDc, 0, query);
  DataControlCaptionSetter(sDc, 0, QZ_STR(kTitle));
  boolSetter(sDc, kDataControlCommit, 1);
  WindowAddControl(window, QZ_STR(kDc), sDc);
  sNameField = AddField(window, nameClass, QZ_STR(kName), 44);
  sCityField = AddField(window, cityClass, QZ_STR(kCity), 78);
}

/* The runtime started and the application object registered, as compiled
 * code starts. */
static void StartApplication(void) {
  RuntimeObject* app;
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
}

/* Opens the window, whose CreateControls is `createControls` (it calls
 * AddDataControl) and whose window event `event` (Open, Paint) has the
 * handler, and runs the main loop with a timer calling `tick` every 50 ms
 * until the application quits; then lets everything go and ends the
 * runtime. */
static void RunDataControlWindow(void* createControls, int event, void* handler, void (*tick)(RuntimeObject*)) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  RuntimeObject* window;
  RuntimeObject* timer;
  cls->eventTable[kLayout].function = (void*)Layout;
  cls->eventTable[kCreateControls].function = createControls;
  cls->eventTable[event].function = handler;
  window = RuntimeNewObject(cls);
  WindowDefaultConstructor(window);
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), tick, 50, 2);
  RuntimeRun();
  DC_PRINT("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sNameField);
  RuntimeUnlockObject(sCityField);
  RuntimeUnlockObject(sDc);
  RuntimeUnlockObject(window);
  RuntimeUnlockObject(sDatabase);
  RuntimeUnlockObject(sDatabaseFile);
  RuntimeExit();
}

#endif

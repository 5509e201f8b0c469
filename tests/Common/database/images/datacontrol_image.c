/* An application whose window holds a DataControl over a table of the
 * older built-in database (or, when QZ_DATACONTROL_ENGINE is "plugin", a
 * ZEFADatabase of the database plug-in it carries) and two edit fields
 * bound to it, built the way
 * compiled code builds a designed window: the properties set before the
 * window makes the panes. A timer walks the rows as a person would with the
 * navigator, edits a field, moves on (which saves), deletes a row and
 * quits; the first run makes the file, a second run opens it and shows
 * what was saved. Everything it sees goes to standard output. */
#include "runtime_image.h"
#include "window_controls.h"

int printf(const char*, ...);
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
void DataControlMoveFirst(RuntimeObject*);
void DataControlMoveLast(RuntimeObject*);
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
QZ_STRING(kQuery, "SELECT name, city, id FROM people");
QZ_STRING(kCaption, "People");
QZ_STRING(kParis, "Paris");
QZ_STRING(kPluginClass, "ZEFADatabase");
QZ_STRING(kPluginConnect, "ZEFADatabase.Connect() As Boolean");
QZ_STRING(kPluginCreate, "ZEFADatabase.CreateDatabaseFile() As Boolean");
QZ_STRING(kPluginFile, "people.qzd");

/* The plug-in's DatabaseFile property, as the compiler addresses it: the
 * Database's 72 bytes, then the handle's three words. */
enum { kDatabaseFileField = 72 + 12 };

enum { kLayout = 0, kCreateControls = 1, kPaint = 10 };
enum { kControlName = 36, kControlIndex = 40, kDataControlCommit = 145 };

static RuntimeObject* sDatabase;
static RuntimeObject* sWindow;
static RuntimeObject* sDc;
static RuntimeObject* sNameField;
static RuntimeObject* sCityField;
static int sPainted;
static int sFirstRun;
static int sStep;

static void* Text(const char* text) {
  int n = 0;
  while (text[n]) ++n;
  return ZEFABuildString(text, n);
}

static void Exec(const char* sql) {
  void* text = Text(sql);
  databaseSQLExecute(sDatabase, text);
  RuntimeUnlockString(text);
  printf("%s -> %d\n", sql, databaseErrorCodeGetter(sDatabase, 0));
}

static void PrintTable(void) {
  void* sql = Text("SELECT name, city FROM people ORDER BY id");
  RuntimeObject* rows = databaseSQLSelect(sDatabase, sql);
  RuntimeUnlockString(sql);
  printf("table:");
  while (rows && !cursorEOFGetter(rows, 0)) {
    int i;
    for (i = 1; i <= 2; ++i) {
      RuntimeObject* field = cursorGetFieldByIndex(rows, i);
      void* value = cursorFieldStringValueGetter(field, 0);
      printf("%s%s", i == 1 ? " " : ",", QZ_TEXT(value));
      RuntimeUnlockString(value);
      RuntimeUnlockObject(field);
    }
    cursorMoveNext(rows);
  }
  printf("\n");
  if (rows) RuntimeUnlockObject(rows);
}

static void PrintShown(const char* what) {
  void* name = editTextGetter(sNameField, 0);
  void* city = editTextGetter(sCityField, 0);
  printf("%s: row %d of %d: %s, %s\n", what, DataControlRow(sDc), DataControlRowCount(sDc), QZ_TEXT(name),
         QZ_TEXT(city));
  RuntimeUnlockString(name);
  RuntimeUnlockString(city);
}

static void Reposition(RuntimeObject* dc, int row) {
  (void)dc;
  printf("Reposition %d\n", row);
}
static void Updated(RuntimeObject* dc) {
  (void)dc;
  printf("Update\n");
}
static void Deleted(RuntimeObject* dc) {
  (void)dc;
  printf("Delete\n");
}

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

static RuntimeObject* Place(RuntimeObject* window, RuntimeObject* control, void* name, int top, int width) {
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
  RuntimeObject* field = Place(window, WindowAllocateObject(window, cls), column, top, 200);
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

static void CreateControls(RuntimeObject* window) {
  static const char* const kEvents[] = {"Reposition", "Update", "Delete"};
  void* const handlers[] = {(void*)Reposition, (void*)Updated, (void*)Deleted};
  RuntimeClass* dcClass = WithHandlers(QZ_STR(kDataControlName), kEvents, handlers, 3);
  RuntimeClass* fieldClass = WithHandlers(QZ_STR(kEditFieldName), kEvents, handlers, 0);
  sDc = Place(window, WindowAllocateObject(window, dcClass), QZ_STR(kDc), 10, 280);
  DataControlDBSetter(sDc, 0, sDatabase);
  DataControlTableNameSetter(sDc, 0, QZ_STR(kTable));
  DataControlQuerySetter(sDc, 0, QZ_STR(kQuery));
  DataControlCaptionSetter(sDc, 0, QZ_STR(kCaption));
  boolSetter(sDc, kDataControlCommit, 1);
  WindowAddControl(window, QZ_STR(kDc), sDc);
  sNameField = AddField(window, fieldClass, QZ_STR(kName), 44);
  sCityField = AddField(window, fieldClass, QZ_STR(kCity), 78);
}

static void Paint(RuntimeObject* window, RuntimeObject* g) {
  (void)window;
  (void)g;
  sPainted = 1;
}

static void Tick(RuntimeObject* timer) {
  (void)timer;
  if (!sPainted) return;
  switch (sStep++) {
  case 0:
    DataControlRunQuery(sDc);
    PrintShown("opened");
    if (!sFirstRun) {
      PrintTable();
      ApplicationQuit(0, 0);
      return;
    }
    DataControlMoveNext(sDc);
    PrintShown("next");
    editTextSetter(sCityField, 0, QZ_STR(kParis));
    DataControlMoveNext(sDc);
    PrintShown("edited and next");
    DataControlMoveFirst(sDc);
    PrintShown("first");
    DataControlDeleteRecord(sDc);
    PrintShown("deleted");
    DataControlMoveLast(sDc);
    PrintShown("last");
    PrintTable();
    ApplicationQuit(0, 0);
    break;
  default: break;
  }
}

void ImageMain(void) {
  RuntimeClass* cls;
  RuntimeObject* app;
  RuntimeObject* timer;
  RuntimeObject* file;
  const char* engine;
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  engine = getenv("QZ_DATACONTROL_ENGINE");
  if (engine && strcmp(engine, "plugin") == 0) {
    void** slots = RuntimeAllocatePluginEntrypointsTable(2);
    int (*connect)(RuntimeObject*);
    int (*create)(RuntimeObject*);
    slots[0] = RuntimeLookupPluginEntrypoint(QZ_STR(kPluginConnect));
    slots[1] = RuntimeLookupPluginEntrypoint(QZ_STR(kPluginCreate));
    connect = (int (*)(RuntimeObject*))slots[0];
    create = (int (*)(RuntimeObject*))slots[1];
    file = RuntimeGetFolderItem(QZ_STR(kPluginFile), 0);
    sDatabase = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kPluginClass)));
    objSetter(sDatabase, kDatabaseFileField, file);
    if (!connect(sDatabase)) {
      sFirstRun = 1;
      printf("created %d\n", create(sDatabase));
    }
  } else {
    file = FolderItemFromPath("people.db");
    sDatabase = openZEFADatabase(file);
    if (!sDatabase) {
      sFirstRun = 1;
      sDatabase = newZEFADatabase(file);
    }
  }
  if (sFirstRun) {
    Exec(engine && strcmp(engine, "plugin") == 0 ? "CREATE TABLE people (name varchar, city varchar, id integer)"
                                                 : "CREATE TABLE people (name varchar(40), city varchar(40), id integer)");
    Exec("INSERT INTO people (name, city, id) VALUES ('Ann', 'Oslo', 1)");
    Exec("INSERT INTO people (name, city, id) VALUES ('Bob', 'Bergen', 2)");
    Exec("INSERT INTO people (name, city, id) VALUES ('Cy', 'Cork', 3)");
    Exec("COMMIT");
  }

  cls = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  cls->eventTable[kLayout].function = (void*)Layout;
  cls->eventTable[kCreateControls].function = (void*)CreateControls;
  cls->eventTable[kPaint].function = (void*)Paint;
  sWindow = RuntimeNewObject(cls);
  WindowDefaultConstructor(sWindow);
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 50, 2);
  RuntimeRun();
  printf("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sNameField);
  RuntimeUnlockObject(sCityField);
  RuntimeUnlockObject(sDc);
  RuntimeUnlockObject(sWindow);
  RuntimeUnlockObject(sDatabase);
  RuntimeUnlockObject(file);
  RuntimeExit();
}

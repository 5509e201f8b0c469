/* An application whose window holds a DataControl over a table of the
 * older built-in database (or, when QZ_DATACONTROL_ENGINE is "plugin", a
 * ZEFADatabase of the database plug-in it carries) and two edit fields
 * bound to it (datacontrol_window.h). A timer walks the rows as a person
 * would with the navigator, edits a field, moves on (which saves), deletes
 * a row and quits; the first run makes the file, a second run opens it and
 * shows what was saved. Everything it sees goes to standard output. */
int printf(const char*, ...);
#define DC_PRINT printf
#include "datacontrol_window.h"

QZ_STRING(kQuery, "SELECT name, city, id FROM people");
QZ_STRING(kParis, "Paris");

enum { kPaint = 10 };

static int sPainted;
static int sFirstRun;
static int sStep;

/* The statement run, and its error code shown. */
static void Run(const char* sql) {
  printf("%s -> %d\n", sql, Exec(sql));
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

static void CreateControls(RuntimeObject* window) {
  static const char* const kEvents[] = {"Reposition", "Update", "Delete"};
  void* const handlers[] = {(void*)Reposition, (void*)Updated, (void*)Deleted};
  RuntimeClass* fieldClass = WithHandlers(QZ_STR(kEditFieldName), kEvents, handlers, 0);
  AddDataControl(window, WithHandlers(QZ_STR(kDataControlName), kEvents, handlers, 3), QZ_STR(kQuery), fieldClass,
                 fieldClass);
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
  StartApplication();
  sFirstRun = OpenDatabase();
  if (sFirstRun) {
    Run(sPlugin ? "CREATE TABLE people (name varchar, city varchar, id integer)"
                : "CREATE TABLE people (name varchar(40), city varchar(40), id integer)");
    Run("INSERT INTO people (name, city, id) VALUES ('Ann', 'Oslo', 1)");
    Run("INSERT INTO people (name, city, id) VALUES ('Bob', 'Bergen', 2)");
    Run("INSERT INTO people (name, city, id) VALUES ('Cy', 'Cork', 3)");
    Run("COMMIT");
  }
  RunDataControlWindow((void*)CreateControls, kPaint, (void*)Paint, Tick);
}

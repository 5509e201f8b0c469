/* An application that works with databases of a plug-in engine the way
 * compiled code does: it opens one through a 'DBAS' resource, makes a
 * subclass of the plug-in's Database class and connects it, selects rows and
 * walks them forwards reading every field in every form, edits one row and
 * deletes another, runs a failing statement and reads the error, and ends
 * with its RecordSet and Databases still open for the runtime to close. */
#include "database_members.h"

QZ_STRING(kFakeDatabase, "FakeDatabase");
QZ_STRING(kConnect, "FakeDatabase.Connect() As Boolean");
QZ_STRING(kSelect, "select * from people;");
QZ_STRING(kName, "NAME");
QZ_STRING(kNewName, "O'Brien");
QZ_STRING(kBad, "bad statement");

void ImageMain(void) {
  RuntimeObject* fromResource;
  RuntimeObject* database;
  RuntimeObject* rows;
  RuntimeObject* name;
  int (*connect)(RuntimeObject*);
  void** slots;
  int row = 0;
  int i;

  RuntimeInit();
  fromResource = RuntimeGetDatabaseFromResource(128);
  printf("resource database: %s\n", fromResource ? "yes" : "no");

  /* A subclass of the plug-in's Database subclass, as compiled code makes. */
  database = RuntimeNewObject(Subclass(RuntimeLookupClass(QZ_STR(kFakeDatabase)), 8));
  slots = RuntimeAllocatePluginEntrypointsTable(1);
  slots[0] = RuntimeLookupPluginEntrypoint(QZ_STR(kConnect));
  connect = (int (*)(RuntimeObject*))slots[0];
  printf("connect: %d\n", connect(database));

  rows = databaseSQLSelect(database, QZ_STR(kSelect));
  printf("rows: %d, fields %d, BOF %d, EOF %d\n", RecordSetRecordCount(rows), cursorFieldCount(rows, 0),
         cursorBOFGetter(rows, 0), cursorEOFGetter(rows, 0));
  printf("column types:");
  for (i = 0; i < cursorFieldCount(rows, 0); ++i) printf(" %d", RecordSetColumnType(rows, i));
  printf("\n");
  name = cursorGetFieldByName(rows, QZ_STR(kName));
  while (!cursorEOFGetter(rows, 0)) {
    printf("row %d\n", ++row);
    PrintRowFields(rows);
    if (row == 1) {
      cursorEdit(rows);
      cursorFieldStringValueSetter(name, 0, QZ_STR(kNewName));
      cursorUpdate(rows);
      PrintText("after update: ", cursorFieldStringValueGetter(name, 0));
      printf("\n");
    } else {
      cursorDeleteRecord(rows);
    }
    cursorMoveNext(rows);
  }
  printf("EOF %d\n", cursorEOFGetter(rows, 0));
  RuntimeUnlockObject(name);

  databaseSQLExecute(database, QZ_STR(kBad));
  printf("error %d, code %d, ", databaseErrorGetter(database, 0), databaseErrorCodeGetter(database, 0));
  PrintText("message ", databaseErrorStringGetter(database, 0));
  printf("\nending\n");
  RuntimeExit();
}

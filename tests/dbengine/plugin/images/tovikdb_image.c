/* An application that carries the database plug-in libQZTovikDB and works
 * with its databases the way compiled code does, printing what it finds.
 * QZ_TOVIK_RUN says which run this is:
 *   "first"  makes a database in the volume file people.qzd and one in the
 *            folder folderdb beside the application through the class
 *            ZEFADatabase; creates, fills, updates, deletes, commits, rolls
 *            back and queries through Database; walks, edits and deletes
 *            through RecordSet; lists
 *            tables, fields and indexes; reads errors; and opens the data
 *            source of its 'DBAS' resource, which fills a new database;
 *   "second" opens all three again and prints what they hold;
 *   "sql"    sends the plug-in's SQL what applications send: it stores
 *            rows with NULLs and values that cannot be computed in a new
 *            folder database, groups texts of several scripts, reads dates
 *            past the year 32767 through a RecordSet, and works
 *            on the folder "earlier", whose tables an earlier build named
 *            order and date, by statements and through a RecordSet. */
#include "database_members.h"

char* getenv(const char*);
int strcmp(const char*, const char*);

RuntimeObject* RuntimeGetFolderItem(void* path, int mode);
void objSetter(RuntimeObject*, int, RuntimeObject*);
void databaseCommit(RuntimeObject*);
void databaseRollback(RuntimeObject*);
void databaseClose(RuntimeObject*);
RuntimeObject* databaseTableSchema(RuntimeObject*);
RuntimeObject* databaseFieldSchema(RuntimeObject*, void*);
void cursorClose(RuntimeObject*);

QZ_STRING(kClassName, "ZEFADatabase");
QZ_STRING(kConnect, "ZEFADatabase.Connect() As Boolean");
QZ_STRING(kCreate, "ZEFADatabase.CreateDatabaseFile() As Boolean");
QZ_STRING(kLastRowID, "ZEFADatabase.LastRowID(tableName as String) As Integer");
QZ_STRING(kVolumeFile, "people.qzd");
QZ_STRING(kFolder, "folderdb");
QZ_STRING(kPeople, "people");
QZ_STRING(kNoSuch, "nosuch");
QZ_STRING(kName, "name");
QZ_STRING(kNewName, "Bob O'Neil");
QZ_STRING(kCreateTable,
          "CREATE TABLE people (name varchar, age integer, score double, born date, at time, stamp timestamp, "
          "ok boolean, photo binary)");
QZ_STRING(kIndex, "CREATE INDEX byage ON people (age)");
QZ_STRING(kInsertAnn,
          "INSERT INTO people VALUES ('Ann', 31, 2.5, '1850-06-01', '09:05:00', '2040-02-29 13:14:15', true, 'A')");
QZ_STRING(kInsertBob,
          "INSERT INTO people VALUES ('Bob', 42, -1.25, '2004-03-07', '23:59:59', '1999-12-31 00:00:01', false, 'B')");
QZ_STRING(kInsertCy, "INSERT INTO people (name, age) VALUES ('Cy', 7)");
QZ_STRING(kInsertDee, "INSERT INTO people (name, age) VALUES ('Dee', 99)");
QZ_STRING(kCommit, "COMMIT");
QZ_STRING(kUpdateAnn, "UPDATE people SET age = 32 WHERE name = 'Ann'");
QZ_STRING(kInsertEve, "INSERT INTO people (name, age) VALUES ('Eve', 50)");
QZ_STRING(kDeleteEve, "DELETE FROM people WHERE name = 'Eve'");
QZ_STRING(kRollback, "ROLLBACK");
QZ_STRING(kSelectAll, "SELECT * FROM people");
QZ_STRING(kSelectKept, "SELECT name, age FROM people ORDER BY age");
QZ_STRING(kBad, "SELEC name FROM people");
QZ_STRING(kMissingTable, "SELECT * FROM nosuch");
QZ_STRING(kNotes, "CREATE TABLE notes (body varchar)");
QZ_STRING(kKept, "INSERT INTO notes VALUES ('kept')");
QZ_STRING(kDropped, "INSERT INTO notes VALUES ('dropped')");
QZ_STRING(kSelectNotes, "SELECT body FROM notes");
QZ_STRING(kCountMovies, "SELECT COUNT(*) FROM Movies");
QZ_STRING(kCountActors, "SELECT COUNT(*) FROM Actors");
QZ_STRING(kCast, "SELECT COUNT(*) FROM Actors, Movies WHERE Actors.Movie = Movies._rowid");

QZ_STRING(kSQLFolder, "sqldb");
QZ_STRING(kCreatePeople, "CREATE TABLE people (name varchar, age integer, score double, born date)");
QZ_STRING(kPeopleAnn, "INSERT INTO people VALUES ('Ann', 31, 2.5, DATE '1970-01-01')");
QZ_STRING(kPeopleBob, "INSERT INTO people VALUES ('Bob', NULL, 0.25, DATE '1985-01-09')");
QZ_STRING(kPeopleNoName, "INSERT INTO people VALUES (NULL, 7, 1.5, DATE '2010-07-04')");
QZ_STRING(kPeopleCy, "INSERT INTO people VALUES ('Cy', 8, NULL, NULL)");
QZ_STRING(kPeopleDivided, "INSERT INTO people VALUES ('Dee', 1 / 0, 0, NULL)");
QZ_STRING(kPeopleAllDivided, "UPDATE people SET age = 5 / 0");
QZ_STRING(kPeopleRows, "SELECT name, age, score, born FROM people ORDER BY _rowid");
QZ_STRING(kPeopleAgedNull, "SELECT name FROM people WHERE age = NULL");
QZ_STRING(kPeopleNone, "SELECT MIN(name), MAX(born), MIN(age), COUNT(*) FROM people WHERE age > 100");
QZ_STRING(kCreateLetters, "CREATE TABLE letters (a varchar)");
QZ_STRING_UTF8(kInsertLetters, "INSERT INTO letters VALUES ('Њ'), ('Ѐ'), ('Ў'), ('Ѓ'), ('Ä'), ('ä'), ('a'), ('A')");
QZ_STRING(kLetterGroups, "SELECT a, COUNT(*) FROM letters GROUP BY a");
QZ_STRING(kDistinctLetters, "SELECT DISTINCT a FROM letters");
QZ_STRING(kCreateFar, "CREATE TABLE far (d date, t timestamp)");
QZ_STRING(kInsertFar, "INSERT INTO far VALUES (DATE '40000-01-01', TIMESTAMP '32768-12-31 23:59:59')");
QZ_STRING(kSelectFar, "SELECT d, t FROM far");
QZ_STRING(kEarlierFolder, "earlier");
QZ_STRING(kJoinEarlier, "SELECT o.a, o.date, d.x FROM order o, date d WHERE d.x = o.a * 10 ORDER BY a");
QZ_STRING(kAlterOrder, "ALTER TABLE order ADD note varchar");
QZ_STRING(kIndexOrder, "CREATE INDEX bya ON order (a)");
QZ_STRING(kInsertOrder, "INSERT INTO order (a, date, note) VALUES (3, '2022-05-06', 'new')");
QZ_STRING(kUpdateOrder, "UPDATE order SET date = '1999-12-31' WHERE a = 1");
QZ_STRING(kDeleteDate, "DELETE FROM date WHERE x = 20");
QZ_STRING(kSelectOrder, "SELECT * FROM order");
QZ_STRING(kSelectDate, "SELECT * FROM date");
QZ_STRING(kDropDate, "DROP TABLE date");
QZ_STRING(kNote, "note");
QZ_STRING(kEdited, "edited");

/* The field DatabaseFile of a ZEFADatabase, as the compiler addresses the
 * plug-in's generic property: the Database's 72 bytes, then the handle's
 * three words. */
enum { kDatabaseFileField = 72 + 12 };
/* The engine table's place in a Database, and its index-list slot. */
enum { kDatabaseEngineField = 28, kIndexListSlot = 12 };

static int (*sConnect)(RuntimeObject*);
static int (*sCreate)(RuntimeObject*);
static int (*sLastRowID)(RuntimeObject*, void*);

static void PrintError(RuntimeObject* database) {
  printf("error %d, code %d, ", databaseErrorGetter(database, 0), databaseErrorCodeGetter(database, 0));
  PrintText("message ", databaseErrorStringGetter(database, 0));
  printf("\n");
}

static void Execute(RuntimeObject* database, void* sql) {
  databaseSQLExecute(database, sql);
  if (databaseErrorGetter(database, 0)) PrintError(database);
}

/* A ZEFADatabase whose DatabaseFile is the item of that name beside the
 * application. */
static RuntimeObject* NewDatabase(void* name) {
  RuntimeObject* database = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kClassName)));
  RuntimeObject* file = RuntimeGetFolderItem(name, 0);
  objSetter(database, kDatabaseFileField, file);
  RuntimeUnlockObject(file);
  return database;
}

/* Every row of a RecordSet, its values joined by " | "; the RecordSet is
 * released. */
static void PrintRows(const char* label, RuntimeObject* rows) {
  int i;
  printf("%s:", label);
  if (!rows) {
    printf(" nil\n");
    return;
  }
  while (!cursorEOFGetter(rows, 0)) {
    printf(" [");
    for (i = 1; i <= cursorFieldCount(rows, 0); ++i) {
      RuntimeObject* field = cursorGetFieldByIndex(rows, i);
      PrintText(i > 1 ? " | " : "", cursorFieldStringValueGetter(field, 0));
      RuntimeUnlockObject(field);
    }
    printf("]");
    cursorMoveNext(rows);
  }
  printf("\n");
  RuntimeUnlockObject(rows);
}

/* Every field of every row in every form (PrintField); the RecordSet is
 * released. */
static void PrintFieldsOfRows(const char* label, RuntimeObject* rows) {
  printf("%s:%s\n", label, rows ? "" : " nil");
  while (rows && !cursorEOFGetter(rows, 0)) {
    PrintRowFields(rows);
    cursorMoveNext(rows);
  }
  if (rows) RuntimeUnlockObject(rows);
}

static void Query(RuntimeObject* database, const char* label, void* sql) {
  PrintRows(label, databaseSQLSelect(database, sql));
}

/* What no member of the Database class offers, reached as the runtime
 * reaches it: the engine's index list. */
static RuntimeObject* IndexSchema(RuntimeObject* database, void* table) {
  void** engine = *(void***)((char*)database + kDatabaseEngineField);
  RuntimeObject* (*indexList)(void*, void*) = (RuntimeObject * (*)(void*, void*)) engine[kIndexListSlot];
  return indexList(*(void**)((char*)database + 24), table);
}

static void WalkAndChange(RuntimeObject* database) {
  RuntimeObject* rows = databaseSQLSelect(database, QZ_STR(kSelectAll));
  RuntimeObject* name = cursorGetFieldByName(rows, QZ_STR(kName));
  int row = 0;
  int i;
  printf("rows: %d, fields %d, types", RecordSetRecordCount(rows), cursorFieldCount(rows, 0));
  for (i = 0; i < cursorFieldCount(rows, 0); ++i) printf(" %d", RecordSetColumnType(rows, i));
  printf("\n");
  while (!cursorEOFGetter(rows, 0)) {
    printf("row %d\n", ++row);
    PrintRowFields(rows);
    if (row == 2) {
      cursorEdit(rows);
      cursorFieldStringValueSetter(name, 0, QZ_STR(kNewName));
      cursorUpdate(rows);
      PrintError(database);
    } else if (row == 3) {
      cursorDeleteRecord(rows);
      PrintError(database);
    }
    cursorMoveNext(rows);
  }
  RuntimeUnlockObject(name);
  cursorClose(rows);
  RuntimeUnlockObject(rows);
}

static void FirstRun(void) {
  RuntimeObject* people = NewDatabase(QZ_STR(kVolumeFile));
  RuntimeObject* folder = NewDatabase(QZ_STR(kFolder));
  RuntimeObject* sample;
  RuntimeObject* again;

  printf("volume: connect %d", sConnect(people));
  printf(", create %d", sCreate(people));
  printf(", connect %d\n", sConnect(people));
  Execute(people, QZ_STR(kCreateTable));
  Execute(people, QZ_STR(kIndex));
  Execute(people, QZ_STR(kInsertAnn));
  Execute(people, QZ_STR(kInsertBob));
  Execute(people, QZ_STR(kInsertCy));
  Execute(people, QZ_STR(kCommit));
  printf("last row IDs: people %d, nosuch %d\n", sLastRowID(people, QZ_STR(kPeople)),
         sLastRowID(people, QZ_STR(kNoSuch)));
  Execute(people, QZ_STR(kInsertDee));
  databaseRollback(people);
  WalkAndChange(people);
  databaseCommit(people);
  PrintError(people);
  Execute(people, QZ_STR(kUpdateAnn));
  Execute(people, QZ_STR(kInsertEve));
  Execute(people, QZ_STR(kDeleteEve));
  Execute(people, QZ_STR(kCommit));
  Query(people, "kept", QZ_STR(kSelectKept));
  PrintRows("tables", databaseTableSchema(people));
  PrintRows("fields", databaseFieldSchema(people, QZ_STR(kPeople)));
  PrintRows("indexes", IndexSchema(people, QZ_STR(kPeople)));
  PrintRows("indexes of nosuch", IndexSchema(people, QZ_STR(kNoSuch)));
  databaseSQLExecute(people, QZ_STR(kBad));
  PrintError(people);
  Query(people, "missing table", QZ_STR(kMissingTable));
  PrintError(people);
  databaseClose(people);
  printf("closed: connect %d\n", sConnect(people));
  RuntimeUnlockObject(people);

  printf("folder: connect %d", sConnect(folder));
  printf(", create %d\n", sCreate(folder));
  Execute(folder, QZ_STR(kNotes));
  Execute(folder, QZ_STR(kKept));
  Execute(folder, QZ_STR(kCommit));
  Execute(folder, QZ_STR(kDropped));
  databaseRollback(folder);
  Query(folder, "notes", QZ_STR(kSelectNotes));
  /* Left open: the runtime closes it at the end. */

  sample = RuntimeGetDatabaseFromResource(128);
  printf("data source: %s\n", sample ? "opened" : "nil");
  again = RuntimeGetDatabaseFromResource(128);
  printf("data source while open: %s\n", again ? "opened" : "nil");
  RuntimeUnlockObject(again);
  if (sample) {
    Query(sample, "movies", QZ_STR(kCountMovies));
    Query(sample, "actors", QZ_STR(kCountActors));
    Query(sample, "cast", QZ_STR(kCast));
  }
  RuntimeUnlockObject(sample);
  RuntimeUnlockObject(folder);
}

static void SecondRun(void) {
  RuntimeObject* people = NewDatabase(QZ_STR(kVolumeFile));
  RuntimeObject* folder = NewDatabase(QZ_STR(kFolder));
  RuntimeObject* sample;
  printf("volume: connect %d\n", sConnect(people));
  Query(people, "kept", QZ_STR(kSelectKept));
  printf("folder: connect %d\n", sConnect(folder));
  Query(folder, "notes", QZ_STR(kSelectNotes));
  sample = RuntimeGetDatabaseFromResource(128);
  printf("data source: %s\n", sample ? "opened" : "nil");
  if (sample) {
    Query(sample, "movies", QZ_STR(kCountMovies));
    Query(sample, "actors", QZ_STR(kCountActors));
  }
  RuntimeUnlockObject(sample);
  RuntimeUnlockObject(people);
  RuntimeUnlockObject(folder);
}

/* Changes the note of the first row through a RecordSet and deletes the
 * second, as an application edits rows. */
static void EditFirstDeleteSecond(RuntimeObject* database) {
  RuntimeObject* rows = databaseSQLSelect(database, QZ_STR(kSelectOrder));
  RuntimeObject* note = cursorGetFieldByName(rows, QZ_STR(kNote));
  cursorEdit(rows);
  cursorFieldStringValueSetter(note, 0, QZ_STR(kEdited));
  cursorUpdate(rows);
  PrintError(database);
  cursorMoveNext(rows);
  cursorDeleteRecord(rows);
  PrintError(database);
  RuntimeUnlockObject(note);
  cursorClose(rows);
  RuntimeUnlockObject(rows);
}

static void SQLRun(void) {
  RuntimeObject* people = NewDatabase(QZ_STR(kSQLFolder));
  RuntimeObject* earlier = NewDatabase(QZ_STR(kEarlierFolder));

  printf("sqldb: create %d\n", sCreate(people));
  Execute(people, QZ_STR(kCreatePeople));
  Execute(people, QZ_STR(kPeopleAnn));
  Execute(people, QZ_STR(kPeopleBob));
  Execute(people, QZ_STR(kPeopleNoName));
  Execute(people, QZ_STR(kPeopleCy));
  Execute(people, QZ_STR(kPeopleDivided));
  Execute(people, QZ_STR(kPeopleAllDivided));
  Execute(people, QZ_STR(kCommit));
  Query(people, "people", QZ_STR(kPeopleRows));
  Query(people, "age = NULL", QZ_STR(kPeopleAgedNull));
  Query(people, "over none", QZ_STR(kPeopleNone));
  Execute(people, QZ_STR(kCreateLetters));
  Execute(people, QZ_STR(kInsertLetters));
  Query(people, "groups", QZ_STR(kLetterGroups));
  Query(people, "distinct", QZ_STR(kDistinctLetters));
  Execute(people, QZ_STR(kCreateFar));
  Execute(people, QZ_STR(kInsertFar));
  PrintFieldsOfRows("far", databaseSQLSelect(people, QZ_STR(kSelectFar)));
  RuntimeUnlockObject(people);

  printf("earlier: connect %d\n", sConnect(earlier));
  Query(earlier, "joined", QZ_STR(kJoinEarlier));
  Execute(earlier, QZ_STR(kAlterOrder));
  Execute(earlier, QZ_STR(kIndexOrder));
  Execute(earlier, QZ_STR(kInsertOrder));
  Execute(earlier, QZ_STR(kUpdateOrder));
  Execute(earlier, QZ_STR(kDeleteDate));
  Execute(earlier, QZ_STR(kCommit));
  EditFirstDeleteSecond(earlier);
  databaseCommit(earlier);
  Query(earlier, "order", QZ_STR(kSelectOrder));
  Query(earlier, "date", QZ_STR(kSelectDate));
  Execute(earlier, QZ_STR(kDropDate));
  Execute(earlier, QZ_STR(kCommit));
  PrintRows("tables", databaseTableSchema(earlier));
  RuntimeUnlockObject(earlier);
}

void ImageMain(void) {
  const char* run = getenv("QZ_TOVIK_RUN");
  void** slots;
  RuntimeInit();
  slots = RuntimeAllocatePluginEntrypointsTable(3);
  slots[0] = RuntimeLookupPluginEntrypoint(QZ_STR(kConnect));
  slots[1] = RuntimeLookupPluginEntrypoint(QZ_STR(kCreate));
  slots[2] = RuntimeLookupPluginEntrypoint(QZ_STR(kLastRowID));
  sConnect = (int (*)(RuntimeObject*))slots[0];
  sCreate = (int (*)(RuntimeObject*))slots[1];
  sLastRowID = (int (*)(RuntimeObject*, void*))slots[2];
  if (run && strcmp(run, "second") == 0)
    SecondRun();
  else if (run && strcmp(run, "sql") == 0)
    SQLRun();
  else
    FirstRun();
  printf("ending\n");
  RuntimeExit();
}

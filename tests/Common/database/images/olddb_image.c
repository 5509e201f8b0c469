/* An application that keeps its data in a file of the older built-in
 * database, as compiled code does: the first run makes the file through a
 * ZEFADatabaseOldFormat object (CreateDatabaseFile) and fills it with SQL
 * through SQLExecute, reporting each statement's error code; every run then
 * prints what SQLSelect finds (a join with ORDER BY, GROUP BY with
 * aggregates, aggregates of texts and dates, over NULL and over no rows, a
 * number compared with a text that is none, long values and dates), and
 * statements that must be refused are, changing nothing; a run that finds
 * the file opens it with OpenZEFADatabaseOldFormat and with Connect. */
#include "olddb_members.h"

static const char* const kFill[] = {
    "CREATE TABLE dept (id integer NOT NULL, name varchar(20), PRIMARY KEY (id))",
    "CREATE TABLE staff (id integer NOT NULL, name char, dept integer, salary double, hired date, "
    "photo long varbinary, PRIMARY KEY (id))",
    "ALTER TABLE staff ADD COLUMN note long varchar",
    "INSERT INTO dept (id, name) VALUES (1, 'Sales')",
    "INSERT INTO dept (id, name) VALUES (2, 'Research')",
    "INSERT INTO staff (id, name, dept, salary, hired, photo) VALUES (1, 'Ann', 1, 4100.5, '2001-04-02', 'PNG...')",
    "INSERT INTO staff (id, name, dept, salary, hired, note) VALUES (2, 'Bob', 2, 3900, '1999-12-31', 'it''s long')",
    "INSERT INTO staff (id, name, dept, salary) VALUES (3, 'Abe', 1, 3000)",
    "INSERT INTO staff (id, name, salary) VALUES (4, 'Cy', 1000)",
    "INSERT INTO staff (id, name, dept) VALUES (5, 'Di', 2)",
    "UPDATE staff SET salary = 5000, note = 'raised' WHERE name LIKE 'A%'",
    "DELETE FROM staff WHERE dept IS NULL",
    "INSERT INTO staff (id, name) VALUES (1, 'Again')",
    "INSERT INTO staff (name) VALUES ('Nobody')",
    "INSERT INTO staff (id, hired) VALUES (9, '31.12.1999')",
    "CREATE TABLE staff (id integer)",
    "DROP TABLE staff",
    "ALTER TABLE staff DROP note",
    "UPDATE staff SET nosuch = 1",
    "INSERT INTO staff (id, name, NAME) VALUES (7, 'X', 'Y')",
    "UPDATE staff SET note = 'closed WHERE id = 3",
    "DELETE FROM staff WHERE zz.id = 3",
    "COMMIT",
};

static const char* const kQueries[] = {
    "SELECT s.name, d.name, s.salary FROM staff s, dept d WHERE s.dept = d.id ORDER BY 2, 3 DESC",
    "SELECT dept, COUNT(*), SUM(salary), AVG(salary) FROM staff GROUP BY dept",
    "SELECT id, name, photo, note, hired FROM staff WHERE note IS NOT NULL OR photo IS NOT NULL",
    "SELECT MIN(name), MAX(hired), AVG(salary), COUNT(*) FROM staff WHERE id > 1",
    "SELECT COUNT(*), SUM(salary) FROM staff WHERE salary > 9999",
    "SELECT name FROM staff WHERE salary < 'nothing' AND dept = 2",
    "SELECT nosuch FROM staff",
    "SELECT name FROM nosuch",
};

static void PrintRows(RuntimeObject* rows) {
  int i;
  for (; rows && !cursorEOFGetter(rows, 0); cursorMoveNext(rows)) {
    printf(" ");
    for (i = 1; i <= cursorFieldCount(rows, 0); ++i) {
      RuntimeObject* field = cursorGetFieldByIndex(rows, i);
      printf("%s", i > 1 ? " | " : "");
      PrintText(cursorFieldStringValueGetter(field, 0));
      RuntimeUnlockObject(field);
    }
    printf("\n");
  }
  if (rows) RuntimeUnlockObject(rows);
}

static void Report(const char* label, RuntimeObject* database) {
  unsigned i;
  printf("%s\ntables:\n", label);
  PrintRows(databaseTableSchema(database));
  for (i = 0; i < sizeof kQueries / sizeof kQueries[0]; ++i) {
    void* sql = Text(kQueries[i]);
    printf("%s\n", kQueries[i]);
    PrintRows(databaseSQLSelect(database, sql));
    RuntimeUnlockString(sql);
    PrintError(database);
  }
}

void ImageMain(void) {
  RuntimeObject* file;
  RuntimeObject* database;
  RuntimeObject* object;
  unsigned i;

  RuntimeInit();
  file = FolderItemFromPath("staff.db");
  object = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kClass)));
  database = openZEFADatabase(file);
  if (!database) {
    printf("Connect without a file: %d", ZEFADatabaseConnect(object));
    PrintError(object);
    ZEFADatabaseFolderItemSetter(object, 0, file);
    printf("CreateDatabaseFile: %d\n", ZEFADatabaseCreateDatabaseFile(object));
    for (i = 0; i < sizeof kFill / sizeof kFill[0]; ++i) {
      void* sql = Text(kFill[i]);
      databaseSQLExecute(object, sql);
      RuntimeUnlockString(sql);
      printf("%s", kFill[i]);
      PrintError(object);
    }
    Report("made:", object);
    databaseClose(object);
    database = newZEFADatabase(FolderItemFromPath("other.db"));
    printf("NewZEFADatabaseOldFormat: %s\n", database ? "a Database" : "nil");
  } else {
    Report("opened:", database);
    databaseClose(database);
    ZEFADatabaseFolderItemSetter(object, 0, file);
    printf("Connect: %d\n", ZEFADatabaseConnect(object));
    Report("connected:", object);
  }
  printf("ending\n");
  RuntimeExit();
}

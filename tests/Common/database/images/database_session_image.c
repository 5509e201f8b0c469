/* An application that works on a database as a person at it would, one
 * command per line of its standard input, through one Database object of
 * the older built-in engine (a ZEFADatabaseOldFormat) or, when it carries
 * the database plug-in, of the plug-in's engine (a ZEFADatabase), answering
 * each command with one line:
 *   engine old|plugin  which of its two Database objects the commands
 *                 after it work with (old at first): "engine NAME"
 *   create PATH   CreateDatabaseFile on PATH: "create R -> CODE MESSAGE"
 *   connect PATH  Connect to PATH: "connect R -> CODE MESSAGE"; without
 *                 PATH ("connect" alone) the object is given no file
 *   exec SQL      SQLExecute: "exec -> CODE MESSAGE"
 *   select SQL    SQLSelect: "rows A|B; C|D -> CODE MESSAGE"
 *   tables        TableSchema, the tables listed as select lists its rows
 *   fields TABLE  FieldSchema of the table, listed the same way
 *   insert TABLE COLUMN TEXT  InsertRecord of a DatabaseRecord whose column
 *                 holds the text: "insert -> CODE MESSAGE"
 *   commit        Commit: "commit -> CODE MESSAGE"
 *   rollback      Rollback: "rollback -> CODE MESSAGE"
 *   open SQL      SQLSelect, keeping the RecordSet: "open ROW -> CODE MESSAGE"
 *   next          the RecordSet's MoveNext: "next ROW"
 *   update N TEXT the RecordSet's Edit, field N (from 1) given the text,
 *                 Update: "update ROW -> CODE MESSAGE"
 *   delete        the RecordSet's DeleteRecord: "delete ROW -> CODE MESSAGE"
 *   close         Close: "closed"
 * ROW is the RecordSet's current row as it reads it (A|B), or EOF.
 * CODE MESSAGE are the Database's ErrorCode and ErrorMessage. It prints
 * "ready" first and ends when its input ends. Two of them run side by side
 * are two applications on one database. */
#include "olddb_members.h"

int read(int, void*, unsigned);
int strcmp(const char*, const char*);

void** RuntimeAllocatePluginEntrypointsTable(int count);
void* RuntimeLookupPluginEntrypoint(void* name);
void objSetter(RuntimeObject*, int, RuntimeObject*);
RuntimeObject* cursorGetFieldByIndex(RuntimeObject*, int);
void cursorEdit(RuntimeObject*);
void cursorUpdate(RuntimeObject*);
void cursorDeleteRecord(RuntimeObject*);
void cursorFieldStringValueSetter(RuntimeObject*, int, void*);
RuntimeObject* databaseFieldSchema(RuntimeObject*, void*);
void databaseInsertRecord(RuntimeObject*, void*, RuntimeObject*);
void databaseCommit(RuntimeObject*);
void databaseRollback(RuntimeObject*);
void setDatabaseRecordColumn(RuntimeObject*, void*, void*);

QZ_STRING(kPluginClass, "ZEFADatabase");
QZ_STRING(kRecordClass, "DatabaseRecord");
QZ_STRING(kPluginConnect, "ZEFADatabase.Connect() As Boolean");
QZ_STRING(kPluginCreate, "ZEFADatabase.CreateDatabaseFile() As Boolean");

/* The plug-in's DatabaseFile property, as the compiler addresses it: the
 * Database's 72 bytes, then the handle's three words. */
enum { kDatabaseFileField = 72 + 12 };

static int (*sPluginConnect)(RuntimeObject*);
static int (*sPluginCreate)(RuntimeObject*);

/* The values of the RecordSet's current row joined by "|", or EOF. */
static void PrintRow(RuntimeObject* rows) {
  int i;
  if (!rows || cursorEOFGetter(rows, 0)) {
    printf("EOF");
    return;
  }
  for (i = 1; i <= cursorFieldCount(rows, 0); ++i) {
    RuntimeObject* field = cursorGetFieldByIndex(rows, i);
    printf("%s", i > 1 ? "|" : "");
    PrintText(cursorFieldStringValueGetter(field, 0));
    RuntimeUnlockObject(field);
  }
}

static void PrintRows(RuntimeObject* rows) {
  int first = 1;
  printf("rows");
  for (; rows && !cursorEOFGetter(rows, 0); cursorMoveNext(rows)) {
    printf(first ? " " : "; ");
    first = 0;
    PrintRow(rows);
  }
  if (rows) RuntimeUnlockObject(rows);
}

/* The next line of standard input without its line feed; 0 at its end. */
static int ReadLine(char* line, int size) {
  int n = 0, got = 0;
  char c;
  while (n < size - 1 && read(0, &c, 1) == 1) {
    got = 1;
    if (c == '\n') break;
    line[n++] = c;
  }
  line[n] = 0;
  return got;
}

/* The text after `command` and a blank (or the end of the line, which
 * gives ""), or 0 when the line is another. */
static const char* After(const char* line, const char* command) {
  while (*command)
    if (*line++ != *command++) return 0;
  return *line == ' ' ? line + 1 : *line == 0 ? line : 0;
}

/* The next word of the text, copied into `word` (at most size - 1 bytes);
 * the rest after its blank. */
static const char* Word(const char* text, char* word, int size) {
  int n = 0;
  while (*text && *text != ' ') {
    if (n < size - 1) word[n++] = *text;
    ++text;
  }
  word[n] = 0;
  return *text ? text + 1 : text;
}

/* InsertRecord into TABLE of a record whose COLUMN holds TEXT, as the
 * line "TABLE COLUMN TEXT" gives them. */
static void Insert(RuntimeObject* database, const char* line) {
  char table[256], column[256];
  void *tableText, *columnText, *value;
  RuntimeObject* record = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kRecordClass)));
  line = Word(Word(line, table, sizeof table), column, sizeof column);
  tableText = Text(table);
  columnText = Text(column);
  value = Text(line);
  setDatabaseRecordColumn(record, columnText, value);
  databaseInsertRecord(database, tableText, record);
  RuntimeUnlockString(tableText);
  RuntimeUnlockString(columnText);
  RuntimeUnlockString(value);
  RuntimeUnlockObject(record);
}

/* SQLSelect of the text: the RecordSet, or nil. */
static RuntimeObject* Select(RuntimeObject* database, const char* text) {
  void* sql = Text(text);
  RuntimeObject* rows = databaseSQLSelect(database, sql);
  RuntimeUnlockString(sql);
  return rows;
}

/* Connect (or CreateDatabaseFile) on the Database, its file given first
 * (none for ""): its answer. */
static int Open(RuntimeObject* database, int plugin, int create, const char* path) {
  RuntimeObject* file = *path ? FolderItemFromPath(path) : 0;
  if (!plugin) {
    ZEFADatabaseFolderItemSetter(database, 0, file);
    if (file) RuntimeUnlockObject(file);
    return create ? ZEFADatabaseCreateDatabaseFile(database) : ZEFADatabaseConnect(database);
  }
  objSetter(database, kDatabaseFileField, file);
  if (file) RuntimeUnlockObject(file);
  return create ? sPluginCreate(database) : sPluginConnect(database);
}

/* The plug-in's Database, made (and its methods found) on first use. */
static RuntimeObject* PluginDatabase(void) {
  static RuntimeObject* database;
  if (!database) {
    void** slots = RuntimeAllocatePluginEntrypointsTable(2);
    slots[0] = RuntimeLookupPluginEntrypoint(QZ_STR(kPluginConnect));
    slots[1] = RuntimeLookupPluginEntrypoint(QZ_STR(kPluginCreate));
    sPluginConnect = (int (*)(RuntimeObject*))slots[0];
    sPluginCreate = (int (*)(RuntimeObject*))slots[1];
    database = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kPluginClass)));
  }
  return database;
}

void ImageMain(void) {
  static char line[4096];
  RuntimeObject* old;
  RuntimeObject* database;
  RuntimeObject* rows = 0;
  int plugin = 0;
  const char* rest;

  RuntimeInit();
  old = database = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kClass)));
  printf("ready\n");
  while (ReadLine(line, sizeof line)) {
    if ((rest = After(line, "engine"))) {
      plugin = strcmp(rest, "plugin") == 0;
      database = plugin ? PluginDatabase() : old;
      printf("engine %s\n", plugin ? "plugin" : "old");
    } else if ((rest = After(line, "create")) || (rest = After(line, "connect"))) {
      const int create = line[1] == 'r';
      printf("%s %d", create ? "create" : "connect", Open(database, plugin, create, rest));
      PrintError(database);
    } else if ((rest = After(line, "exec"))) {
      void* sql = Text(rest);
      databaseSQLExecute(database, sql);
      RuntimeUnlockString(sql);
      printf("exec");
      PrintError(database);
    } else if ((rest = After(line, "select"))) {
      PrintRows(Select(database, rest));
      PrintError(database);
    } else if (After(line, "tables")) {
      PrintRows(databaseTableSchema(database));
      PrintError(database);
    } else if ((rest = After(line, "fields"))) {
      void* table = Text(rest);
      PrintRows(databaseFieldSchema(database, table));
      RuntimeUnlockString(table);
      PrintError(database);
    } else if ((rest = After(line, "insert"))) {
      Insert(database, rest);
      printf("insert");
      PrintError(database);
    } else if (After(line, "commit")) {
      databaseCommit(database);
      printf("commit");
      PrintError(database);
    } else if (After(line, "rollback")) {
      databaseRollback(database);
      printf("rollback");
      PrintError(database);
    } else if ((rest = After(line, "open"))) {
      if (rows) RuntimeUnlockObject(rows);
      rows = Select(database, rest);
      printf("open ");
      PrintRow(rows);
      PrintError(database);
    } else if (After(line, "next")) {
      if (rows) cursorMoveNext(rows);
      printf("next ");
      PrintRow(rows);
      printf("\n");
    } else if ((rest = After(line, "update"))) {
      int column = 0;
      for (; *rest >= '0' && *rest <= '9'; ++rest) column = column * 10 + (*rest - '0');
      if (rows) {
        RuntimeObject* field = cursorGetFieldByIndex(rows, column);
        void* text = Text(*rest ? rest + 1 : rest);
        cursorEdit(rows);
        cursorFieldStringValueSetter(field, 0, text);
        RuntimeUnlockString(text);
        if (field) RuntimeUnlockObject(field);
        cursorUpdate(rows);
      }
      printf("update ");
      PrintRow(rows);
      PrintError(database);
    } else if (After(line, "delete")) {
      if (rows) cursorDeleteRecord(rows);
      printf("delete ");
      PrintRow(rows);
      PrintError(database);
    } else {
      databaseClose(database);
      printf("closed\n");
    }
  }
  RuntimeExit();
}

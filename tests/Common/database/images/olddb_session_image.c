/* An application that works on a file of the older built-in database as a
 * person at it would, one command per line of its standard input, through
 * one ZEFADatabaseOldFormat object, answering each command with one line:
 *   create PATH   CreateDatabaseFile on the file: "create R -> CODE MESSAGE"
 *   connect PATH  Connect to the file: "connect R -> CODE MESSAGE"
 *   exec SQL      SQLExecute: "exec -> CODE MESSAGE"
 *   select SQL    SQLSelect: "rows A|B; C|D -> CODE MESSAGE"
 *   close         Close: "closed"
 * It prints "ready" first and ends when its input ends. Two of them run
 * side by side are two applications on one file. */
#include "olddb_members.h"

int read(int, void*, unsigned);

static void PrintRows(RuntimeObject* rows) {
  int i, first = 1;
  printf("rows");
  for (; rows && !cursorEOFGetter(rows, 0); cursorMoveNext(rows)) {
    printf(first ? " " : "; ");
    first = 0;
    for (i = 1; i <= cursorFieldCount(rows, 0); ++i) {
      RuntimeObject* field = cursorGetFieldByIndex(rows, i);
      printf("%s", i > 1 ? "|" : "");
      PrintText(cursorFieldStringValueGetter(field, 0));
      RuntimeUnlockObject(field);
    }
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

/* The text after `command` and a blank, or 0 when the line is another. */
static const char* After(const char* line, const char* command) {
  while (*command)
    if (*line++ != *command++) return 0;
  return *line == ' ' ? line + 1 : 0;
}

void ImageMain(void) {
  static char line[4096];
  RuntimeObject* database;
  const char* rest;

  RuntimeInit();
  database = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kClass)));
  printf("ready\n");
  while (ReadLine(line, sizeof line)) {
    if ((rest = After(line, "create")) || (rest = After(line, "connect"))) {
      const int create = line[1] == 'r';
      ZEFADatabaseFolderItemSetter(database, 0, FolderItemFromPath(rest));
      printf("%s %d", create ? "create" : "connect",
             create ? ZEFADatabaseCreateDatabaseFile(database) : ZEFADatabaseConnect(database));
      PrintError(database);
    } else if ((rest = After(line, "exec"))) {
      void* sql = Text(rest);
      databaseSQLExecute(database, sql);
      RuntimeUnlockString(sql);
      printf("exec");
      PrintError(database);
    } else if ((rest = After(line, "select"))) {
      void* sql = Text(rest);
      PrintRows(databaseSQLSelect(database, sql));
      RuntimeUnlockString(sql);
      PrintError(database);
    } else {
      databaseClose(database);
      printf("closed\n");
    }
  }
  RuntimeExit();
}

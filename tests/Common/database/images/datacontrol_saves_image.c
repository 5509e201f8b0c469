/* An application whose window holds a DataControl and two edit fields bound
 * to it, name and city (datacontrol_window.h), over a new database of the
 * older built-in engine or, when QZ_DATACONTROL_ENGINE is "plugin", of the
 * plug-in it carries. It makes the tables people (name, city, id) and ranks
 * (pid, rank), and then does what the lines of its standard input say,
 * logging each line done ("did: ..."); the end of its input ends it:
 *   query SQL      the tables filled afresh (Ann/Oslo/1, Bob without a
 *                  city/2, Cy/Cork/3; ranks 1/10, 2/20, 3/30) and
 *                  committed, the DataControl given SQL and RunQuery
 *   set FIELD TEXT the bound field's text, as a program sets it
 *   first, previous, next, last, update, delete   the DataControl's
 *                  methods (delete: Delete)
 *   show           what it shows, the Database's error and the table
 * Any other line does nothing: a test that sees it done knows that what
 * the application was doing before it (a click's handlers) is over.
 * A person drives the same window from outside: the navigator's buttons
 * fire the Move events, which it logs with Reposition, Update, Delete and
 * each change of the city field's text. Everything goes to standard
 * output. */
#include "events_log.h"
#define DC_PRINT LOG
#include "datacontrol_window.h"

int strncmp(const char*, const char*, unsigned long);
char* strchr(const char*, int);
long read(int, void*, unsigned long);
int poll(void*, unsigned long, int);
void* memmove(void*, const void*, unsigned long);
void* databaseErrorStringGetter(RuntimeObject*, int);

enum { kWOpen = 3 };

/* Runs the statement; only a refusal is logged. */
static void Run(const char* sql) {
  const int code = Exec(sql);
  if (code != 0) LOG("%s -> %d\n", sql, code);
}

/* The row shown, the fields' texts and the Database's error, before the
 * table is read (which sets the error anew). */
static void LogShown(void) {
  LOG("shown: row %d of %d: ", DataControlRow(sDc), DataControlRowCount(sDc));
  LogText("", editTextGetter(sNameField, 0), ", ");
  LogText("", editTextGetter(sCityField, 0), "; ");
  LOG("error %d", databaseErrorCodeGetter(sDatabase, 0));
  if (databaseErrorCodeGetter(sDatabase, 0) != 0) LogText(" ", databaseErrorStringGetter(sDatabase, 0), "");
  LOG("\n");
  PrintTable();
}

static void Fill(void) {
  Run("DELETE FROM people");
  Run("DELETE FROM ranks");
  Run("INSERT INTO people (name, city, id) VALUES ('Ann', 'Oslo', 1)");
  Run("INSERT INTO people (name, id) VALUES ('Bob', 2)");
  Run("INSERT INTO people (name, city, id) VALUES ('Cy', 'Cork', 3)");
  Run("INSERT INTO ranks (pid, rank) VALUES (1, 10)");
  Run("INSERT INTO ranks (pid, rank) VALUES (2, 20)");
  Run("INSERT INTO ranks (pid, rank) VALUES (3, 30)");
  Run("COMMIT");
}

static void Obey(char* line) {
  if (strncmp(line, "query ", 6) == 0) {
    void* query = Text(line + 6);
    Fill();
    DataControlQuerySetter(sDc, 0, query);
    RuntimeUnlockString(query);
    DataControlRunQuery(sDc);
  } else if (strncmp(line, "set ", 4) == 0) {
    char* text = strchr(line + 4, ' ');
    void* value;
    if (!text) return;
    *text = 0;
    value = Text(text + 1);
    editTextSetter(strcmp(line + 4, "name") == 0 ? sNameField : sCityField, 0, value);
    RuntimeUnlockString(value);
    *text = ' ';
  } else if (strcmp(line, "first") == 0) {
    DataControlMoveFirst(sDc);
  } else if (strcmp(line, "previous") == 0) {
    DataControlMovePrev(sDc);
  } else if (strcmp(line, "next") == 0) {
    DataControlMoveNext(sDc);
  } else if (strcmp(line, "last") == 0) {
    DataControlMoveLast(sDc);
  } else if (strcmp(line, "update") == 0) {
    DataControlUpdateRecord(sDc);
  } else if (strcmp(line, "delete") == 0) {
    DataControlDeleteRecord(sDc);
  } else if (strcmp(line, "show") == 0) {
    LogShown();
  }
}

/* Does the lines that have come on standard input; its end (the test is
 * done with it, or gone) ends the application. */
static char sInput[2048];
static long sInputLength;
static void ObeyInput(RuntimeObject* timer) {
  struct {
    int fd;
    short events, revents;
  } ready = {0, 1 /* POLLIN */, 0};
  long count;
  char* line;
  char* end;
  (void)timer;
  if (poll(&ready, 1, 0) <= 0) return;
  count = read(0, sInput + sInputLength, sizeof sInput - 1 - sInputLength);
  if (count <= 0) {
    ApplicationQuit(0, 0);
    return;
  }
  sInputLength += count;
  sInput[sInputLength] = 0;
  for (line = sInput; (end = strchr(line, '\n')) != 0; line = end + 1) {
    *end = 0;
    Obey(line);
    LOG("did: %s\n", line);
  }
  sInputLength -= line - sInput;
  memmove(sInput, line, sInputLength);
}

static void Reposition(RuntimeObject* dc, int row) {
  (void)dc;
  LOG("Reposition %d\n", row);
}
static void Updated(RuntimeObject* dc) {
  (void)dc;
  LOG("Update\n");
}
static void Deleted(RuntimeObject* dc) {
  (void)dc;
  LOG("Delete\n");
}
/* The buttons' events, before their moves: each logs its name and cancels
 * nothing. */
#define MOVE_EVENT(event)                  \
  static int event(RuntimeObject* dc) {   \
    (void)dc;                              \
    LOG(#event "\n");                      \
    return 0;                              \
  }
MOVE_EVENT(MoveFirst)
MOVE_EVENT(MovePrevious)
MOVE_EVENT(MoveNext)
MOVE_EVENT(MoveLast)
static void CityChanged(RuntimeObject* field) {
  LogText("city text ", editTextGetter(field, 0), "\n");
}

static void CreateControls(RuntimeObject* window) {
  static const char* const kEvents[] = {"Reposition",   "Update",   "MoveFirst", "MovePrevious",
                                        "MoveNext", "MoveLast", "Delete"};
  void* const handlers[] = {(void*)Reposition, (void*)Updated,  (void*)MoveFirst, (void*)MovePrevious,
                            (void*)MoveNext,   (void*)MoveLast, (void*)Deleted};
  static const char* const kFieldEvents[] = {"TextChange"};
  void* const fieldHandlers[] = {(void*)CityChanged};
  AddDataControl(window, WithHandlers(QZ_STR(kDataControlName), kEvents, handlers, 7), 0,
                 WithHandlers(QZ_STR(kEditFieldName), kEvents, handlers, 0),
                 WithHandlers(QZ_STR(kEditFieldName), kFieldEvents, fieldHandlers, 1));
}

static void Open(RuntimeObject* window) {
  (void)window;
  LOG("ready\n");
}

void ImageMain(void) {
  StartApplication();
  if (!OpenDatabase()) LOG("the database was there already\n");
  Run(sPlugin ? "CREATE TABLE people (name varchar, city varchar, id integer)"
              : "CREATE TABLE people (name varchar(40), city varchar(40), id integer)");
  Run("CREATE TABLE ranks (pid integer, rank integer)");
  Run("COMMIT");
  RunDataControlWindow((void*)CreateControls, kWOpen, (void*)Open, ObeyInput);
}

/* A database engine plug-in for the tests, compiled on its own in C as
 * engine plug-ins are: it registers an engine and a cursor operation table,
 * the class FakeDatabase (a Database whose Connect binds it to the engine)
 * and the data source "fakedb", and prints every operation the runtime
 * calls. Its one table, people, holds a value of every column type. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin_api.h"

/* The engine interface's records, as a plug-in declares them. */
typedef struct {
  /* ZEFAPluginMain sets this to 6 in both tables before it registers them. */
  int32_t tableVersion;
  int32_t hostMark;
  void (*closeOp)(void*);
  void* (*tableListOp)(void*);
  void* (*columnListOp)(void*, void*);
  void* (*sqlSelectOp)(void*, void*);
  void (*sqlExecuteOp)(void*, void*);
  /* The slots declared as plain void* are ones this engine never fills. They still have to stand
     here, because the runtime finds an operation by its position in the record. */
  void* createTableOp;
  void* insertRowOp;
  void* tableCursorOp;
  void* updateRowsOp;
  void* addColumnOp;
  void* indexListOp;
  int32_t (*errorCodeOp)(void*);
  void* (*errorTextOp)(void*);
  void* commitOp;
  void* rollbackOp;
  void* propertyOp;
  void* typeListOp;
} EngineTable;

typedef struct {
  int32_t tableVersion;
  int32_t hostMark;
  void (*closeOp)(void*);
  int32_t (*columnCountOp)(void*);
  void* (*columnNameOp)(void*, int32_t);
  int32_t (*rowCountOp)(void*);
  /* Hands out a pointer, a type code and a byte length through the last three parameters;
     releaseValueOp is the matching call for giving the value back. */
  void (*valueOp)(void*, int32_t, const void**, uint8_t*, int32_t*);
  void (*releaseValueOp)(void*);
  uint8_t (*nextOp)(void*);
  void (*deleteOp)(void*);
  void* reservedOp;
  uint8_t (*rowKeyOp)(void*, int32_t, const char**, int32_t*, const char**, int32_t*);
  void* updateOp;
  void (*editOp)(void*);
  void* previousOp;
  void* firstOp;
  void* lastOp;
  int32_t (*columnTypeOp)(void*, int32_t);
} CursorTable;

/* Lives in one of two places: inside a FakeDatabase object as its plug-in data, or in a block
   ConnectSource allocates. The engine operations get a pointer to it either way and cannot tell
   which. */
typedef struct {
  int32_t errorCode;
  char errorText[64];
  char name[32];
} Handle;

/* One per Select, freed by CursorClose. The row runs from -1 to kRows, where kRows means past the
   end, and key holds the condition RowKey last built for this cursor. */
typedef struct {
  int row; /* -1 before the first */
  char key[64];
} Cursor;

/* These five entry points are null until ZEFAPluginMain resolves them, so no operation may run
   before that. */
static void* (*sBuildString)(const char*, int32_t);
static void* (*sDatabaseFromHandle)(void*, EngineTable*);
static void* (*sCursorFromHandle)(void*, CursorTable*);
static void (*sConstructDatabase)(void*, void*, EngineTable*);
static void* (*sHandleOf)(void*);
static EngineTable sEngine;
static CursorTable sCursor;
/* Declared ahead of its initializer because Connect needs it for PLUGIN_DATA, while the
   initializer needs sMethods, which in turn names Connect. */
static ZEFAclassDefinition sClass;

/* The table: each value in the form valueOp hands it out. */
enum { kColumns = 10, kRows = 2 };
static const char* const kNames[kColumns] = {"id",   "name",  "score", "born",  "at",
                                             "stamp", "ok",   "small", "ratio", "blob"};
/* Runs parallel to kNames and to the two arrays in Value: a column added or moved in one has to
   change in all of them. */
static const uint8_t kTypes[kColumns] = {3, 5, 7, 8, 9, 10, 12, 2, 6, 14};

typedef struct {
  int32_t id;
  const char* name;
  double score;
  /* Dates and times are 16-bit numbers, high byte first, whatever the machine's own order: the
     year 1850 is 0x073A and is stored as 0x07, 0x3A. */
  uint8_t born[6], at[6], stamp[12];
  uint8_t ok;
  int16_t small;
  float ratio;
  const char* blob;
} Row;

/* Expands to two initializers with a comma between them, so it fits only inside a brace list. */
#define BE(v) (uint8_t)((v) >> 8), (uint8_t)((v)&0xFF)
static const Row kRows_[kRows] = {
    {1, "Ann", 2.5, {BE(1850), BE(6), BE(1)}, {BE(9), BE(5), BE(0)},
     {BE(2040), BE(2), BE(29), BE(13), BE(14), BE(15)}, 1, -3, 0.5f, "t1"},
    {2, "Bob O'Neil", 3.0, {BE(2004), BE(3), BE(7)}, {BE(23), BE(59), BE(59)},
     {BE(1999), BE(12), BE(31), BE(0), BE(0), BE(1)}, 0, 7, 1.25f, "x"},
};

static void* Text(const char* text) {
  return sBuildString(text, (int32_t)strlen(text));
}

/* The result points into the record itself, so it must not be used after the record is released. */
static const char* TextOf(void* storage) {
  /* A string record: count, buffer (a length byte, then the text), ... */
  return storage ? *(const char**)((char*)storage + 4) + 1 : "";
}

/* Engine operations. */
static void DatabaseClose(void* db) {
  printf("engine: close %s\n", ((Handle*)db)->name);
}

/* The SQL is printed but not interpreted: whatever the statement, the cursor runs over both rows
   of people. */
static void* Select(void* db, void* sql) {
  Cursor* cursor = calloc(1, sizeof(Cursor));
  printf("engine: select [%s] on %s\n", TextOf(sql), ((Handle*)db)->name);
  /* The first Next then lands on row 0. */
  cursor->row = -1;
  return sCursorFromHandle(cursor, &sCursor);
}

static void Execute(void* db, void* sql) {
  Handle* handle = db;
  const char* text = TextOf(sql);
  printf("engine: execute [%s]\n", text);
  /* Only the first three characters count, and case matters: "bad table" gives 1234, "BAD" gives
     0. A statement that succeeds also clears the error of the one before. */
  handle->errorCode = strncmp(text, "bad", 3) == 0 ? 1234 : 0;
  strcpy(handle->errorText, handle->errorCode ? "syntax error near bad" : "");
}

static int32_t ErrorCode(void* db) {
  return ((Handle*)db)->errorCode;
}

static void* ErrorText(void* db) {
  Handle* handle = db;
  return handle->errorText[0] ? Text(handle->errorText) : 0;
}

/* Cursor operations. */
static void CursorClose(void* c) {
  printf("engine: cursor closed\n");
  free(c);
}

static int32_t ColumnCount(void* c) {
  (void)c;
  return kColumns;
}

static void* ColumnName(void* c, int32_t column) {
  (void)c;
  return Text(kNames[column]);
}

static int32_t RowCount(void* c) {
  (void)c;
  return kRows;
}

static void Value(void* c, int32_t column, const void** data, uint8_t* type, int32_t* length) {
  const Row* row = &kRows_[((Cursor*)c)->row];
  /* A size of 0 marks the text columns, name and blob, whose length is measured instead: "Ann"
     gives 3. The pointers handed out lead straight into the constant table, which is why
     ReleaseValue has nothing to free. */
  static const int32_t kSizes[kColumns] = {4, 0, 8, 6, 6, 12, 1, 2, 4, 0};
  const void* places[kColumns] = {&row->id,    row->name,  &row->score, row->born,   row->at,
                                  row->stamp,  &row->ok,   &row->small, &row->ratio, row->blob};
  *data = places[column];
  *type = kTypes[column];
  *length = kSizes[column] ? kSizes[column] : (int32_t)strlen(places[column]);
}

static void ReleaseValue(void* c) {
  (void)c;
}

static uint8_t Next(void* c) {
  Cursor* cursor = c;
  /* Stops counting at kRows, so calls past the end keep returning 0: from -1 the row goes to 0, 1,
     2 with results 1, 1, 0. */
  if (cursor->row < kRows) ++cursor->row;
  return cursor->row < kRows;
}

/* The runtime asks past the last row too: there is no row to delete. */
static void Delete(void* c) {
  const Cursor* cursor = c;
  if (cursor->row < 0 || cursor->row >= kRows) {
    printf("engine: delete, no row\n");
    return;
  }
  /* Only reports the row; the table is constant, so a later Select still finds it. */
  printf("engine: delete row %d\n", kRows_[cursor->row].id);
}

static void Edit(void* c) {
  printf("engine: edit row %d\n", kRows_[((Cursor*)c)->row].id);
}

/* Every column but id is stored in people and found by id. */
static uint8_t RowKey(void* c, int32_t column, const char** name, int32_t* nameLength, const char** condition,
                      int32_t* conditionLength) {
  Cursor* cursor = c;
  /* Shared by all cursors and overwritten by the next call, whereas the condition lives in the
     cursor and lasts until its next RowKey call or its close. */
  static char place[32];
  /* The four outputs stay untouched here, so the caller may read them only after a result of 1. */
  if (column == 0) return 0;
  /* For column 1 on the first row the results are "people!name", length 11, and "id = 1", length
     6. */
  snprintf(place, sizeof place, "people!%s", kNames[column]);
  snprintf(cursor->key, sizeof cursor->key, "id = %d", kRows_[cursor->row].id);
  *name = place;
  *nameLength = (int32_t)strlen(place);
  *condition = cursor->key;
  *conditionLength = (int32_t)strlen(cursor->key);
  return 1;
}

static int32_t ColumnType(void* c, int32_t column) {
  (void)c;
  return kTypes[column];
}

/* FakeDatabase.Connect() As Boolean: binds the object to the engine. */
static int32_t Connect(ZEFAobject* object) {
  /* The handle is the object's own data, which sClass sizes as sizeof(Handle), so nothing is
     allocated here. */
  Handle* handle = PLUGIN_DATA(object, sClass);
  strcpy(handle->name, "subclass");
  sConstructDatabase(object, handle, &sEngine);
  /* Asks the runtime for the handle back, to show that the object kept the very pointer it was
     given. */
  printf("engine: connected %s, handle is %s\n", handle->name, sHandleOf(object) == handle ? "stored" : "lost");
  return 1;
}

/* The data source "fakedb": a Database for the connection data. */
static void* ConnectSource(const void* data, int32_t length) {
  /* Zeroed memory means the new handle starts with no error code and an empty error text. */
  Handle* handle = calloc(1, sizeof(Handle));
  /* The precision keeps the read within length bytes, so the data needs no terminating zero; a
     name over 31 characters is cut. */
  snprintf(handle->name, sizeof handle->name, "%.*s", (int)length, (const char*)data);
  printf("engine: data source opens %s\n", handle->name);
  return sDatabaseFromHandle(handle, &sEngine);
}

static ZEFAmethodDefinition sMethods[] = {{(void*)Connect, 0, "Connect() As Boolean"}};
static ZEFAclassDefinition sClass = {6, "FakeDatabase", "Database", sizeof(Handle), 0, 0, 0, 0, 0, sMethods, 1,
                                     0, 0, 0, 0, 0, {0, 0, 0, 0}};

void ZEFAPluginMain(Resolver resolve) {
  void (*version)(int32_t) = resolve("RegisterPluginVersion");
  EngineTable* (*registerEngine)(EngineTable*) = resolve("PluginRegisterDBEngine");
  CursorTable* (*registerCursor)(CursorTable*) = resolve("PluginRegisterDBCursor");
  void (*registerClass)(ZEFAclassDefinition*) = resolve("PluginRegisterClass");
  void (*registerSource)(const char*, void* (*)(const void*, int32_t)) = resolve("RegisterDataSource");
  sBuildString = resolve("ZEFABuildString");
  sDatabaseFromHandle = resolve("ZIRUzaDatabaseFromDBDatabase");
  sCursorFromHandle = resolve("ZIRUzaCursorFromDBCursor");
  sConstructDatabase = resolve("ZEFAConstructDBDatabase");
  sHandleOf = resolve("ZEFAGetDBFromZIRUzaDatabase");

  /* Both tables are filled before they are registered. Being static they start zeroed, so each
     slot not set here stays null. */
  sEngine.tableVersion = 6;
  sEngine.hostMark = 0x1C00;
  sEngine.closeOp = DatabaseClose;
  sEngine.sqlSelectOp = Select;
  sEngine.sqlExecuteOp = Execute;
  sEngine.errorCodeOp = ErrorCode;
  sEngine.errorTextOp = ErrorText;
  sCursor.tableVersion = 6;
  sCursor.closeOp = CursorClose;
  sCursor.columnCountOp = ColumnCount;
  sCursor.columnNameOp = ColumnName;
  sCursor.rowCountOp = RowCount;
  sCursor.valueOp = Value;
  sCursor.releaseValueOp = ReleaseValue;
  sCursor.nextOp = Next;
  sCursor.deleteOp = Delete;
  sCursor.rowKeyOp = RowKey;
  sCursor.editOp = Edit;
  sCursor.columnTypeOp = ColumnType;

  version(6);
  /* Both registrations happen inside the argument list, and C does not fix which runs first, so
     neither may depend on the other. */
  printf("engine: registered, host marks %#x and %#x\n", registerEngine(&sEngine)->hostMark,
         registerCursor(&sCursor)->hostMark);
  /* The class and the data source come last because Connect and ConnectSource use the resolved
     entry points and the engine table. */
  registerClass(&sClass);
  registerSource("fakedb", ConnectSource);
}

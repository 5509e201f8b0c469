/* What test images that work with databases share: the Database, RecordSet
 * and DatabaseField members by their entry names, as compiled code binds
 * them, and the printing of a field in every form. */
#ifndef DATABASE_MEMBERS_H
#define DATABASE_MEMBERS_H

#include "runtime_image.h"

int printf(const char*, ...);

void** RuntimeAllocatePluginEntrypointsTable(int count);
void* RuntimeLookupPluginEntrypoint(void* name);
void RuntimeUnlockString(void*);
RuntimeObject* RuntimeGetDatabaseFromResource(int id);

RuntimeObject* databaseSQLSelect(RuntimeObject*, void*);
void databaseSQLExecute(RuntimeObject*, void*);
int databaseErrorGetter(RuntimeObject*, int);
int databaseErrorCodeGetter(RuntimeObject*, int);
void* databaseErrorStringGetter(RuntimeObject*, int);
int cursorEOFGetter(RuntimeObject*, int);
int cursorBOFGetter(RuntimeObject*, int);
int cursorFieldCount(RuntimeObject*, int);
void cursorMoveNext(RuntimeObject*);
RuntimeObject* cursorGetFieldByIndex(RuntimeObject*, int);
RuntimeObject* cursorGetFieldByName(RuntimeObject*, void*);
void cursorEdit(RuntimeObject*);
void cursorUpdate(RuntimeObject*);
void cursorDeleteRecord(RuntimeObject*);
int RecordSetRecordCount(RuntimeObject*);
int RecordSetColumnType(RuntimeObject*, int);
void* cursorFieldNameGetter(RuntimeObject*, int);
void* cursorFieldStringValueGetter(RuntimeObject*, int);
void cursorFieldStringValueSetter(RuntimeObject*, int, void*);
int cursorFieldIntegerValueGetter(RuntimeObject*, int);
double cursorFieldDoubleValueGetter(RuntimeObject*, int);
int CursorFieldBooleanValueGetter(RuntimeObject*, int);
RuntimeObject* cursorFieldDateValueGetter(RuntimeObject*, int);
RuntimeObject* CursorFieldValueGetter(RuntimeObject*, int);
void* dateSQLDateTimeGetter(RuntimeObject*, int);
int VarType(RuntimeObject*);

/* Prints a string record the runtime handed over and releases it. */
static void PrintText(const char* label, void* text) {
  printf("%s%s", label, QZ_TEXT(text));
  RuntimeUnlockString(text);
}

/* A field's name and its value in every form: text, Integer, Double,
 * Boolean, the Variant's type, and a Date when it gives one. */
static void PrintField(RuntimeObject* field) {
  RuntimeObject* date = cursorFieldDateValueGetter(field, 0);
  RuntimeObject* value = CursorFieldValueGetter(field, 0);
  PrintText("  ", cursorFieldNameGetter(field, 0));
  PrintText(": text '", cursorFieldStringValueGetter(field, 0));
  printf("' integer %d double %g boolean %d vartype %d", cursorFieldIntegerValueGetter(field, 0),
         cursorFieldDoubleValueGetter(field, 0), CursorFieldBooleanValueGetter(field, 0), VarType(value));
  if (date) PrintText(" date ", dateSQLDateTimeGetter(date, 0));
  printf("\n");
  RuntimeUnlockObject(date);
  RuntimeUnlockObject(value);
}

/* Every field of the RecordSet's current row, as PrintField prints it. */
static void PrintRowFields(RuntimeObject* rows) {
  int i;
  for (i = 1; i <= cursorFieldCount(rows, 0); ++i) {
    RuntimeObject* field = cursorGetFieldByIndex(rows, i);
    PrintField(field);
    RuntimeUnlockObject(field);
  }
}

#endif

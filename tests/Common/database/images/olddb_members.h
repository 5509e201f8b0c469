/* What test images that keep their data in a file of the older built-in
 * database share: the members of ZEFADatabaseOldFormat, Database and
 * RecordSet they call, by their entry names as compiled code binds them,
 * the text of a statement, and the printing of a statement's error. */
#ifndef OLDDB_MEMBERS_H
#define OLDDB_MEMBERS_H

#include "runtime_image.h"

int printf(const char*, ...);

void RuntimeUnlockString(void*);
RuntimeObject* FolderItemFromPath(const char* path);

RuntimeObject* newZEFADatabase(RuntimeObject* file);
RuntimeObject* openZEFADatabase(RuntimeObject* file);
void ZEFADatabaseFolderItemSetter(RuntimeObject*, int, RuntimeObject*);
int ZEFADatabaseConnect(RuntimeObject*);
int ZEFADatabaseCreateDatabaseFile(RuntimeObject*);

RuntimeObject* databaseSQLSelect(RuntimeObject*, void*);
void databaseSQLExecute(RuntimeObject*, void*);
RuntimeObject* databaseTableSchema(RuntimeObject*);
void databaseClose(RuntimeObject*);
int databaseErrorCodeGetter(RuntimeObject*, int);
void* databaseErrorStringGetter(RuntimeObject*, int);
int cursorEOFGetter(RuntimeObject*, int);
int cursorFieldCount(RuntimeObject*, int);
void cursorMoveNext(RuntimeObject*);
RuntimeObject* cursorGetFieldByIndex(RuntimeObject*, int);
void* cursorFieldStringValueGetter(RuntimeObject*, int);
void* ZEFABuildString(const char*, int);

QZ_STRING(kClass, "ZEFADatabaseOldFormat");

/* Prints a string record the runtime handed over (or nothing for none) and
 * releases it. */
static void PrintText(void* text) {
  printf("%s", text ? QZ_TEXT(text) : "");
  if (text) RuntimeUnlockString(text);
}

/* " -> code message" and the end of the line. */
static void PrintError(RuntimeObject* database) {
  printf(" -> %d ", databaseErrorCodeGetter(database, 0));
  PrintText(databaseErrorStringGetter(database, 0));
  printf("\n");
}

/* A text for SQLExecute and SQLSelect: a string record the runtime can take. */
static void* Text(const char* bytes) {
  int n = 0;
  while (bytes[n]) ++n;
  return ZEFABuildString(bytes, n);
}

#endif

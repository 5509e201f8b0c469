// The plug-in's boundary with the runtime: the entry ZEFAPluginMain, which
// the runtime calls once with its resolver, and what it registers: the
// engine table TovikEngine, the cursor table TovikCursor, the class
// ZEFADatabase (a Database whose DatabaseFile names its folder or volume
// file) and the data source "tovikdb". The records stay the plug-in's
// static data for the life of the process.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/database/EngineDefinitions.h"
#include "Common/plugins/PluginRecords.h"
#include "dbengine/storage/TovikEngineOperations.h"
#include "dbengine/storage/TovikServices.h"

// The instance data of a ZEFADatabase object: its engine handle, then the
// DatabaseFile property.
struct TovikDatabaseData {
    dbDatabase handle;
    RuntimeObject* databaseFile;  // a FolderItem, counted; nil at first
};
static_assert(offsetof(TovikDatabaseData, databaseFile) == 12 && sizeof(TovikDatabaseData) == 16,
              "ZEFADatabase data: the handle's three words, then DatabaseFile");

extern ZIRUzaEngineDefinition TovikEngine;
extern ZIRUzaCursorDefinition TovikCursor;
extern ZEFAclassDefinition TovikDatabaseClass;

// Opens the object's DatabaseFile: an existing database (Connect), or, with
// `create`, a new one where there is none (CreateDatabaseFile). A folder or
// volume without a schema is never opened as a database by Connect. An
// object that holds a database keeps it when the DatabaseFile names its
// place; another place, once opened, takes its place: the first is closed
// (committed) as Close closes it. A failure says why in the object's
// status and leaves the database it held open.
bool TovikDatabaseCreateOrConnect(RuntimeObject* database, bool create);

// The connect callback of the data source "tovikdb": the data is a 32-bit
// big-endian byte count and that many bytes of a FolderItem SaveInfo text
// naming the database relative to the application's folder. Data that is
// short or garbled gives nil.
RuntimeObject* GetTovikDatabase(const void* data, int32_t length);

// The design-time data-source callbacks: choose a database file and
// describe it to the design environment (which this runtime does not
// have, so nothing calls them).
void NewTovikDatabase();
void SelectTovikDatabase();

extern "C" {
// Exported under exactly these names.
__attribute__((visibility("default"))) void ZEFAPluginMain(TovikResolverProc resolver);
__attribute__((visibility("default"))) void PluginEntry();
}

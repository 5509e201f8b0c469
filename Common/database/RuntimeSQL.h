// What the Database class hands to the runtime's own SQL layer (for engines
// that take no SQL text) and to the older built-in engine.
#pragma once

#include <stdint.h>

#include "Common/database/DatabaseObject.h"

extern "C" {
// The runtime's own SELECT over the engine's table cursors: a RecordSet
// (one reference) or null, with the Database's own error set on failure.
RuntimeObject* runtimeSQLSelect(DatabaseObject* database, stringStorage* text);
// The runtime's own statements; results only through the Database's error.
void runtimeSQLExecute(DatabaseObject* database, stringStorage* text);
// The older built-in engine's connection by data source ("ziruza").
RuntimeObject* connectZEFADatabase(const void* data, int32_t length);
}

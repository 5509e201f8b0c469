// How the plug-in reaches the runtime: through the resolver the runtime
// hands to ZEFAPluginMain, which maps an entry-point name to the address of
// a runtime function. Each runtime service has a wrapper here that takes the
// service's arguments and returns its result, so the rest of the plug-in
// calls the runtime like ordinary functions. A wrapper asks the resolver
// once and keeps the address; a service the runtime does not offer is asked
// for again on the next call, and its wrapper answers 0 meanwhile.
//
// The wrappers have C++ linkage: their names are the runtime's own entry
// names, which the plug-in must not define as C symbols of its own.
#pragma once

#include <stdint.h>

#include "Common/database/EngineDefinitions.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/PluginRecords.h"
#include "Universal/StringStorage.h"

class FolderItemImp;

// The resolver: an entry-point name in, a function address (or null) out.
typedef void* (*TovikResolverProc)(const char* name);
// A data source's connect callback: connection data in, a Database with
// one reference for the caller (or null) out.
typedef RuntimeObject* (*TovikConnectProc)(const void* data, int32_t length);
// A class reference as the runtime hands it out (its class description).
typedef struct ZEFAclassRefRecord* ZEFAclassRef;
// The plug-in's name for a runtime text record.
typedef stringStorage ZEFAstringStruct;

// Stores the resolver every wrapper asks from now on; the addresses found
// through an earlier one are forgotten.
void SetTovikResolver(TovikResolverProc resolver);
// The resolver's answer for the name; null without a resolver.
void* HCallResolver(const char* name);

#define TOVIK_SERVICE(result, key, wrapper, entry, parameters, arguments) result wrapper parameters;
#include "dbengine/storage/TovikServiceList.inc"
#undef TOVIK_SERVICE

// Services the runtime does not offer: always 0.
int32_t ZEFALockSoundDescription(RuntimeObject* sound, void* description);
int32_t ZEFAUnlockSoundDescription(RuntimeObject* sound);

// Functions that look nothing up.
// The plug-in's instance data of a class it registered: the object's
// address plus the data offset the runtime wrote into the record.
void* ZEFAGetClassData(RuntimeObject* object, const ZEFAclassDefinition* definition);
void* ZEFAGetControlData(RuntimeObject* instance, const ZEFAcontrol* definition);
// Four blanks, overwritten in memory order by the text's first four bytes.
uint32_t ZEFAstringToOSType(const stringStorage* text);

// The wrapper table, for tests: one slot per row of the service list.
long TovikServiceCount();
const char* TovikServiceEntryName(long index);

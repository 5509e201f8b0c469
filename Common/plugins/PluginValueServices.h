// The services through which plug-ins make and hold the runtime's strings
// and objects, reach classes, events and interfaces by name, and learn
// about the running application. Plug-ins find them by name; declaring them
// here lets the compiler hold the definitions and their callers in this
// code base to one signature.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

extern "C" {
stringStorage* ZEFABuildString(const void* bytes, int32_t length);
void ZEFALockString(stringStorage* text);
void ZEFAUnlockString(stringStorage* text);
void ZEFALockObject(RuntimeObject* object);
void ZEFAUnlockObject(RuntimeObject* object);
int32_t ZEFAGetStringEncoding(stringStorage* text);
void ZEFASetStringEncoding(stringStorage* text, int32_t encoding);
double ZEFAGetQZVersion();
const char* StringGetCString(stringStorage* text);
const unsigned char* StringGetPString(stringStorage* text);
int32_t ZEFAinRuntime();
int32_t ZEFAInDebugMode();
int32_t ZEFAYieldToQZ();
uint32_t ZEFAGetStackLimit();
void ZEFASetStackLimit(uint32_t limit);
int32_t ZEFAGetFontEncoding(const char* fontName);
stringStorage* ZEFAConvertString(stringStorage* text, int32_t encoding);
void ZEFAStripAmpersands(stringStorage** place);
stringStorage* PluginInterpretConstantValue(stringStorage* text);
stringStorage* PluginDefaultControlFont();
stringStorage* PluginDefaultControlCaption();
int32_t PluginDefaultControlFontSize();
void PluginMarkSocketUsage();
char** ZEFAGetCommandLineForUnix();
RuntimeObject* ZEFAGetProjectFolder();
RuntimeObject* PluginNewInstance(const char* className);
RuntimeObject* PluginNewOfSameClass(RuntimeObject* object);
void* GetEventInstance(RuntimeObject* object, void* hook);
void* GetEventInstancePPC(RuntimeObject* object, void* hook);
void* GetInterfaceRoutine(RuntimeObject* object, const char* interfaceName, const char* methodName);
}

// The entry points of the System module and of the NetworkInterface and
// _QuicktimeInstallStatus classes. Getters take the System object and the
// property's parameter word; methods the System object and their arguments.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

extern "C" {
// Declares, with C linkage, the functions that the class descriptions bind to language members, so
// that symbol names stay unmangled and match the text QZ_ACCESSOR stores beside each pointer.
// getSystemObject supplies the instance that the System members then receive as their first
// argument. Yes-or-no answers travel as an int32_t of 1 or 0.
RuntimeObject* getSystemObject();
int32_t getMouseX(RuntimeObject*, int32_t);
int32_t getMouseY(RuntimeObject*, int32_t);
int32_t getMouseDown(RuntimeObject*, int32_t);
int32_t systemPixel(RuntimeObject*, int32_t x, int32_t y);
int32_t systemGetKeyScript(RuntimeObject*, int32_t);
void systemSetKeyScript(RuntimeObject*, int32_t, int32_t);
// result may be null; otherwise it is set to 0.
int32_t systemGestalt(RuntimeObject*, stringStorage* code, int32_t* result);
stringStorage* SystemGetCommandLine(RuntimeObject*);
stringStorage* SystemGetEnvVariable(RuntimeObject*, stringStorage* name);
// SystemClass also spells this name as a string, so a rename must change both.
void SystemSetEnvVariable(RuntimeObject*, stringStorage* name, stringStorage* value);
void SystemLogger(RuntimeObject*, int32_t level, stringStorage* message);
void SystemDebugLogger(RuntimeObject*, stringStorage* message);
int32_t SystemGetNetworkInterfaceCount(RuntimeObject*, int32_t);
double SystemGetPenPressure(RuntimeObject*, int32_t);
int32_t SystemGetPenType(RuntimeObject*, int32_t);
// Indexes outside 0 to 31 are accepted and answer 0.
int32_t SystemGetPenButton(RuntimeObject*, int32_t index);
RuntimeObject* systemGetDefaultKeyChain(RuntimeObject*, int32_t);
void systemSetDefaultKeyChain(RuntimeObject*, int32_t, RuntimeObject*);
int32_t systemGetKeyChainCount(RuntimeObject*, int32_t);
RuntimeObject* systemGetQTInstallStatus(RuntimeObject*, int32_t);
int32_t QTInstalledGetter(RuntimeObject*, int32_t);

// Receives -1 when the language call leaves the index out.
RuntimeObject* GetNetworkInterfaceObject(RuntimeObject*, int32_t index);
stringStorage* SystemGetMACAddress(RuntimeObject* networkInterface, int32_t);
stringStorage* SystemGetIPAddress(RuntimeObject* networkInterface, int32_t);
stringStorage* SystemGetSubnetMask(RuntimeObject* networkInterface, int32_t);
void NetworkInterfaceCtor(RuntimeObject* networkInterface);
}

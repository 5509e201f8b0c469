// The services through which plug-ins (database engines among them) make
// and hold the runtime's strings and objects, reach classes, events and
// interfaces by name, and learn about the running application.
#include "Common/plugins/PluginValueServices.h"
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/builtins/StripAmpersand.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/kernel/StackChecker.h"
#include "Common/network/RemoteDebugging.h"
#include "Common/plugins/LoadedClass.h"
#include "Common/plugins/PluginLoading.h"
#include "Universal/QZString.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

extern "C" {

// A new string of the bytes, NUL bytes included, tagged unknown.
stringStorage* ZEFABuildString(const void* bytes, int32_t length)
{
    QZ_ENTRY_FRAME();
    string text;
    if (bytes && length > 0) text.ConstructFromBuffer(bytes, length);
    return text.ExtractStringStorage();
}

void ZEFALockString(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    RuntimeLockString(text);
}

void ZEFAUnlockString(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    RuntimeUnlockString(text);
}

void ZEFALockObject(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    RuntimeLockObject(object);
}

void ZEFAUnlockObject(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    RuntimeUnlockObject(object);
}

int32_t ZEFAGetStringEncoding(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    return text ? (int32_t)text->encoding : (int32_t)kEncodingASCII;
}

// Re-tags the record itself, so every string sharing it sees the new code;
// the application's literals are never changed.
void ZEFASetStringEncoding(stringStorage* text, int32_t encoding)
{
    QZ_ENTRY_FRAME();
    if (text && !IsImmortalString(text)) text->encoding = (uint32_t)encoding;
}

double ZEFAGetQZVersion()
{
    QZ_ENTRY_FRAME();
    return 5.5;
}

// Views into the string's own buffer, valid while the plug-in holds it.
const char* StringGetCString(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    return stringStorage::CString(text);
}

const unsigned char* StringGetPString(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    return stringStorage::PString(text);
}

int32_t ZEFAinRuntime()
{
    QZ_ENTRY_FRAME();
    return 1;
}

int32_t ZEFAInDebugMode()
{
    QZ_ENTRY_FRAME();
    return gDebugBuild ? 1 : 0;
}

int32_t ZEFAYieldToQZ()
{
    QZ_ENTRY_FRAME();
    TriggerBackgroundTasks();
    return 0;
}

uint32_t ZEFAGetStackLimit()
{
    QZ_ENTRY_FRAME();
    return (uint32_t)GetStackLimit();
}

void ZEFASetStackLimit(uint32_t limit)
{
    QZ_ENTRY_FRAME();
    SetStackLimit((uintptr_t)limit);
}

int32_t ZEFAGetFontEncoding(const char* fontName)
{
    QZ_ENTRY_FRAME();
    return (int32_t)GetEncodingFromFont(string(fontName ? fontName : ""));
}

stringStorage* ZEFAConvertString(stringStorage* text, int32_t encoding)
{
    QZ_ENTRY_FRAME();
    return ConvertEncoding(string(text), (unsigned long)(uint32_t)encoding).ExtractStringStorage();
}

// Replaces the string the plug-in holds at `place` by one without its
// ampersand markers; the old one's reference is given back.
void ZEFAStripAmpersands(stringStorage** place)
{
    QZ_ENTRY_FRAME();
    if (!place || !*place) return;
    string text(*place);
    StripAmpersand(&text, nullptr);
    RuntimeUnlockString(*place);
    *place = text.ExtractStringStorage();
}

// Constants need no interpreting here: the same string, one more reference.
stringStorage* PluginInterpretConstantValue(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    RuntimeLockString(text);
    return text;
}

stringStorage* PluginDefaultControlFont()
{
    QZ_ENTRY_FRAME();
    return string("System").ExtractStringStorage();
}

stringStorage* PluginDefaultControlCaption()
{
    QZ_ENTRY_FRAME();
    return string("Untitled").ExtractStringStorage();
}

int32_t PluginDefaultControlFontSize()
{
    QZ_ENTRY_FRAME();
    return 12;
}

void PluginMarkSocketUsage()
{
    QZ_ENTRY_FRAME();
    if (loadingPlugin) loadingPlugin->usesSockets = 1;
}

// The program's own argument vector, not a copy.
char** ZEFAGetCommandLineForUnix()
{
    QZ_ENTRY_FRAME();
    return gArgv;
}

// The application's folder, as GetFolderItem("") gives it.
RuntimeObject* ZEFAGetProjectFolder()
{
    QZ_ENTRY_FRAME();
    return NewFolderItemObject(FolderItemImpUnix::GetAppFolderItem());
}

RuntimeObject* PluginNewInstance(const char* className)
{
    QZ_ENTRY_FRAME();
    ObjectDefinition* definition = pluginObjectType(className);
    return definition ? CreateInstance(definition) : nullptr;
}

RuntimeObject* PluginNewOfSameClass(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return object ? RuntimeNewObject(object->objectClass) : nullptr;
}

// The handler the application attached to the event whose hook the runtime
// wrote into the plug-in's event record.
void* GetEventInstance(RuntimeObject* object, void* hook)
{
    QZ_ENTRY_FRAME();
    if (!object || !hook) return nullptr;
    return FindObjectCode(object, static_cast<const ObjectHook*>(hook));
}

void* GetEventInstancePPC(RuntimeObject* object, void* hook)
{
    QZ_ENTRY_FRAME();
    return GetEventInstance(object, hook);
}

void* GetInterfaceRoutine(RuntimeObject* object, const char* interfaceName, const char* methodName)
{
    QZ_ENTRY_FRAME();
    if (!object || !interfaceName || !methodName) return nullptr;
    ObjectDefinition* definition = LookupPluginVisibleClass(string(interfaceName));
    if (!definition) return nullptr;
    return interfaceMethodProc(object, definition, string(methodName));
}

}  // extern "C"

// The plug-in entry table (see PluginEntryTable.h).
#include "Common/plugins/PluginEntryTable.h"

#include <stdlib.h>

#include "Common/StringMap.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/plugins/LoadedClass.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

namespace {

// Finds plug-in functions by entry name for compiled code. The first lookup builds the whole map
// by walking the lists of registered classes, controls, global methods, class extensions and
// modules; later lookups only read it, so a record registered after that is not found. Each
// property accessor with a function is also added to the relocation entries, which are separate
// from the map and stay when it is deleted at exit.
const char kPluginFile[] = "../Common/plugin";
const long kFillCheckLine = 6537;

StringMap<void*>* pluginEntryTable;

void DestroyEntryTable()
{
    delete pluginEntryTable;
    pluginEntryTable = nullptr;
}

void Check(bool holds, const char* condition)
{
    // Reports and then returns to the caller, which is why the loops below repeat the null tests
    // instead of relying on this check.
    if (!holds) DisplayRuntimeError(4, kPluginFile, kFillCheckLine, condition, nullptr);
}

// A later addition of a name replaces the earlier one.
void Enter(const string& name, void* function)
{
    pluginEntryTable->AddEntry(name, function);
}

// Property accessors also become entry points of the runtime, under a name
// that lives as long as the process.
void EnterAccessor(const string& name, void* function)
{
    Enter(name, function);
    // A null accessor stays in the map, so looking it up gives null without a report, but it does
    // not become an entry point of the runtime.
    if (!function) return;
    char* lasting = new char[name.Length() + 1];
    umemcpy(lasting, name.CString(), name.Length() + 1);
    AddRelocEntry(lasting, function);
}

void EnterProperties(const string& owner, const ZEFAproperty* properties, int32_t count)
{
    // A null array is in order when the count is 0. With any other count it is reported, and the
    // loop condition then skips it.
    Check(properties || count == 0, "properties || propertyCount == 0");
    for (int32_t i = 0; properties && i < count; ++i) {
        const ZEFAproperty& property = properties[i];
        if (!property.name) continue;
        // An accessor with this marker value gets no entry at all, so a lookup of its name is
        // reported as unknown, unlike that of a null one.
        if (property.getter != kZEFAnoImplementation)
            EnterAccessor(PluginAccessorEntryName(owner, property.name, false), property.getter);
        if (property.setter != kZEFAnoImplementation)
            EnterAccessor(PluginAccessorEntryName(owner, property.name, true), property.setter);
    }
}

// Methods under "<owner>.<declaration>", or the declaration alone without
// an owner.
void EnterMethods(const string& owner, const ZEFAmethodDefinition* methods, int32_t count)
{
    Check(methods || count == 0, "methods || methodCount == 0");
    for (int32_t i = 0; methods && i < count; ++i) {
        const ZEFAmethodDefinition& method = methods[i];
        if (!method.declaration) continue;
        Check(method.function != kZEFAnoImplementation, "method->function != (ZEFAproc) ZEFAnoImplementation");
        Enter(PluginMethodEntryName(owner, method.declaration, false), method.function);
        if (method.setter != kZEFAnoImplementation)
            Enter(PluginMethodEntryName(owner, method.declaration, true), method.setter);
    }
}

// A class, control or extension record: its properties, then its methods.
template <typename Record>
void EnterMembers(const Record* record)
{
    // Without a name there is no owner to build the keys from, so such a record adds nothing.
    if (!record || !record->name) return;
    EnterProperties(string(record->name), record->properties, record->propertyCount);
    EnterMethods(string(record->name), record->methods, record->methodCount);
}

void FillEntryTable()
{
    pluginEntryTable = new StringMap<void*>(256);
    atexit(DestroyEntryTable);
    // The order of these walks settles equal names: an extension's method replaces a class's
    // method with the same key, because extensions are entered later.
    for (LoadedClass* loaded = gLoadedClasses; loaded; loaded = loaded->next) {
        Check(loaded->record != nullptr, "plugclass");
        EnterMembers(loaded->record);
    }
    for (LoadedControl* control = gLoadedControls; control; control = control->next) {
        Check(control->record != nullptr, "plugctl");
        EnterMembers(control->record);
    }
    for (LoadedMethod* method = gLoadedMethods; method; method = method->next) {
        // A global method is passed as an array of one with an empty owner, which makes its bare
        // declaration the key.
        if (method->record) EnterMethods(string(), method->record, 1);
    }
    for (LoadedClassExtension* extension = gLoadedClassExtensions; extension; extension = extension->next) {
        EnterMembers(extension->record);
    }
    for (LoadedModule* module = gLoadedModules; module; module = module->next) {
        Check(module->record != nullptr, "plugmod");
        const ZEFAmoduleDefinition* record = module->record;
        if (!record || !record->name) continue;
        EnterMethods(string(record->name), record->methods, record->methodCount);
    }
}

}  // namespace

string PluginAccessorEntryName(const string& owner, const char* property, bool setter)
{
    return owner + string(".") + string(property) + string(setter ? ".Set" : ".Get");
}

string PluginMethodEntryName(const string& owner, const char* declaration, bool setter)
{
    // The declaration goes into the key exactly as the plug-in wrote it, spaces and types
    // included. Owner "Grid" with "Find(key As String)" gives "Grid.Find(key As String)", and its
    // setter "Grid.Find(key As String).Set".
    const string name = owner.IsEmpty() ? string(declaration) : owner + string(".") + string(declaration);
    return setter ? name + string(".Set") : name;
}

extern "C" {

void** RuntimeAllocatePluginEntrypointsTable(int32_t count)
{
    QZ_ENTRY_FRAME();
    if (count <= 0) return nullptr;
    // The empty parentheses zero the array, so a slot that has not been filled reads as null.
    return new void*[count]();
}

void* RuntimeLookupPluginEntrypoint(stringStorage* nameStorage)
{
    QZ_ENTRY_FRAME();
    if (!pluginEntryTable) FillEntryTable();
    const string name(nameStorage);
    void* function = nullptr;
    // The result of GetEntry, not the pointer, tells an unknown name from one entered with a null
    // function; only the unknown name is reported.
    if (!pluginEntryTable->GetEntry(name, function)) {
        const string message = string("can't find plugin method ") + name;
        DisplayRuntimeError(4, kPluginFile, 6687, "pluginEntryTable.GetEntry( entrypointName, out )",
                            message.CString());
        return nullptr;
    }
    return function;
}

}  // extern "C"

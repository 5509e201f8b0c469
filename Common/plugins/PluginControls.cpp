// Plug-in control classes (see PluginControls.h).
#include "Common/plugins/PluginControls.h"

#include <dlfcn.h>

#include "Common/controls/ControlRouter.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/plugins/LoadedClass.h"
#include "Common/plugins/PluginClassBuilding.h"
#include "Common/plugins/PluginLoading.h"
#include "Common/plugins/RuntimeCustomControlPane.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kPluginFile[] = "../Common/plugin";

// Bigger plug-in data than this per instance is taken for a broken record.
const int32_t kMostControlData = 0x1000000;

// The library the record lies in, for messages.
string LibraryOf(const void* record)
{
    Dl_info info;
    // dladdr only knows addresses that lie in a loaded library, so a record the plug-in allocated
    // on the heap ends with the fallback text.
    if (dladdr(record, &info) && info.dli_fname) return string(info.dli_fname);
    return string("(unknown library)");
}

// A count with its array: none, or a non-negative number of records.
bool CountFits(const void* array, int32_t count)
{
    // A count of 0 fits with or without an array; a null array with a count of 3, or any count of
    // -1, does not.
    return count >= 0 && (array || count == 0);
}

// Refuses a record whose numbers would make the runtime read or allocate
// outside what the plug-in gave.
bool RecordFits(const void* record, const char* name, int32_t dataSize, const void* properties,
                int32_t propertyCount, const void* methods, int32_t methodCount, const void* events, int32_t eventCount)
{
    const char* problem = nullptr;
    // The upper limit also keeps the sum of data size and kPluginControlDataOffset in
    // RegisterControl far from overflowing. The tests run in order and only the first one that
    // fails is named in the message.
    if (dataSize < 0 || dataSize > kMostControlData)
        problem = "its data size";
    else if (!CountFits(properties, propertyCount))
        problem = "its property count";
    else if (!CountFits(methods, methodCount))
        problem = "its method count";
    else if (!CountFits(events, eventCount))
        problem = "its event count";
    if (!problem) return true;
    const string message = string("The plug-in ") + LibraryOf(record) + string(" registers the control ") +
                           string(name) + string(", but ") + string(problem) +
                           string(" does not fit; the control is not registered.");
    DisplayRuntimeError(4, kPluginFile, 4380, "plug-in control record", message.CString());
    return false;
}

// Fills the description from the record's arrays. A null array simply adds nothing. The properties
// are built as control properties, with the generic accessors working from the start of the
// plug-in data.
void BuildControlMembers(LoadedControl* loaded)
{
    ZEFAcontrol* record = loaded->record;
    ObjectDefinition& definition = loaded->definition;
    for (int32_t i = 0; record->properties && i < record->propertyCount; ++i)
        BuildClassProperty(loaded->plugin, &definition, &record->properties[i], true, kPluginControlDataOffset);
    for (int32_t i = 0; record->methods && i < record->methodCount; ++i)
        BuildControlMethod(loaded->plugin, &definition, &record->methods[i]);
    for (int32_t i = 0; record->events && i < record->eventCount; ++i)
        BuildClassEvent(&definition, &record->events[i]);
    // Event instances and interfaces are read only from version 4 on; for a version-3 record those
    // fields are not touched, here or in PluginRegisterControl.
    if (record->version < 4) return;
    AddPluginEventInstances(&definition, record->eventInstances, record->eventInstanceCount);
    AddPluginInterfaces(&definition, record->interfaces);
}

// Makes the class at once, while the plug-in loads. The record itself is kept, not copied, and
// PluginControlCreatePane reads its flags later, so it must live as long as the class.
void RegisterControl(ZEFAcontrol* record)
{
    LoadedControl* loaded = new LoadedControl{gLoadedControls, {}, nullptr, record, {}, loadingPlugin};
    loaded->self = loaded;
    // The callbacks are copied. Without a table the copy stays zeroed, and the construct and
    // destruct hooks test each pointer before calling it.
    if (record->callbacks) loaded->callbacks = *record->callbacks;
    ObjectDefinition& definition = loaded->definition;
    // One flag of the record picks the superclass, and with it what the new class inherits.
    definition.super = (record->flags & kZEFAControlIsControl) ? ControlClass() : RectControlClass();
    definition.className = StringFromBytes(record->name, (long)strlen(record->name), kEncodingASCII);
    definition.staticRecords = 1;
    definition.creatable = 1;
    // The instance holds the control part first and the plug-in's data behind it: a data size of
    // 40 gives an object of 144 bytes, with the data at byte 104.
    definition.objectSize = record->dataSize + kPluginControlDataOffset;
    definition.constructor = PluginControlConstructHook;
    definition.destructor = PluginControlDestructHook;
    SetCreatePane(&definition, PluginControlCreatePane);
    // Tells the plug-in where its data starts inside an instance. It is written into the record
    // passed in, so for a converted version-1 record PluginRegisterControl has to copy it back.
    record->dataOffset = kPluginControlDataOffset;
    BuildControlMembers(loaded);
    // The control joins the list and the map only after its members are built, so a lookup doesn't
    // find a half-made class.
    gLoadedControls = loaded;
    if (!gLoadedControlMap) gLoadedControlMap = new StringMap<LoadedControl*>(256);
    gLoadedControlMap->AddEntry(definition.className, loaded);
}

// A version-1 record in today's layout; the new records live as long as
// the class.
ZEFAcontrol* Converted(const ZEFAcontrolV1* old)
{
    // Value-initialised, so the fields a version-1 record has no value for are zero. That matters
    // because the new record calls itself version 4, and BuildControlMembers therefore looks at
    // its event instances and interfaces.
    ZEFAcontrol* record = new ZEFAcontrol();
    record->version = 4;
    record->name = old->name;
    record->dataSize = old->dataSize;
    record->flags = old->flags;
    record->reserved[0] = old->reserved[0];
    record->reserved[1] = old->reserved[1];
    record->reserved[2] = 100;
    record->reserved[3] = 100;
    if (old->propertyCount > 0) {
        record->properties = new ZEFAproperty[old->propertyCount]();
        for (int32_t i = 0; i < old->propertyCount; ++i) {
            const ZEFApropertyV1& from = old->properties[i];
            ZEFAproperty& to = record->properties[i];
            to.group = from.group;
            to.name = from.name;
            to.type = from.type;
            to.flags = from.flags;
            to.parameter = from.parameter;
            // No functions are taken from a version-1 property, so both accessors are marked as
            // having no implementation instead of being left null.
            to.getter = kZEFAnoImplementation;
            to.setter = kZEFAnoImplementation;
        }
        record->propertyCount = old->propertyCount;
    }
    // A method names its function by a row of the export table; without
    // the table, or with a row outside it, there is no function to give.
    const ZEFAexport* exports = loadingPlugin ? loadingPlugin->exportTable : nullptr;
    if (old->methodCount > 0) {
        record->methods = new ZEFAmethodDefinition[old->methodCount]();
        // Counts the methods that have a function, and packs them at the front. If the second of
        // three has row -1, the third moves to index 1 and the count becomes 2, so no empty entry
        // lies among those counted.
        int32_t kept = 0;
        for (int32_t i = 0; i < old->methodCount; ++i) {
            const ZEFAmethodDefinitionV1& from = old->methods[i];
            if (!exports || from.exportIndex < 0) continue;
            record->methods[kept++] = ZEFAmethodDefinition{exports[from.exportIndex].function, nullptr, from.declaration};
        }
        record->methodCount = kept;
    }
    // The event array is shared with the old record, not copied, so the hooks BuildClassEvent
    // writes land in the plug-in's own events.
    record->events = old->events;
    record->eventCount = old->eventCount;
    record->callbacks = old->callbacks;
    return record;
}

RuntimeControl* AsControl(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeControl*>(object);
}

}  // namespace

// Finds the plug-in control an instance comes from by looking up class names, starting at its own
// class and going up. A class derived from a plug-in control is thus found through its superclass,
// and the nearest registered one wins. Null means that no class in the chain is registered.
LoadedControl* FindLoadedControlOf(RuntimeObject* instance)
{
    if (!instance || !gLoadedControlMap) return nullptr;
    for (RuntimeClass* cls = instance->objectClass; cls; cls = cls->superclass) {
        if (!cls->name) continue;
        LoadedControl* loaded = nullptr;
        if (gLoadedControlMap->GetEntry(string(cls->name), loaded) && loaded) return loaded;
    }
    return nullptr;
}

extern "C" {

void PluginRegisterControl(void* raw)
{
    QZ_ENTRY_FRAME();
    if (!raw) return;
    // Both record layouts begin with the version, so it can be read before it is known which one
    // this is.
    const int32_t version = *static_cast<const int32_t*>(raw);
    if (version == 1) {
        ZEFAcontrolV1* old = static_cast<ZEFAcontrolV1*>(raw);
        if (!old->name) return;
        if (!RecordFits(old, old->name, old->dataSize, old->properties, old->propertyCount, old->methods,
                        old->methodCount, old->events, old->eventCount))
            return;
        ZEFAcontrol* record = Converted(old);
        RegisterControl(record);
        // The plug-in knows only its old record, so the data offset set in the converted one is
        // handed back through it.
        old->dataOffset = record->dataOffset;
        return;
    }
    // Version 2 and numbers below 1 have no known layout here and are ignored without a message.
    if (version < 3) return;
    ZEFAcontrol* record = static_cast<ZEFAcontrol*>(raw);
    if (!record->name) return;
    if (!RecordFits(record, record->name, record->dataSize, record->properties, record->propertyCount,
                    record->methods, record->methodCount, record->events, record->eventCount))
        return;
    if (record->version >= 4 && !CountFits(record->eventInstances, record->eventInstanceCount)) {
        RecordFits(record, record->name, record->dataSize, nullptr, -1, nullptr, 0, nullptr, 0);
        return;
    }
    RegisterControl(record);
}

void PluginControlConstructHook(RuntimeObject* instance)
{
    if (!instance) return;
    // Set before the lookup, so a control starts enabled even if its registration isn't found.
    AsControl(instance)->mEnabled = 1;
    LoadedControl* loaded = FindLoadedControlOf(instance);
    if (!loaded) {
        DisplayRuntimeError(4, kPluginFile, 4451, "pdefn", nullptr);
        return;
    }
    // Linked before the plug-in's constructor runs. PluginControlCreatePane later gets the
    // record's flags through this link.
    reinterpret_cast<CustomObject*>(instance)->mControl = loaded;
    if (loaded->callbacks.constructor) loaded->callbacks.constructor(instance);
}

// Takes an instance apart in a fixed order: the pane is closed first, then the plug-in's
// destructor runs while the instance still exists, then a pane that is still alive is cut off from
// its owner.
void PluginControlDestructHook(RuntimeObject* instance)
{
    if (!instance) return;
    LoadedControl* loaded = FindLoadedControlOf(instance);
    if (!loaded) {
        DisplayRuntimeError(4, kPluginFile, 4498, "pdefn", nullptr);
        return;
    }
    RuntimeControl* control = AsControl(instance);
    SubPane* pane = control->mPane;
    // A pane that its own event handling still holds outlives Close; the
    // watcher tells whether it did.
    SubPaneWatcher watcher(pane);
    // A pane that is already closing is not closed a second time.
    if (pane && !pane->mClosing) pane->Close();
    if (loaded->callbacks.destructor) loaded->callbacks.destructor(instance);
    // The watcher gives null once the pane is gone. A pane still alive must forget this instance,
    // or its later events would reach an object that no longer exists; the owner is compared first
    // so that a pane belonging to another object is left alone.
    if (RuntimeCustomControlPane* survivor = static_cast<RuntimeCustomControlPane*>(watcher.GetPane())) {
        if (survivor->Owner() == reinterpret_cast<CustomObject*>(instance)) survivor->ForgetOwner();
    }
    control->mPane = nullptr;
}

void PluginControlCreatePane(RuntimeObject* instance)
{
    QZ_ENTRY_FRAME();
    if (!instance) return;
    CustomObject* custom = reinterpret_cast<CustomObject*>(instance);
    RuntimeControl& control = custom->control;
    // Without a link to the loaded control the flags count as 0, which makes the last constructor
    // argument below 1.
    const int32_t flags = custom->mControl && custom->mControl->record ? custom->mControl->record->flags : 0;
    RuntimeCustomControlPane* pane =
        new RuntimeCustomControlPane(custom, control.mWindowPane, control.mTabPanelIndex, control.mBounds,
                                     (flags & kZEFAControlNoHIView) ? 0 : 1);
    // Stored before the pane is moved, so the control already knows its pane during
    // ReassignParent. The move happens only if the initial parent has a pane by now; otherwise the
    // new pane stays where it was created.
    control.mPane = pane;
    if (control.mInitialParent && control.mInitialParent->mPane) pane->ReassignParent(control.mInitialParent->mPane);
}

// The value is stored first and the whole pane invalidated after it, so the redraw shows the new
// value. A control without a pane just keeps the value. The three setters below do the same for
// their types.
void intInvalidateSetter(RuntimeObject* object, int32_t offset, int32_t value)
{
    intSetter(object, offset, value);
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->InvalidatePane(1);
}

void boolInvalidateSetter(RuntimeObject* object, int32_t offset, int32_t value)
{
    boolSetter(object, offset, value);
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->InvalidatePane(1);
}

void stringInvalidateSetter(RuntimeObject* object, int32_t offset, stringStorage* value)
{
    stringSetter(object, offset, value);
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->InvalidatePane(1);
}

void objInvalidateSetter(RuntimeObject* object, int32_t offset, RuntimeObject* value)
{
    objSetter(object, offset, value);
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->InvalidatePane(1);
}

}  // extern "C"

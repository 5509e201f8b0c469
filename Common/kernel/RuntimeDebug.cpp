// The language's Runtime class: how many objects live and how much memory
// the allocator has handed out, the live objects one by one, and the
// DebugDumpObjects report built on them.
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/DataFile.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/ValueStrings.h"

#include <memory>

namespace {

const char kRuntimeDebugFile[] = "../Common/RuntimeDebug";

// Turns addresses into identifiers that do not read as addresses; any
// fixed value serves.
const uint32_t kObjectIDMask = 0x5A3C96;

RuntimeObject* sRuntimeInstance;

void ForgetInstance(RuntimeObject* self)
{
    if (sRuntimeInstance == self) sRuntimeInstance = nullptr;
}

// The live objects, newest first, leaving out the Runtime object.
RuntimeObject* NextCounted(RuntimeObject* object)
{
    while (object && object == sRuntimeInstance) object = object->older;
    return object;
}

// The index-th live object other than the Runtime object (a negative index
// counts as 0); null when there are not that many.
RuntimeObject* LiveObject(int32_t index)
{
    if (index < 0) index = 0;
    RuntimeObject* object = NextCounted(GetActiveObjectListHead());
    for (; object && index > 0; --index) object = NextCounted(object->older);
    return object;
}

// The name of the object's run-time class, reporting an object without one.
string ClassName(RuntimeObject* object)
{
    RuntimeClass* defn = RuntimeClassOf(object);
    if (!defn) {
        DisplayRuntimeError(4, kRuntimeDebugFile, 153, "defn", nullptr);
        return string();
    }
    if (!defn->name) {
        DisplayRuntimeError(4, kRuntimeDebugFile, 154, "defn->name", nullptr);
        return string();
    }
    return string(defn->name);
}

}  // namespace

extern "C" {

RuntimeObject* RuntimeDebugInstance()
{
    QZ_ENTRY_FRAME();
    if (sRuntimeInstance) {
        RuntimeLockObject(sRuntimeInstance);
        return sRuntimeInstance;
    }
    sRuntimeInstance = CreateInstance(RuntimeDebugClass());
    return sRuntimeInstance;
}

int32_t RuntimeDebugObjectCount(RuntimeObject* self)
{
    QZ_ENTRY_FRAME();
    int32_t count = 0;
    for (RuntimeObject* object = GetActiveObjectListHead(); object; object = object->older) count += object != self;
    return count;
}

int32_t RuntimeDebugMemoryUsed(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return gTotalAllocLen;
}

int32_t RuntimeDebugObjectID(RuntimeObject*, int32_t index)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* object = LiveObject(index);
    return object ? (int32_t)((uint32_t)(uintptr_t)object ^ kObjectIDMask) : 0;
}

stringStorage* RuntimeDebugObjectClass(RuntimeObject*, int32_t index)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* object = LiveObject(index);
    return object ? ClassName(object).ExtractStringStorage() : nullptr;
}

int32_t RuntimeDebugObjectRefs(RuntimeObject*, int32_t index)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* object = LiveObject(index);
    return object ? object->refCount : 0;
}

// Memory in use, the number of objects, then one line per object with its
// class name, newest first.
void debugDumpObjects(stringStorage* path)
{
    QZ_ENTRY_FRAME();
    std::unique_ptr<DataFile> file(DataFile::New());
    if (!file->Create(string(path))) return;
    RuntimeObject* runtime = RuntimeDebugInstance();
    const int32_t count = RuntimeDebugObjectCount(runtime);
    file->WriteLine(ultoa(RuntimeDebugMemoryUsed(runtime)) + string(" used in heap1"));
    file->WriteLine(ultoa(count) + string(" objects"));
    for (RuntimeObject* object = NextCounted(GetActiveObjectListHead()); object; object = NextCounted(object->older))
        file->WriteLine(ClassName(object));
    RuntimeUnlockObject(runtime);
}

}  // extern "C"

ObjectDefinition* RuntimeDebugClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "ObjectCount", &integerType, (void*)RuntimeDebugObjectCount, "RuntimeDebugObjectCount", nullptr, nullptr,
         0, 4},
        {0, "MemoryUsed", &integerType, (void*)RuntimeDebugMemoryUsed, "RuntimeDebugMemoryUsed", nullptr, nullptr, 0,
         4},
    };
    static ObjectParameterTemplate index[] = {{"Index", &integerType, 0, 0, {}, 0, {}}};
    // The second implementation's third word is 4, as the class has always
    // recorded it; nothing reads it.
    static PropertyMethod methods[] = {
        {"ObjectID", &integerType, index, 1,
         {{(void*)RuntimeDebugObjectID, "RuntimeDebugObjectID", {}}, {nullptr, nullptr, {4}}}, kMethodPlain, 0, 0},
        {"ObjectClass", &stringType, index, 1,
         {{(void*)RuntimeDebugObjectClass, "RuntimeDebugObjectClass", {}}, {nullptr, nullptr, {4}}}, kMethodPlain, 0,
         0},
        {"ObjectRefs", &integerType, index, 1,
         {{(void*)RuntimeDebugObjectRefs, "RuntimeDebugObjectRefs", {}}, {nullptr, nullptr, {4}}}, kMethodPlain, 0,
         0},
    };
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = 28;
    definition.destructor = ForgetInstance;
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.methods = FillMethods(methods, 3);
    definition.className = string("Runtime");
    return &definition;
}

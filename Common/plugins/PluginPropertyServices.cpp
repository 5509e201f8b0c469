// Plug-ins read and write an object's properties by name. A property is
// found in the object's run-time class by the name of its link name
// ("Name%code"), whose type code says which kinds of value it takes; its
// accessors are the entry's own, or the generic field accessor of its type
// when the entry holds the marker 1. An object without such a property may
// still answer a read through a getter method of that name, or, for the
// names "Value" and the kind's own name, by converting itself.
#include "Common/builtins/Variant.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/ByteStrings.h"
#include "Universal/QZString.h"

#include <string.h>

extern "C" {
void* ZEFALoadObjectMethod(RuntimeObject* object, const char* prototype);
}

namespace {

// The entry's marker for "the generic field accessor of the type".
const uintptr_t kGenericAccessor = 1;

void* GenericGetter(char code)
{
    switch (code) {
    case 'b': return (void*)boolGetter;
    case 'c':
    case 'i': return (void*)intGetter;
    case 'd': return (void*)doubleGetter;
    case 'f': return (void*)singleGetter;
    case 's': return (void*)stringGetter;
    case 'o': return (void*)objGetter;
    default: return nullptr;
    }
}

void* GenericSetter(char code)
{
    switch (code) {
    case 'b': return (void*)boolSetter;
    case 'c':
    case 'i': return (void*)intSetter;
    case 'd': return (void*)doubleSetter;
    case 'f': return (void*)singleSetter;
    case 's': return (void*)stringSetter;
    case 'o': return (void*)objSetter;
    default: return nullptr;
    }
}

// A property found by name: its type code, the accessor asked for and the
// parameter word handed to it.
struct FoundProperty {
    char code = 0;
    void* accessor = nullptr;
    int32_t parameter = 0;
};

enum Lookup { kNoProperty, kFound, kNoAccessor };

Lookup FindProperty(RuntimeObject* object, const char* name, bool forSetting, FoundProperty* found)
{
    if (!object || !object->objectClass || !name) return kNoProperty;
    const RuntimeClass* cls = object->objectClass;
    const long nameLength = (long)strlen(name);
    for (int32_t i = 0; cls->propertyTable && i < cls->propertyCount; ++i) {
        const RuntimePropertyEntry& entry = cls->propertyTable[i];
        const char* text = stringStorage::CString(entry.linkName);
        const char* percent = strchr(text, '%');
        const long length = percent ? (long)(percent - text) : (long)strlen(text);
        if (ustrcmpi(text, length, name, nameLength) != 0) continue;
        found->code = percent ? percent[1] : 0;
        found->parameter = entry.parameter;
        void* accessor = forSetting ? entry.setter : entry.getter;
        if ((uintptr_t)accessor == kGenericAccessor)
            accessor = forSetting ? GenericSetter(found->code) : GenericGetter(found->code);
        found->accessor = accessor;
        return accessor ? kFound : kNoAccessor;
    }
    return kNoProperty;
}

bool IsNamed(const char* name, const char* a, const char* b)
{
    return ustrcmpi(name, a) == 0 || ustrcmpi(name, b) == 0;
}

// Calls the object's getter method of the name and result type ("Left() as
// Integer"), when it has one; true when it had.
template <typename T>
bool CallGetterMethod(RuntimeObject* object, const char* name, const char* suffix, T* value)
{
    const string prototype = string(name) + string(suffix);
    void* function = ZEFALoadObjectMethod(object, prototype.CString());
    if (!function) return false;
    *value = reinterpret_cast<T (*)(RuntimeObject*)>(function)(object);
    return true;
}

typedef int32_t (*IntGetterProc)(RuntimeObject*, int32_t);
typedef double (*DoubleGetterProc)(RuntimeObject*, int32_t);
typedef float (*SingleGetterProc)(RuntimeObject*, int32_t);
typedef stringStorage* (*StringGetterProc)(RuntimeObject*, int32_t);
typedef RuntimeObject* (*ObjectGetterProc)(RuntimeObject*, int32_t);

}  // namespace

extern "C" {

int32_t ZEFAGetPropValueInt(RuntimeObject* object, const char* name, int32_t* value)
{
    QZ_ENTRY_FRAME();
    if (!value) return 0;
    FoundProperty p;
    switch (FindProperty(object, name, false, &p)) {
    case kNoAccessor: return 0;
    case kFound:
        switch (p.code) {
        case 'i':
        case 'c': *value = reinterpret_cast<IntGetterProc>(p.accessor)(object, p.parameter); return 1;
        case 'd': *value = FPToInt(reinterpret_cast<DoubleGetterProc>(p.accessor)(object, p.parameter)); return 1;
        case 'f': *value = SingleToInt(reinterpret_cast<SingleGetterProc>(p.accessor)(object, p.parameter)); return 1;
        default: return 0;
        }
    case kNoProperty: break;
    }
    if (!object || !name) return 0;
    // A getter method gives the value; so does the object itself for the
    // names of its own value, and its variant type for "Type".
    if (CallGetterMethod(object, name, "() as Integer", value)) return 1;
    if (IsNamed(name, "Value", "IntegerValue")) return ConvertObjectToInt(object, value) ? 1 : 0;
    if (ustrcmpi(name, "Type") == 0) {
        *value = VarType(object);
        return 1;
    }
    return 0;
}

int32_t ZEFAGetPropValueDouble(RuntimeObject* object, const char* name, double* value)
{
    QZ_ENTRY_FRAME();
    if (!value) return 0;
    FoundProperty p;
    switch (FindProperty(object, name, false, &p)) {
    case kNoAccessor: return 0;
    case kFound:
        switch (p.code) {
        case 'i':
        case 'c': *value = reinterpret_cast<IntGetterProc>(p.accessor)(object, p.parameter); return 1;
        case 'd': *value = reinterpret_cast<DoubleGetterProc>(p.accessor)(object, p.parameter); return 1;
        case 'f': *value = reinterpret_cast<SingleGetterProc>(p.accessor)(object, p.parameter); return 1;
        default: return 0;
        }
    case kNoProperty: break;
    }
    if (!object || !name) return 0;
    if (CallGetterMethod(object, name, "() as Double", value)) return 1;
    if (IsNamed(name, "Value", "DoubleValue")) return ConvertObjectToDouble(object, value) ? 1 : 0;
    return 0;
}

int32_t ZEFAGetPropValueString(RuntimeObject* object, const char* name, stringStorage** value)
{
    QZ_ENTRY_FRAME();
    if (!value) return 0;
    FoundProperty p;
    switch (FindProperty(object, name, false, &p)) {
    case kNoAccessor: return 0;
    case kFound:
        if (p.code != 's') return 0;
        *value = reinterpret_cast<StringGetterProc>(p.accessor)(object, p.parameter);
        return 1;
    case kNoProperty: break;
    }
    if (!object || !name) return 0;
    if (CallGetterMethod(object, name, "() as String", value)) return 1;
    if (IsNamed(name, "Value", "StringValue")) return ConvertObjectToString(object, value) ? 1 : 0;
    return 0;
}

int32_t ZEFAGetPropValueObject(RuntimeObject* object, const char* name, RuntimeObject** value)
{
    QZ_ENTRY_FRAME();
    if (!value) return 0;
    FoundProperty p;
    switch (FindProperty(object, name, false, &p)) {
    case kNoAccessor: return 0;
    case kFound:
        if (p.code != 'o') return 0;
        *value = reinterpret_cast<ObjectGetterProc>(p.accessor)(object, p.parameter);
        return 1;
    case kNoProperty: break;
    }
    if (!object || !name) return 0;
    if (CallGetterMethod(object, name, "() as Object", value)) return 1;
    if (IsNamed(name, "Value", "ObjectValue")) {
        RuntimeLockObject(object);
        *value = object;
        return 1;
    }
    if (ustrcmpi(name, "DateValue") == 0) return ConvertObjectToDate(object, value) ? 1 : 0;
    return 0;
}

int32_t ZEFAGetPropValueBool(RuntimeObject* object, const char* name, bool* value)
{
    QZ_ENTRY_FRAME();
    if (!value) return 0;
    FoundProperty p;
    switch (FindProperty(object, name, false, &p)) {
    case kNoAccessor: return 0;
    case kFound:
        if (p.code != 'b') return 0;
        *value = reinterpret_cast<IntGetterProc>(p.accessor)(object, p.parameter) != 0;
        return 1;
    case kNoProperty: break;
    }
    if (!object || !name) return 0;
    int32_t viaMethod = 0;
    if (CallGetterMethod(object, name, "() as Boolean", &viaMethod)) {
        *value = (viaMethod & 0xFF) != 0;
        return 1;
    }
    if (IsNamed(name, "Value", "BooleanValue")) return ConvertObjectToBoolean(object, value) ? 1 : 0;
    return 0;
}

int32_t ZEFASetPropValueInt(RuntimeObject* object, const char* name, int32_t value)
{
    QZ_ENTRY_FRAME();
    FoundProperty p;
    if (FindProperty(object, name, true, &p) != kFound) return 0;
    switch (p.code) {
    case 'i':
    case 'c': reinterpret_cast<void (*)(RuntimeObject*, int32_t, int32_t)>(p.accessor)(object, p.parameter, value); return 1;
    case 'd':
        reinterpret_cast<void (*)(RuntimeObject*, int32_t, double)>(p.accessor)(object, p.parameter, (double)value);
        return 1;
    case 'f':
        reinterpret_cast<void (*)(RuntimeObject*, int32_t, float)>(p.accessor)(object, p.parameter, (float)value);
        return 1;
    default: return 0;
    }
}

int32_t ZEFASetPropValueDouble(RuntimeObject* object, const char* name, double value)
{
    QZ_ENTRY_FRAME();
    FoundProperty p;
    if (FindProperty(object, name, true, &p) != kFound) return 0;
    switch (p.code) {
    case 'i':
    case 'c':
        reinterpret_cast<void (*)(RuntimeObject*, int32_t, int32_t)>(p.accessor)(object, p.parameter, FPToInt(value));
        return 1;
    case 'd': reinterpret_cast<void (*)(RuntimeObject*, int32_t, double)>(p.accessor)(object, p.parameter, value); return 1;
    case 'f':
        reinterpret_cast<void (*)(RuntimeObject*, int32_t, float)>(p.accessor)(object, p.parameter, (float)value);
        return 1;
    default: return 0;
    }
}

int32_t ZEFASetPropValueString(RuntimeObject* object, const char* name, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    FoundProperty p;
    if (FindProperty(object, name, true, &p) != kFound || p.code != 's') return 0;
    reinterpret_cast<void (*)(RuntimeObject*, int32_t, stringStorage*)>(p.accessor)(object, p.parameter, value);
    return 1;
}

int32_t ZEFASetPropValueObject(RuntimeObject* object, const char* name, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    FoundProperty p;
    if (FindProperty(object, name, true, &p) != kFound || p.code != 'o') return 0;
    reinterpret_cast<void (*)(RuntimeObject*, int32_t, RuntimeObject*)>(p.accessor)(object, p.parameter, value);
    return 1;
}

int32_t ZEFASetPropValueBoolean(RuntimeObject* object, const char* name, bool value)
{
    QZ_ENTRY_FRAME();
    FoundProperty p;
    if (FindProperty(object, name, true, &p) != kFound || p.code != 'b') return 0;
    reinterpret_cast<void (*)(RuntimeObject*, int32_t, int32_t)>(p.accessor)(object, p.parameter, value ? 1 : 0);
    return 1;
}

}  // extern "C"

// Plug-ins read and write an object's properties by name. A property is
// found in the object's run-time class by the name of its link name
// ("Name%code"), whose type code says which kinds of value it takes; its
// accessors are the entry's own, or the generic field accessor of its type
// when the entry holds the marker 1. An object without such a property may
// still answer a read through a getter method of that name, or, for the
// names "Value" and the kind's own name, by converting itself.
#include "Common/plugins/PluginPropertyServices.h"
#include "Common/plugins/PluginMethodLookup.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/LinkTypeCodes.h"
#include "Universal/ByteStrings.h"
#include "Universal/QZString.h"

#include <string.h>

namespace {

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
        void* accessor = PropertyAccessorOf(forSetting ? entry.setter : entry.getter, found->code, forSetting);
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

template <typename T>
T CallGetter(const FoundProperty& p, RuntimeObject* object)
{
    return reinterpret_cast<T (*)(RuntimeObject*, int32_t)>(p.accessor)(object, p.parameter);
}

template <typename T>
void CallSetter(const FoundProperty& p, RuntimeObject* object, T value)
{
    reinterpret_cast<void (*)(RuntimeObject*, int32_t, T)>(p.accessor)(object, p.parameter, value);
}

// A read by name: the property when there is one (`readProperty` answers
// whether its kind is taken), else a getter method of the name whose
// declaration ends in `suffix`, else what `readItself` makes of the object.
template <typename T, typename ReadProperty, typename ReadItself>
int32_t GetValue(RuntimeObject* object, const char* name, T* value, const char* suffix, ReadProperty readProperty,
                 ReadItself readItself)
{
    if (!value) return 0;
    FoundProperty p;
    switch (FindProperty(object, name, false, &p)) {
    case kNoAccessor: return 0;
    case kFound: return readProperty(p) ? 1 : 0;
    case kNoProperty: break;
    }
    if (!object || !name) return 0;
    if (CallGetterMethod(object, name, suffix, value)) return 1;
    return readItself() ? 1 : 0;
}

// A write by name: `store` answers whether the property's kind is taken.
template <typename Store>
int32_t SetValue(RuntimeObject* object, const char* name, Store store)
{
    FoundProperty p;
    return FindProperty(object, name, true, &p) == kFound && store(p) ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t ZEFAGetPropValueInt(RuntimeObject* object, const char* name, int32_t* value)
{
    QZ_ENTRY_FRAME();
    return GetValue(
        object, name, value, "() as Integer",
        [&](const FoundProperty& p) {
            switch (p.code) {
            case 'i':
            case 'c': *value = CallGetter<int32_t>(p, object); return true;
            // Fractions are cut toward zero.
            case 'd': *value = FPToInt(CallGetter<double>(p, object)); return true;
            case 'f': *value = SingleToInt(CallGetter<float>(p, object)); return true;
            default: return false;
            }
        },
        [&] {
            if (IsNamed(name, "Value", "IntegerValue")) return ConvertObjectToInt(object, value);
            if (ustrcmpi(name, "Type") != 0) return false;
            *value = VarType(object);
            return true;
        });
}

int32_t ZEFAGetPropValueDouble(RuntimeObject* object, const char* name, double* value)
{
    QZ_ENTRY_FRAME();
    return GetValue(
        object, name, value, "() as Double",
        [&](const FoundProperty& p) {
            switch (p.code) {
            case 'i':
            case 'c': *value = CallGetter<int32_t>(p, object); return true;
            case 'd': *value = CallGetter<double>(p, object); return true;
            case 'f': *value = CallGetter<float>(p, object); return true;
            default: return false;
            }
        },
        [&] { return IsNamed(name, "Value", "DoubleValue") && ConvertObjectToDouble(object, value); });
}

int32_t ZEFAGetPropValueString(RuntimeObject* object, const char* name, stringStorage** value)
{
    QZ_ENTRY_FRAME();
    return GetValue(
        object, name, value, "() as String",
        [&](const FoundProperty& p) {
            if (p.code != 's') return false;
            *value = CallGetter<stringStorage*>(p, object);
            return true;
        },
        [&] { return IsNamed(name, "Value", "StringValue") && ConvertObjectToString(object, value); });
}

int32_t ZEFAGetPropValueObject(RuntimeObject* object, const char* name, RuntimeObject** value)
{
    QZ_ENTRY_FRAME();
    return GetValue(
        object, name, value, "() as Object",
        [&](const FoundProperty& p) {
            if (p.code != 'o') return false;
            *value = CallGetter<RuntimeObject*>(p, object);
            return true;
        },
        [&] {
            if (IsNamed(name, "Value", "ObjectValue")) {
                RuntimeLockObject(object);
                *value = object;
                return true;
            }
            return ustrcmpi(name, "DateValue") == 0 && ConvertObjectToDate(object, value);
        });
}

int32_t ZEFAGetPropValueBool(RuntimeObject* object, const char* name, bool* value)
{
    QZ_ENTRY_FRAME();
    return GetValue(
        object, name, value, "() as Boolean",
        [&](const FoundProperty& p) {
            if (p.code != 'b') return false;
            *value = CallGetter<int32_t>(p, object) != 0;
            return true;
        },
        [&] { return IsNamed(name, "Value", "BooleanValue") && ConvertObjectToBoolean(object, value); });
}

int32_t ZEFASetPropValueInt(RuntimeObject* object, const char* name, int32_t value)
{
    QZ_ENTRY_FRAME();
    return SetValue(object, name, [&](const FoundProperty& p) {
        switch (p.code) {
        case 'i':
        case 'c': CallSetter<int32_t>(p, object, value); return true;
        case 'd': CallSetter<double>(p, object, value); return true;
        case 'f': CallSetter<float>(p, object, (float)value); return true;
        default: return false;
        }
    });
}

int32_t ZEFASetPropValueDouble(RuntimeObject* object, const char* name, double value)
{
    QZ_ENTRY_FRAME();
    return SetValue(object, name, [&](const FoundProperty& p) {
        switch (p.code) {
        case 'i':
        case 'c': CallSetter<int32_t>(p, object, FPToInt(value)); return true;
        case 'd': CallSetter<double>(p, object, value); return true;
        case 'f': CallSetter<float>(p, object, (float)value); return true;
        default: return false;
        }
    });
}

int32_t ZEFASetPropValueString(RuntimeObject* object, const char* name, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    return SetValue(object, name, [&](const FoundProperty& p) {
        if (p.code != 's') return false;
        CallSetter<stringStorage*>(p, object, value);
        return true;
    });
}

int32_t ZEFASetPropValueObject(RuntimeObject* object, const char* name, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    return SetValue(object, name, [&](const FoundProperty& p) {
        if (p.code != 'o') return false;
        CallSetter<RuntimeObject*>(p, object, value);
        return true;
    });
}

int32_t ZEFASetPropValueBoolean(RuntimeObject* object, const char* name, bool value)
{
    QZ_ENTRY_FRAME();
    return SetValue(object, name, [&](const FoundProperty& p) {
        if (p.code != 'b') return false;
        CallSetter<int32_t>(p, object, value ? 1 : 0);
        return true;
    });
}

}  // extern "C"

// The services through which a plug-in looks into the run-time classes of
// the objects it is given: their methods and properties as declarations,
// functions found by prototype, and properties read and written by name.
// Link names are turned back into declarations, and declarations parsed
// into signatures that can be compared.
#include <math.h>

#include <string>

#include "Common/builtins/Variant.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicFunctions.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/plugins/LoadedClass.h"
#include "Common/plugins/PluginDeclaration.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kPluginFile[] = "../Common/plugin";

// The source name of a type code, and how many characters the code takes.
string TypeNameOfCode(const char* code, long* used)
{
    *used = 1;
    switch (*code) {
    case 'b': return string("Boolean");
    case 'c': return string("Color");
    case 'd': return string("Double");
    case 'f': return string("Single");
    case 'i': return string("Integer");
    case 's': return string("String");
    case 'o': {
        if (code[1] != '<') return string();
        const char* end = code + 2;
        while (*end && *end != '>') ++end;
        *used = (end - code) + (*end ? 1 : 0);
        return StringFromBytes(code + 2, end - code - 2, kEncodingASCII);
    }
    case 0: *used = 0; return string();
    default: return string();
    }
}

// A method of a run-time class as a plug-in sees it.
struct MethodInfo {
    void* function;
    string name;
    string core;  // name(parameters) [As type]
    bool isFunction;
    string Declaration() const { return string(isFunction ? "Function " : "Sub ") + core; }
};

// Reads a method's link name ([prefix.]["="]name%return%parameters). With
// `skipSelf` the first parameter (the object) is left out.
bool GetMethodInfo(const RuntimeTableEntry* entry, bool skipSelf, MethodInfo* out)
{
    if (!entry || !entry->name || !entry->function) return false;
    const char* link = stringStorage::CString(entry->name);
    const char* field = link;
    for (const char* p = link; *p; ++p) {
        if (*p == '.') field = p + 1;
    }
    const bool assigns = *field == '=';
    if (assigns) ++field;
    const char* firstPercent = field;
    while (*firstPercent && *firstPercent != '%') ++firstPercent;
    out->function = entry->function;
    out->name = StringFromBytes(field, firstPercent - field, kEncodingASCII);
    const char* returnCode = *firstPercent ? firstPercent + 1 : firstPercent;
    const char* secondPercent = returnCode;
    while (*secondPercent && *secondPercent != '%') ++secondPercent;
    const string returnType =
        secondPercent > returnCode ? StringFromBytes(returnCode, secondPercent - returnCode, kEncodingASCII) : string();
    out->isFunction = secondPercent > returnCode;
    const char* codes = *secondPercent ? secondPercent + 1 : secondPercent;

    std::string text = std::string(out->name.CString()) + "(";
    long lastParameterStart = -1;
    for (int i = 0; *codes; ++i) {
        std::string parameter;
        if (*codes == '&') {
            parameter = "ByRef ";
            ++codes;
        }
        parameter += "param" + std::to_string(i);
        if (*codes == 'A') {
            parameter += "()";
            ++codes;
        }
        long used = 0;
        parameter += std::string(" As ") + TypeNameOfCode(codes, &used).CString();
        codes += used;
        if (used == 0 && *codes) ++codes;  // never stall on an odd code
        if (skipSelf && i == 0) continue;
        lastParameterStart = (long)text.size();
        text += parameter;
        if (*codes) text += ", ";
    }
    // A trailing separator remains when the object was the last parameter.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) text.resize(text.size() - 2);
    if (assigns) {
        if (lastParameterStart < 0)
            DisplayRuntimeError(4, kPluginFile, 1795, "-1 != lastParamDeclStart", nullptr);
        else
            text.insert((size_t)lastParameterStart, "Assigns ");
    }
    text += ")";
    if (out->isFunction) {
        long used = 0;
        text += std::string(" As ") + TypeNameOfCode(returnType.CString(), &used).CString();
    }
    out->core = string(text.c_str());
    return true;
}

const RuntimeTableEntry* MethodEntry(RuntimeClass* cls, int32_t index)
{
    if (!cls || index < 0) return nullptr;
    if (index < cls->methodCount) return cls->methodTable ? &cls->methodTable[index] : nullptr;
    index -= cls->methodCount;
    if (index < cls->staticMethodCount) return cls->staticMethodTable ? &cls->staticMethodTable[index] : nullptr;
    return nullptr;
}

bool SameType(const PropertyType* a, const PropertyType* b)
{
    if (a == b) return true;
    if (!a || !b || a->kind != kArrayTypeKind || b->kind != kArrayTypeKind) return false;
    const ArrayPropertyType* x = static_cast<const ArrayPropertyType*>(a);
    const ArrayPropertyType* y = static_cast<const ArrayPropertyType*>(b);
    return x->elementType == y->elementType && x->dimensions == y->dimensions;
}

// The candidate's signature against the requested one.
bool SignaturesMatch(const PropertyMethod& wanted, const PropertyMethod& candidate)
{
    if (!wanted.name || !candidate.name || ustrcmpi(wanted.name, candidate.name) != 0) return false;
    const PropertyType* want = wanted.returnType;
    const PropertyType* got = candidate.returnType;
    if (want != got) {
        if (!want || !got || want->kind != kClassTypeKind || got->kind != kClassTypeKind) return false;
        if (!static_cast<const ObjectDefinition*>(got)->IsA(static_cast<const ObjectDefinition*>(want))) return false;
    }
    if (wanted.parameterCount != candidate.parameterCount) return false;
    for (int32_t i = 0; i < wanted.parameterCount; ++i) {
        const ObjectParameterTemplate& a = wanted.parameters[i];
        const ObjectParameterTemplate& b = candidate.parameters[i];
        if (!SameType(a.parameterType, b.parameterType) || (a.byRef != 0) != (b.byRef != 0)) return false;
    }
    return true;
}

// A parsed prototype, released with the object.
struct Prototype {
    PropertyMethod method;
    string name;
    bool parsed;
    explicit Prototype(const char* text)
    {
        method.Init();
        parsed = text && ParsePluginPrototype(text, &method, &name);
    }
    ~Prototype()
    {
        if (parsed) FreePluginParameters(method.parameters, method.parameterCount);
    }
    Prototype(const Prototype&) = delete;
    Prototype& operator=(const Prototype&) = delete;
};

void* LoadObjectMethod(RuntimeObject* object, const char* prototypeText)
{
    if (!object || !object->objectClass) return nullptr;
    Prototype wanted(prototypeText);
    if (!wanted.parsed) return nullptr;
    RuntimeClass* cls = object->objectClass;
    for (int32_t i = 0; i < cls->methodCount; ++i) {
        MethodInfo info;
        if (!GetMethodInfo(MethodEntry(cls, i), true, &info)) continue;
        if (ustrcmpi(info.name.CString(), wanted.name.CString()) != 0) continue;
        Prototype candidate(info.core.CString());
        if (candidate.parsed && SignaturesMatch(wanted.method, candidate.method)) return info.function;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Properties by name

enum ValueKind { kIntegerValue, kDoubleValue, kStringValue, kObjectValue, kBooleanValue };

struct FoundProperty {
    const RuntimePropertyEntry* entry;
    char code;  // the type code: b c d f i s o, or 0
};

// The first property whose name is the requested one (ignoring case).
bool FindProperty(RuntimeObject* object, const char* name, FoundProperty* out)
{
    if (!object || !object->objectClass || !name) return false;
    RuntimeClass* cls = object->objectClass;
    for (int32_t i = 0; cls->propertyTable && i < cls->propertyCount; ++i) {
        const RuntimePropertyEntry& entry = cls->propertyTable[i];
        if (!entry.linkName) continue;
        const char* link = stringStorage::CString(entry.linkName);
        const char* percent = link;
        while (*percent && *percent != '%') ++percent;
        const string propertyName = StringFromBytes(link, percent - link, kEncodingASCII);
        if (ustrcmpi(propertyName.CString(), name) != 0) continue;
        out->entry = &entry;
        out->code = *percent ? percent[1] : 0;
        return true;
    }
    return false;
}

// The accessor to call: a word of 1 stands for the generic field accessor
// of the property's type.
void* Getter(const FoundProperty& p)
{
    if (p.entry->getter != (void*)1) return p.entry->getter;
    switch (p.code) {
    case 'b': return (void*)boolGetter;
    case 'c': case 'i': return (void*)intGetter;
    case 'd': return (void*)doubleGetter;
    case 'f': return (void*)singleGetter;
    case 's': return (void*)stringGetter;
    case 'o': return (void*)objGetter;
    default: return nullptr;
    }
}

void* Setter(const FoundProperty& p)
{
    if (p.entry->setter != (void*)1) return p.entry->setter;
    switch (p.code) {
    case 'b': return (void*)boolSetter;
    case 'c': case 'i': return (void*)intSetter;
    case 'd': return (void*)doubleSetter;
    case 'f': return (void*)singleSetter;
    case 's': return (void*)stringSetter;
    case 'o': return (void*)objSetter;
    default: return nullptr;
    }
}

// A value of any kind on its way in or out.
struct Value {
    int32_t integer = 0;
    double number = 0;
    stringStorage* text = nullptr;
    RuntimeObject* object = nullptr;
};

// Cuts toward zero; outside the 32-bit range the lowest integer.
int32_t IntegerOf(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return (int32_t)d;
}

bool ReadProperty(RuntimeObject* object, const FoundProperty& p, ValueKind kind, Value* out)
{
    void* getter = Getter(p);
    if (!getter) return false;
    const int32_t parameter = p.entry->parameter;
    const bool integral = p.code == 'i' || p.code == 'c';
    const bool floating = p.code == 'd' || p.code == 'f';
    double d = 0;
    if (p.code == 'd') d = reinterpret_cast<double (*)(RuntimeObject*, int32_t)>(getter)(object, parameter);
    if (p.code == 'f') d = reinterpret_cast<float (*)(RuntimeObject*, int32_t)>(getter)(object, parameter);
    switch (kind) {
    case kIntegerValue:
        if (integral) {
            out->integer = reinterpret_cast<int32_t (*)(RuntimeObject*, int32_t)>(getter)(object, parameter);
            return true;
        }
        if (!floating) return false;
        out->integer = IntegerOf(d);
        return true;
    case kDoubleValue:
        if (integral) {
            out->number = reinterpret_cast<int32_t (*)(RuntimeObject*, int32_t)>(getter)(object, parameter);
            return true;
        }
        if (!floating) return false;
        out->number = d;
        return true;
    case kStringValue:
        if (p.code != 's') return false;
        out->text = reinterpret_cast<stringStorage* (*)(RuntimeObject*, int32_t)>(getter)(object, parameter);
        return true;
    case kObjectValue:
        if (p.code != 'o') return false;
        out->object = reinterpret_cast<RuntimeObject* (*)(RuntimeObject*, int32_t)>(getter)(object, parameter);
        return true;
    case kBooleanValue:
        if (p.code != 'b') return false;
        out->integer = (uint8_t)reinterpret_cast<int32_t (*)(RuntimeObject*, int32_t)>(getter)(object, parameter);
        return true;
    }
    return false;
}

const char* const kSuffixes[] = {"() as Integer", "() as Double", "() as String", "() as Object", "() as Boolean"};
const char* const kOwnNames[] = {"IntegerValue", "DoubleValue", "StringValue", "ObjectValue", "BooleanValue"};

// A getter method of that name and type, called.
bool CallGetterMethod(RuntimeObject* object, const char* name, ValueKind kind, Value* out)
{
    const string prototype = string(name) + string(kSuffixes[kind]);
    void* method = LoadObjectMethod(object, prototype.CString());
    if (!method) return false;
    switch (kind) {
    case kIntegerValue: out->integer = reinterpret_cast<int32_t (*)(RuntimeObject*)>(method)(object); break;
    case kDoubleValue: out->number = reinterpret_cast<double (*)(RuntimeObject*)>(method)(object); break;
    case kStringValue: out->text = reinterpret_cast<stringStorage* (*)(RuntimeObject*)>(method)(object); break;
    case kObjectValue: out->object = reinterpret_cast<RuntimeObject* (*)(RuntimeObject*)>(method)(object); break;
    case kBooleanValue:
        out->integer = (uint8_t)reinterpret_cast<int32_t (*)(RuntimeObject*)>(method)(object);
        break;
    }
    return true;
}

// The object itself as a value of that kind (it may be a Variant).
bool ConvertItself(RuntimeObject* object, ValueKind kind, Value* out)
{
    switch (kind) {
    case kIntegerValue: return ConvertObjectToInt(object, &out->integer);
    case kDoubleValue: return ConvertObjectToDouble(object, &out->number);
    case kStringValue: return ConvertObjectToString(object, &out->text);
    case kObjectValue:
        RuntimeLockObject(object);
        out->object = object;
        return true;
    case kBooleanValue: {
        bool b = false;
        if (!ConvertObjectToBoolean(object, &b)) return false;
        out->integer = b ? 1 : 0;
        return true;
    }
    }
    return false;
}

bool GetValue(RuntimeObject* object, const char* name, ValueKind kind, Value* out)
{
    if (!object || !name || !out) return false;
    FoundProperty p;
    if (FindProperty(object, name, &p)) return ReadProperty(object, p, kind, out);
    // A getter method of that name serves as the property: what it gave is
    // the value, so the read succeeded.
    if (CallGetterMethod(object, name, kind, out)) return true;
    if (ustrcmpi(name, "Value") == 0 || ustrcmpi(name, kOwnNames[kind]) == 0) return ConvertItself(object, kind, out);
    if (kind == kIntegerValue && ustrcmpi(name, "Type") == 0) {
        out->integer = VarType(object);
        return true;
    }
    if (kind == kObjectValue && ustrcmpi(name, "DateValue") == 0) return ConvertObjectToDate(object, &out->object);
    return false;
}

bool SetValue(RuntimeObject* object, const char* name, ValueKind kind, const Value& in)
{
    FoundProperty p;
    if (!object || !name || !FindProperty(object, name, &p)) return false;
    void* setter = Setter(p);
    if (!setter) return false;
    const int32_t parameter = p.entry->parameter;
    const bool integral = p.code == 'i' || p.code == 'c';
    auto setInteger = reinterpret_cast<void (*)(RuntimeObject*, int32_t, int32_t)>(setter);
    switch (kind) {
    case kIntegerValue:
    case kDoubleValue: {
        const double d = kind == kIntegerValue ? (double)in.integer : in.number;
        if (integral)
            setInteger(object, parameter, kind == kIntegerValue ? in.integer : IntegerOf(d));
        else if (p.code == 'd')
            reinterpret_cast<void (*)(RuntimeObject*, int32_t, double)>(setter)(object, parameter, d);
        else if (p.code == 'f')
            reinterpret_cast<void (*)(RuntimeObject*, int32_t, float)>(setter)(object, parameter, (float)d);
        else
            return false;
        return true;
    }
    case kStringValue:
        if (p.code != 's') return false;
        reinterpret_cast<void (*)(RuntimeObject*, int32_t, stringStorage*)>(setter)(object, parameter, in.text);
        return true;
    case kObjectValue:
        if (p.code != 'o') return false;
        reinterpret_cast<void (*)(RuntimeObject*, int32_t, RuntimeObject*)>(setter)(object, parameter, in.object);
        return true;
    case kBooleanValue:
        if (p.code != 'b') return false;
        setInteger(object, parameter, in.integer ? 1 : 0);
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

int32_t ZEFACountClassMethods(RuntimeClass* cls)
{
    QZ_ENTRY_FRAME();
    if (!cls) {
        DisplayRuntimeError(4, kPluginFile, 1648, "classDef", nullptr);
        return 0;
    }
    return cls->methodCount + cls->staticMethodCount;
}

int32_t ZEFAGetClassMethod(RuntimeClass* cls, int32_t index, void** outFunction, stringStorage** outDeclaration)
{
    QZ_ENTRY_FRAME();
    MethodInfo info;
    if (!GetMethodInfo(MethodEntry(cls, index), false, &info)) return 0;
    if (outFunction) *outFunction = info.function;
    if (outDeclaration) *outDeclaration = info.Declaration().ExtractStringStorage();
    return 1;
}

int32_t ZEFACountClassProperties(RuntimeClass* cls)
{
    QZ_ENTRY_FRAME();
    return cls && cls->propertyTable ? cls->propertyCount : 0;
}

int32_t ZEFAGetClassProperty(RuntimeClass* cls, int32_t index, void** outGetter, void** outSetter,
                             int32_t* outParameter, stringStorage** outDeclaration)
{
    QZ_ENTRY_FRAME();
    if (!cls || !cls->propertyTable || index < 0 || index >= cls->propertyCount) return 0;
    const RuntimePropertyEntry& entry = cls->propertyTable[index];
    const char* link = stringStorage::CString(entry.linkName);
    const char* percent = link;
    while (*percent && *percent != '%') ++percent;
    FoundProperty p = {&entry, *percent ? percent[1] : (char)0};
    if (outGetter) *outGetter = Getter(p);
    if (outSetter) *outSetter = Setter(p);
    if (outParameter) *outParameter = entry.parameter;
    if (outDeclaration) {
        long used = 0;
        const string type = *percent ? TypeNameOfCode(percent + 1, &used) : string();
        *outDeclaration = (StringFromBytes(link, percent - link, kEncodingASCII) + string(" As ") + type)
                              .ExtractStringStorage();
    }
    return 1;
}

void* ZEFALoadGlobalMethod(const char*, const char* prototypeText)
{
    QZ_ENTRY_FRAME();
    Prototype wanted(prototypeText);
    if (!wanted.parsed) return nullptr;
    const long count = CountIntrinsicFunctions();
    for (long i = 0; i < count; ++i) {
        PropertyMethod* candidate = GetIntrinsicFunction(i);
        if (candidate && SignaturesMatch(wanted.method, *candidate)) return candidate->implementations[0].function;
    }
    return nullptr;
}

void* ZEFALoadObjectMethod(RuntimeObject* object, const char* prototypeText)
{
    QZ_ENTRY_FRAME();
    return LoadObjectMethod(object, prototypeText);
}

int32_t ZEFAGetPropValueInt(RuntimeObject* object, const char* name, int32_t* out)
{
    QZ_ENTRY_FRAME();
    Value v;
    if (!out || !GetValue(object, name, kIntegerValue, &v)) return 0;
    *out = v.integer;
    return 1;
}

int32_t ZEFAGetPropValueDouble(RuntimeObject* object, const char* name, double* out)
{
    QZ_ENTRY_FRAME();
    Value v;
    if (!out || !GetValue(object, name, kDoubleValue, &v)) return 0;
    *out = v.number;
    return 1;
}

int32_t ZEFAGetPropValueString(RuntimeObject* object, const char* name, stringStorage** out)
{
    QZ_ENTRY_FRAME();
    Value v;
    if (!out || !GetValue(object, name, kStringValue, &v)) return 0;
    *out = v.text;
    return 1;
}

int32_t ZEFAGetPropValueObject(RuntimeObject* object, const char* name, RuntimeObject** out)
{
    QZ_ENTRY_FRAME();
    Value v;
    if (!out || !GetValue(object, name, kObjectValue, &v)) return 0;
    *out = v.object;
    return 1;
}

int32_t ZEFAGetPropValueBool(RuntimeObject* object, const char* name, uint8_t* out)
{
    QZ_ENTRY_FRAME();
    Value v;
    if (!out || !GetValue(object, name, kBooleanValue, &v)) return 0;
    *out = (uint8_t)v.integer;
    return 1;
}

int32_t ZEFASetPropValueInt(RuntimeObject* object, const char* name, int32_t value)
{
    QZ_ENTRY_FRAME();
    Value v;
    v.integer = value;
    return SetValue(object, name, kIntegerValue, v) ? 1 : 0;
}

int32_t ZEFASetPropValueDouble(RuntimeObject* object, const char* name, double value)
{
    QZ_ENTRY_FRAME();
    Value v;
    v.number = value;
    return SetValue(object, name, kDoubleValue, v) ? 1 : 0;
}

int32_t ZEFASetPropValueString(RuntimeObject* object, const char* name, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    Value v;
    v.text = value;
    return SetValue(object, name, kStringValue, v) ? 1 : 0;
}

int32_t ZEFASetPropValueObject(RuntimeObject* object, const char* name, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    Value v;
    v.object = value;
    return SetValue(object, name, kObjectValue, v) ? 1 : 0;
}

int32_t ZEFASetPropValueBoolean(RuntimeObject* object, const char* name, int32_t value)
{
    QZ_ENTRY_FRAME();
    Value v;
    v.integer = (uint8_t)value;
    return SetValue(object, name, kBooleanValue, v) ? 1 : 0;
}

}  // extern "C"

// Plug-ins fetch the function of a framework global function or of an
// object's method by a prototype text such as "GetRelative(saveInfo as
// String) as FolderItem": the prototype and each candidate are read as
// plug-in declarations and their signatures compared. An object's methods
// are known by their link names only, so each candidate's declaration is
// first written back from its link name.
#include "Common/plugins/PluginMethodLookup.h"
#include "Common/kernel/IntrinsicFunctions.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/LinkTypeCodes.h"
#include "Common/plugins/PluginDeclaration.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"
#include "Universal/TextEncodings.h"
#include "Universal/ValueStrings.h"

namespace {

// A parsed declaration that frees its parameters.
struct ParsedDeclaration {
    PluginDeclaration declaration{};
    bool parsed = false;

    explicit ParsedDeclaration(const char* text) : parsed(text && ParsePluginDeclaration(text, &declaration)) {}
    ~ParsedDeclaration()
    {
        if (parsed) FreePluginParameters(declaration.parameters, declaration.parameterCount);
    }
    ParsedDeclaration(const ParsedDeclaration&) = delete;
    ParsedDeclaration& operator=(const ParsedDeclaration&) = delete;
};

bool IsClassType(const PropertyType* type)
{
    return type && type->kind == kClassTypeKind;
}

bool SameType(const PropertyType* a, const PropertyType* b)
{
    if (a == b) return true;
    if (!a || !b || a->kind != kArrayTypeKind || b->kind != kArrayTypeKind) return false;
    return SameType(static_cast<const ArrayPropertyType*>(a)->elementType,
                    static_cast<const ArrayPropertyType*>(b)->elementType);
}

// The candidate returns what was asked for, or a subclass of the class
// asked for.
bool ReturnMatches(const PropertyType* requested, const PropertyType* candidate)
{
    if (requested == candidate) return true;
    if (!IsClassType(requested) || !IsClassType(candidate)) return false;
    for (const ObjectDefinition* c = static_cast<const ObjectDefinition*>(candidate); c; c = c->super) {
        if (c == requested) return true;
    }
    return false;
}

bool SignaturesMatch(const PluginDeclaration& requested, const string& candidateName,
                     const PropertyType* candidateReturn, const ObjectParameterTemplate* candidateParameters,
                     int32_t candidateCount)
{
    if (requested.name.Compare(candidateName) != 0) return false;
    if (!ReturnMatches(requested.returnType, candidateReturn)) return false;
    if (requested.parameterCount != candidateCount) return false;
    for (int32_t i = 0; i < candidateCount; ++i) {
        const ObjectParameterTemplate& want = requested.parameters[i];
        const ObjectParameterTemplate& have = candidateParameters[i];
        if (!SameType(want.parameterType, have.parameterType) || (want.byRef != 0) != (have.byRef != 0))
            return false;
    }
    return true;
}

// The method's name and its declaration ("Function Name(param1 As String)
// As FolderItem"), written from its link name: the last "."-separated
// field holds an optional "=" (an Assigns method), the name, "%", the
// return code, "%" and the parameter codes, the first of which is the
// object itself when `skipSelf` is set. False for an entry without a
// function or a link name.
bool GetMethodInfo(const RuntimeTableEntry& entry, bool skipSelf, string* name, string* declaration)
{
    if (!entry.function || !entry.name) return false;
    const string linkName(entry.name);
    const char* text = linkName.CString();
    const char* end = text + linkName.Length();
    for (const char* p = text; p < end; ++p) {
        if (*p == '.') text = p + 1;
    }
    bool assigns = false;
    if (text < end && *text == '=') {
        assigns = true;
        ++text;
    }
    const char* nameEnd = text;
    while (nameEnd < end && *nameEnd != '%') ++nameEnd;
    *name = StringFromBytes(text, nameEnd - text, kEncodingASCII);
    if (!declaration) return true;
    const char* codes = nameEnd < end ? nameEnd + 1 : end;
    const char* returnEnd = codes;
    while (returnEnd < end && *returnEnd != '%') ++returnEnd;
    const char* returnCodes = codes;
    const string returnName = returnEnd > codes ? TypeNameOfCode(returnCodes, returnEnd) : string();
    codes = returnEnd < end ? returnEnd + 1 : end;

    string params;
    long lastParamStart = -1;
    for (int i = 0; codes < end; ++i) {
        string param;
        if (*codes == '&') {
            param = string("ByRef ");
            ++codes;
        }
        param += string("param") + ultoa(i);
        if (codes < end && *codes == 'A') {
            param += string("()");
            ++codes;
        }
        if (codes >= end) break;
        param += string(" As ") + TypeNameOfCode(codes, end);
        if (skipSelf && i == 0) continue;
        if (!params.IsEmpty()) params += string(", ");
        lastParamStart = params.Length();
        params += param;
    }
    if (assigns) {
        if (lastParamStart < 0) {
            DisplayRuntimeError(4, "../Common/plugin", 1795, "-1 != lastParamDeclStart", nullptr);
        } else {
            params = left(params, lastParamStart) + string("Assigns ") + mid(params, lastParamStart);
        }
    }
    string out = string(returnName.IsEmpty() ? "Sub " : "Function ") + *name + string("(") + params + string(")");
    if (!returnName.IsEmpty()) out += string(" As ") + returnName;
    *declaration = out;
    return true;
}

// The function of the first of `count` entries whose declaration matches.
void* FindMatchingMethod(const RuntimeTableEntry* entries, int32_t count, const PluginDeclaration& requested)
{
    for (int32_t i = 0; entries && i < count; ++i) {
        string name;
        if (!GetMethodInfo(entries[i], true, &name, nullptr) || name.Compare(requested.name) != 0) continue;
        string declaration;
        GetMethodInfo(entries[i], true, &name, &declaration);
        ParsedDeclaration candidate(declaration.CString());
        if (!candidate.parsed) continue;
        const PluginDeclaration& have = candidate.declaration;
        if (SignaturesMatch(requested, have.name, have.returnType, have.parameters, have.parameterCount))
            return entries[i].function;
    }
    return nullptr;
}

}  // namespace

extern "C" {

void* ZEFALoadGlobalMethod(const char*, const char* prototype)
{
    QZ_ENTRY_FRAME();
    ParsedDeclaration requested(prototype);
    if (!requested.parsed) return nullptr;
    const long count = CountIntrinsicFunctions();
    for (long i = 0; i < count; ++i) {
        const PropertyMethod* function = GetIntrinsicFunction(i);
        if (!function || !function->name) continue;
        if (SignaturesMatch(requested.declaration, string(function->name), function->returnType,
                            function->parameters, function->parameterCount))
            return function->implementations[0].function;
    }
    return nullptr;
}

void* ZEFALoadObjectMethod(RuntimeObject* object, const char* prototype)
{
    QZ_ENTRY_FRAME();
    if (!object || !object->objectClass) return nullptr;
    ParsedDeclaration requested(prototype);
    if (!requested.parsed) return nullptr;
    const RuntimeClass* cls = object->objectClass;
    void* found = FindMatchingMethod(cls->methodTable, cls->methodCount, requested.declaration);
    if (!found) found = FindMatchingMethod(cls->staticMethodTable, cls->staticMethodCount, requested.declaration);
    return found;
}

}  // extern "C"

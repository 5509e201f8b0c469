// The services through which a plug-in looks into the run-time classes of
// the objects it is given: their methods and properties as declarations,
// turned back from their link names.
#include "Common/plugins/PluginReflection.h"

#include <string.h>

#include <string>

#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/LinkTypeCodes.h"
#include "Universal/QZString.h"
#include "Universal/TextEncodings.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

namespace {

// Turns the link names in a class's method and property tables into readable declarations for
// plug-ins. A caller first asks for a count, then passes each index from 0 up to that count.
// Method indexes go through MethodEntry, which joins two tables into one numbering, and
// GetMethodInfo, which parses the name into a MethodInfo; properties are parsed where they are
// fetched. No state is kept between calls, and a failed lookup returns 0 with the caller's outputs
// untouched.
const char kPluginFile[] = "../Common/plugin";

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
    // An entry lacking a name or a function is refused before `out` is written, so a lookup can
    // fail even for an index within the count.
    if (!entry || !entry->name || !entry->function) return false;
    const char* link = stringStorage::CString(entry->name);
    const char* field = link;
    // Each dot moves `field` on, so the text after the last one is kept: "a.b.Foo" gives "Foo".
    for (const char* p = link; *p; ++p) {
        if (*p == '.') field = p + 1;
    }
    const bool assigns = *field == '=';
    if (assigns) ++field;
    const char* firstPercent = field;
    while (*firstPercent && *firstPercent != '%') ++firstPercent;
    out->function = entry->function;
    out->name = StringFromBytes(field, firstPercent - field, kEncodingASCII);
    // Without a percent sign this stays on the terminating NUL, so the return type and parameters
    // come out empty: "Foo" alone becomes "Sub Foo()".
    const char* returnCode = *firstPercent ? firstPercent + 1 : firstPercent;
    const char* secondPercent = returnCode;
    while (*secondPercent && *secondPercent != '%') ++secondPercent;
    const string returnType =
        secondPercent > returnCode ? StringFromBytes(returnCode, secondPercent - returnCode, kEncodingASCII) : string();
    // Two percent signs with nothing between them mean no return type, which makes the method a
    // Sub.
    out->isFunction = secondPercent > returnCode;
    const char* codes = *secondPercent ? secondPercent + 1 : secondPercent;
    const char* const codesEnd = codes + strlen(codes);

    std::string text = std::string(out->name.CString()) + "(";
    // Offset in `text` of the last parameter written, or -1 while there is none; "Assigns " is
    // inserted there later.
    long lastParameterStart = -1;
    // The loop ends only at the NUL, so it depends on TypeNameOfCode moving `codes` past the type
    // it reads.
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
        parameter += std::string(" As ") + TypeNameOfCode(codes, codesEnd).CString();
        // Skipped only after its codes are consumed, so the next parameter is read from the right
        // place and still named param1.
        if (skipSelf && i == 0) continue;
        lastParameterStart = (long)text.size();
        text += parameter;
        if (*codes) text += ", ";
    }
    // A trailing separator remains when the object was the last parameter.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) text.resize(text.size() - 2);
    // A name marked "=" is called by assignment, and its last parameter takes the assigned value:
    // two parameters give "Foo(param0 As X, Assigns param1 As Y)".
    if (assigns) {
        if (lastParameterStart < 0)
            DisplayRuntimeError(4, kPluginFile, 1795, "-1 != lastParamDeclStart", nullptr);
        else
            text.insert((size_t)lastParameterStart, "Assigns ");
    }
    text += ")";
    if (out->isFunction) {
        const char* code = returnType.CString();
        text += std::string(" As ") + TypeNameOfCode(code, code + returnType.Length()).CString();
    }
    out->core = string(text.c_str());
    return true;
}

// Static methods are numbered after the others: with a methodCount of 3, index 4 is entry 1 of the
// static table.
const RuntimeTableEntry* MethodEntry(RuntimeClass* cls, int32_t index)
{
    if (!cls || index < 0) return nullptr;
    if (index < cls->methodCount) return cls->methodTable ? &cls->methodTable[index] : nullptr;
    index -= cls->methodCount;
    if (index < cls->staticMethodCount) return cls->staticMethodTable ? &cls->staticMethodTable[index] : nullptr;
    return nullptr;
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
    // The same conditions that make the count 0 are refused here, so the two functions agree on
    // which indexes exist.
    if (!cls || !cls->propertyTable || index < 0 || index >= cls->propertyCount) return 0;
    const RuntimePropertyEntry& entry = cls->propertyTable[index];
    const char* link = stringStorage::CString(entry.linkName);
    const char* percent = link;
    while (*percent && *percent != '%') ++percent;
    // The first character of the type code, or 0 when the link name has no percent sign; it is
    // passed on when both accessors are looked up.
    const char code = *percent ? percent[1] : (char)0;
    if (outGetter) *outGetter = PropertyAccessorOf(entry.getter, code, false);
    if (outSetter) *outSetter = PropertyAccessorOf(entry.setter, code, true);
    if (outParameter) *outParameter = entry.parameter;
    if (outDeclaration) {
        // Used only if a percent sign was found; otherwise it points beyond the terminating NUL.
        const char* codes = percent + 1;
        const string type = *percent ? TypeNameOfCode(codes, codes + strlen(codes)) : string();
        *outDeclaration = (StringFromBytes(link, percent - link, kEncodingASCII) + string(" As ") + type)
                              .ExtractStringStorage();
    }
    return 1;
}

}  // extern "C"

// The text forms derived from class descriptions: type names, link codes,
// link names of methods and properties, and source prototypes. Compiled
// images look framework members up by these link names, so every character
// here is part of the contract with them.
#include "Common/kernel/ObjectDefinition.h"

#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kObjectsFile[] = "../Common/objects";

// Pairs a built-in type's name with the code that stands for it in link names.
struct TypeCode {
    const char* typeName;
    const char* code;
};

// Looked up without regard to case, first match wins. Changing a code changes the link name of
// every member whose signature uses that type.
const TypeCode kBuiltinCodes[] = {
    {"String", "s"}, {"Integer", "i"}, {"Boolean", "b"}, {"Single", "f"}, {"Double", "d"},
    {"Color", "c"},  {"Ptr", "p"},     {"CString", "z"}, {"PString", "l"}, {"WindowPtr", "w"},
};

// Null-tolerant form of GetName: a missing type gives empty text, so a caller that has just
// reported one can still finish its string.
string TypeName(const PropertyType* type)
{
    return type ? type->GetName() : string();
}

string TypeCodeOf(const PropertyType* type)
{
    return type ? type->BuildLinkNameTypeCode() : string();
}

}  // namespace

// Builds the source spelling of a type. An array appends "()" to its element's name, so an array
// of Integer gives "Integer()"; an array without an element type is reported and gives "()".
string PropertyType::GetName() const
{
    switch (kind) {
    case kBuiltinTypeKind: {
        const char* name = static_cast<const BuiltinPropertyType*>(this)->name;
        return name ? string(name) : string();
    }
    case kArrayTypeKind: {
        const PropertyType* element = static_cast<const ArrayPropertyType*>(this)->elementType;
        if (!element) DisplayRuntimeError(4, kObjectsFile, 508, "atype->elementType", nullptr);
        return TypeName(element) + string("()");
    }
    case kClassTypeKind:
        return static_cast<const ObjectDefinition*>(this)->className;
    default:
        return string();
    }
}

// Builds the compact code used inside link names, recursing through arrays: Integer gives "i", an
// array of Integer "ai", a class Window "o<Window>".
string PropertyType::BuildLinkNameTypeCode() const
{
    switch (kind) {
    case kBuiltinTypeKind: {
        const char* name = static_cast<const BuiltinPropertyType*>(this)->name;
        for (const TypeCode& entry : kBuiltinCodes) {
            if (name && ustrcmpi(name, entry.typeName) == 0) return string(entry.code);
        }
        // Form, OSType and Short never appear in a member's signature.
        DisplayRuntimeError(4, kObjectsFile, 551, "0", nullptr);
        return string();
    }
    case kArrayTypeKind:
        return string("a") + TypeCodeOf(static_cast<const ArrayPropertyType*>(this)->elementType);
    case kNamedTypeKind:
    case kClassTypeKind:
        return string("o<") + GetName() + string(">");
    default:
        return string();
    }
}

// ---------------------------------------------------------------------------
// Methods

string ObjectMethod::BuildLinkName(const ObjectDefinition* owner) const
{
    // The layout is name%return%owner, then the parameters with no separator. Foo(a As Integer,
    // ByRef b As String) As Boolean on a class Window gives "Foo%b%o<Window>i&s". Both percent
    // signs stay when there is no return type or owner, so a global Sub Foo gives "Foo%%".
    string out = name + string("%");
    if (record.returnType) out += record.returnType->BuildLinkNameTypeCode();
    out += string("%");
    if (owner) out += owner->BuildLinkNameTypeCode();
    for (int32_t i = 0; record.parameters && i < record.parameterCount; ++i) {
        const ObjectParameterTemplate& param = record.parameters[i];
        if (param.byRef) out += string("&");
        // A parameter without a type is reported and adds no type code, though a ByRef mark
        // already written stays.
        if (!param.parameterType) {
            string message = name + string(" has a null parameter type ptr");
            DisplayRuntimeError(4, kObjectsFile, 744, "param->parameterType", message.CString());
            continue;
        }
        out += param.parameterType->BuildLinkNameTypeCode();
    }
    return out;
}

// Without parameter records the stored text is the only source and is returned as it stands.
string ObjectMethod::BuildPrototypeParams() const
{
    if (!record.parameters || record.parameterCount <= 0) return parameterText;
    string out;
    const int32_t last = record.parameterCount - 1;
    for (int32_t i = 0; i <= last; ++i) {
        const ObjectParameterTemplate& param = record.parameters[i];
        if (i > 0) out += string(", ");
        if (i == 0 && (record.declarationKind == kMethodExtends || record.declarationKind == kMethodExtendsAssigns))
            out += string("Extends ");
        // Tested separately from the first position because one parameter can be both first and
        // last; it then reads "Extends Assigns ".
        if (i == last && (record.declarationKind == kMethodAssigns || record.declarationKind == kMethodExtendsAssigns))
            out += string("Assigns ");
        if (param.byRef) out += string("ByRef ");
        out += string(param.name);
        const PropertyType* type = param.parameterType;
        // For an array the brackets follow the parameter's name, not its type: "v() As Integer".
        if (type && type->kind == kArrayTypeKind) {
            out += string("() As ");
            out += TypeName(static_cast<const ArrayPropertyType*>(type)->elementType);
        } else {
            out += string(" As ");
            out += TypeName(type);
        }
    }
    return out;
}

string ObjectMethod::BuildPrototypeReturn() const
{
    return record.returnType ? record.returnType->GetName() : returnText;
}

// Called for its side effect: ReturnText fills both cached texts.
const string& ObjectMethod::ParameterText() const
{
    ReturnText();
    return parameterText;
}

// Fills both texts on the first request and hands out a reference to the cached member, valid only
// while this method object lives.
const string& ObjectMethod::ReturnText() const
{
    if (textsPending) {
        textsPending = false;
        // In FillMethods' order: the return text first.
        returnText = BuildPrototypeReturn();
        parameterText = BuildPrototypeParams();
    }
    return returnText;
}

// Yields, for example, "Private Function Foo(i As Integer) As String". An empty return text
// decides both the word Sub and the absence of the "As" part.
string ObjectMethod::BuildPrototype() const
{
    string out;
    if (userFlags & kUserFlagPrivate)
        out = string("Private ");
    else if (userFlags & kUserFlagProtected)
        out = string("Protected ");
    string returns = BuildPrototypeReturn();
    out += string(returns.IsEmpty() ? "Sub " : "Function ");
    out += name;
    out += string("(");
    out += BuildPrototypeParams();
    out += string(")");
    if (!returns.IsEmpty()) out += string(" As ") + returns;
    return out;
}

// Also true for a method without parameters.
bool ObjectMethod::ContainsOnlyDefaultParameters() const
{
    for (int32_t i = 0; record.parameters && i < record.parameterCount; ++i) {
        if (!record.parameters[i].hasDefault) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Properties

string InstanceVariable::BuildLinkName() const
{
    // The type code comes straight after the first "%", where the mass property setter looks for
    // its type letter: an Integer property Left gives "Left%i".
    return name + string("%") + TypeCodeOf(type);
}

string InstanceVariable::BuildDeclaration() const
{
    // A stored declaration is returned unchanged, with no scope word added from the flags.
    if (!declaration.IsEmpty()) return declaration;
    // No line is known for this check: nothing in this program declares a
    // property without a type.
    if (!type) DisplayRuntimeError(4, kObjectsFile, 0, "varType", nullptr);
    string out;
    if (userFlags & kUserFlagPrivate)
        out = string("Private ");
    else if (userFlags & kUserFlagProtected)
        out = string("Protected ");
    return out + name + string(" As ") + TypeName(type);
}

bool InstanceVariable::IsArray() const
{
    // Compares addresses, not kinds: a typed property counts as an array only when its type is the
    // array type held in this same object.
    if (type) return type == &ownArrayType;
    // A user variable declared with "(" before any comment mark.
    const char* text = declaration.CString();
    for (long i = 0; i < declaration.Length(); ++i) {
        if (text[i] == '(') return true;
        // Looking one character ahead is within bounds at the last character, since it meets the
        // terminating null. "x As Integer ' (old)" stops at the quote and is no array.
        if (text[i] == '\'' || (text[i] == '/' && text[i + 1] == '/')) return false;
    }
    return false;
}

// Arrays are hidden whatever their flags. A user variable is hidden unless its flag shows it,
// while any other property is shown unless a template flag hides it.
bool InstanceVariable::IsVisibleInIDE() const
{
    if (IsArray()) return false;
    if (IsUserVariable()) return (userFlags & kUserFlagShownInIDE) != 0;
    return (systemFlags & (kTemplateHiddenRuntimeOnly | kTemplateHidden)) == 0;
}

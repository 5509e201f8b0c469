// The built-in property type records and their value operations.
#include "Common/kernel/BuiltinTypes.h"

#include "Universal/ByteStrings.h"
#include "Universal/NumberFormatting.h"
#include "Universal/NumberText.h"
#include "Universal/ValueStrings.h"

namespace {

// A String value is the address of its stringStorage held in an int32_t, which relies on 32-bit
// pointers. StringFromText makes the reverse conversion.
string StringToText(int32_t value)
{
    return string(reinterpret_cast<stringStorage*>(value));
}

int32_t StringFromText(const string& text)
{
    return reinterpret_cast<int32_t>(text.ExtractStringStorage());
}

// Release and retain work on the storage's reference count. String is the only type with these two
// operations, since the values of the others are not counted here.
void StringRelease(int32_t value)
{
    stringStorage::RemoveReference(reinterpret_cast<stringStorage*>(value));
}

void StringRetain(int32_t value)
{
    stringStorage::AddReference(reinterpret_cast<stringStorage*>(value));
}

string IntegerToText(int32_t value)
{
    return ultoa(value);
}

int32_t IntegerFromText(const string& text)
{
    return (int32_t)uatol(text.CString(), text.Length());
}

string BooleanToText(int32_t value)
{
    return string(value ? "True" : "False");
}

// Only a match with "True" gives 1; other text, such as "1", "Yes" or an empty string, reads as
// False.
int32_t BooleanFromText(const string& text)
{
    return ustrcmpi(text.CString(), text.Length(), "True", 4) == 0;
}

string SingleToText(int32_t value)
{
    float single;
    // The value carries the bits of the float, not a number to convert: 0x3F800000 must come out
    // as 1.0, whereas a plain cast would give 1065353216.
    umemcpy(&single, &value, sizeof single);
    return doubleStr(single, -1, 7);
}

}  // namespace

extern "C" {
// After the kind and the name come the operations: to text, from text, release, retain. A null
// entry means the type lacks that operation, so test it before calling.
BuiltinPropertyType stringType = {{kBuiltinTypeKind}, "String", StringToText, StringFromText, StringRelease, StringRetain};
BuiltinPropertyType integerType = {{kBuiltinTypeKind}, "Integer", IntegerToText, IntegerFromText, nullptr, nullptr};
BuiltinPropertyType booleanType = {{kBuiltinTypeKind}, "Boolean", BooleanToText, BooleanFromText, nullptr, nullptr};
// Reading a Single from text goes through the language's Val, which is not
// part of the runtime yet.
BuiltinPropertyType singleType = {{kBuiltinTypeKind}, "Single", SingleToText, nullptr, nullptr, nullptr};
BuiltinPropertyType doubleType = {{kBuiltinTypeKind}, "Double", nullptr, nullptr, nullptr, nullptr};
BuiltinPropertyType formType = {{kBuiltinTypeKind}, "Form", nullptr, nullptr, nullptr, nullptr};
// Color shares the Integer conversions, so its text is a plain number.
BuiltinPropertyType colourType = {{kBuiltinTypeKind}, "Color", IntegerToText, IntegerFromText, nullptr, nullptr};
BuiltinPropertyType externalPtrType = {{kBuiltinTypeKind}, "Ptr", nullptr, nullptr, nullptr, nullptr};
BuiltinPropertyType externalWindowPtrType = {{kBuiltinTypeKind}, "WindowPtr", nullptr, nullptr, nullptr, nullptr};
BuiltinPropertyType externalOSTypeType = {{kBuiltinTypeKind}, "OSType", nullptr, nullptr, nullptr, nullptr};
BuiltinPropertyType externalCStringType = {{kBuiltinTypeKind}, "CString", nullptr, nullptr, nullptr, nullptr};
BuiltinPropertyType externalPStringType = {{kBuiltinTypeKind}, "PString", nullptr, nullptr, nullptr, nullptr};
BuiltinPropertyType externalShortType = {{kBuiltinTypeKind}, "Short", nullptr, nullptr, nullptr, nullptr};
}

// Writes twelve pointers in this fixed order and no terminator, so `table` needs room for twelve.
// The Form type is not among them.
void FillSpawnTypeTable(PropertyType** table)
{
    PropertyType* const types[] = {&stringType,         &integerType,           &booleanType,
                                   &singleType,         &doubleType,            &colourType,
                                   &externalPtrType,    &externalWindowPtrType, &externalOSTypeType,
                                   &externalCStringType, &externalPStringType,  &externalShortType};
    for (PropertyType* type : types) *table++ = type;
}

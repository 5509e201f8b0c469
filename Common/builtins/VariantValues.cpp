// The five boxed value classes behind Variants, with their conversion
// operators and hash methods. They are root classes that are not
// registered by name: only boxing makes instances of them.
#include <stdio.h>

#include "Common/builtins/StringConversions.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Universal/NumberFormatting.h"
#include "Universal/StringEntryPoints.h"

namespace {

// Views an object as one of the box structs without checking its class. The caller must pass an
// instance of the matching class, as method dispatch on that class does.
template <class T>
T* Value(RuntimeObject* object)
{
    return reinterpret_cast<T*>(object);
}

// Turns finished text into storage for the caller. The callers here pass only number text and the
// literals True and False.
stringStorage* Ascii(string text)
{
    text.SetEncoding(kEncodingASCII);
    return text.ExtractStringStorage();
}

stringStorage* Decimal(int32_t value)
{
    // The longest result, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    char digits[16];
    snprintf(digits, sizeof digits, "%d", (int)value);
    return Ascii(string(digits));
}

// Searches from the end for the exponent mark and gives -1 when there is none, in which case
// DoubleText treats the whole text as mantissa.
long FindLastE(const char* text, long length)
{
    for (long i = length - 1; i >= 0; --i)
        if (text[i] == 'e') return i;
    return -1;
}

// Exponent form with 17 digits, trailing zeros of the mantissa dropped
// (one kept after the point), the exponent dropped when it is zero.
stringStorage* DoubleText(double value)
{
    const string full = doubleStr(value, 0, 17);
    const char* text = full.CString();
    const long length = full.Length();
    long mantissaEnd = length;
    string exponent;
    const long e = FindLastE(text, length);
    if (e >= 0) {
        mantissaEnd = e;
        // Only the exact three characters e+0 count as a zero exponent. Any other exponent is kept
        // with its e and sign.
        const bool zero = length - e == 3 && text[e + 1] == '+' && text[e + 2] == '0';
        if (!zero) exponent = mid(full, e);
    }
    // Zeros are trimmed from the mantissa alone, never from the exponent. For 2.000e+5 the
    // mantissa ends at 5, trimming stops at 2 and leaves "2.", the next step makes it "2.0", and
    // the result is 2.0e+5. The first character always stays.
    long end = mantissaEnd;
    while (end > 1 && text[end - 1] == '0') --end;
    string mantissa = left(full, end);
    if (end > 0 && text[end - 1] == '.') mantissa += "0";
    return Ascii(mantissa + exponent);
}

// The destructor hook of boxed Strings. It gives back the one reference the box owns and clears
// the pointer so that the dying box no longer refers to the storage.
void DestroyString(RuntimeObject* object)
{
    StringValue* box = Value<StringValue>(object);
    RuntimeUnlockString(box->value);
    box->value = nullptr;
}

// The six methods of a value class: five conversion operators and the hash.
struct ValueMethods {
    const char* className;
    // The order is fixed: Integer, Boolean, Double, Color, String, then the hash. BuildValueClass
    // pairs each position with a result type, so a swapped entry would be called with the wrong
    // return type.
    void* functions[6];
    const char* entryNames[6];
};

// Fills a definition once and returns it unchanged on later calls. The definition and methods must
// outlive the call, which is why the callers pass function statics.
ObjectDefinition* BuildValueClass(ObjectDefinition& definition, PropertyMethod (&methods)[6],
                                  const ValueMethods& m, int32_t size, RuntimeObjectHook destructor)
{
    if (!definition.className.IsEmpty()) return &definition;
    // The first five methods all carry the name Operator_Convert and differ only in result type,
    // so this table is what tells the conversions apart. Position 5 is the hash, which returns an
    // Integer.
    PropertyType* const results[6] = {&integerType, &booleanType, &doubleType, &colourType, &stringType,
                                      &integerType};
    for (int i = 0; i < 6; ++i)
        SetUpMethod(methods[i], i < 5 ? "Operator_Convert" : "Operator_Hash", nullptr, 0, results[i],
                    m.functions[i], m.entryNames[i]);
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = size;
    definition.destructor = destructor;
    definition.methods = FillMethods(methods, 6);
    // Assigned last because a non-empty name marks the definition as built.
    definition.className = string(m.className);
    return &definition;
}

}  // namespace

extern "C" {

int32_t IntegerObjectToInteger(RuntimeObject* o) { return Value<IntegerValue>(o)->value; }
int32_t IntegerObjectToBoolean(RuntimeObject* o) { return Value<IntegerValue>(o)->value != 0; }
double IntegerObjectToDouble(RuntimeObject* o) { return Value<IntegerValue>(o)->value; }
int32_t IntegerObjectToColor(RuntimeObject* o) { return Value<IntegerValue>(o)->value; }
stringStorage* IntegerObjectToString(RuntimeObject* o) { return Decimal(Value<IntegerValue>(o)->value); }
// For the value 1 the rotated word is 0x00010000, and the XOR with 1 gives 0x00010001.
// BoxedValueHash computes the same without a call, so the two must stay in step.
int32_t IntegerObjectHash(RuntimeObject* o) { return ObjectWordHash(&Value<IntegerValue>(o)->value, 4); }

// The text is read as a double first and then narrowed, the same road a boxed Double takes to an
// Integer.
int32_t StringObjectToInteger(RuntimeObject* o) { return FPToInt(StringVal(Value<StringValue>(o)->value)); }
int32_t StringObjectToBoolean(RuntimeObject* o)
{
    const string text(Value<StringValue>(o)->value);
    // Only these two texts give true. Other numbers, such as "2", and the empty string give false.
    return text.Compare(string("true")) == 0 || text.Compare(string("1")) == 0;
}
double StringObjectToDouble(RuntimeObject* o) { return StringVal(Value<StringValue>(o)->value); }
int32_t StringObjectToColor(RuntimeObject* o) { return FPToInt(StringVal(Value<StringValue>(o)->value)); }
// Takes a new reference for the caller, while the box keeps its own.
stringStorage* StringObjectToString(RuntimeObject* o) { return RuntimeLockString(Value<StringValue>(o)->value); }
int32_t StringObjectHash(RuntimeObject* o)
{
    const stringStorage* text = Value<StringValue>(o)->value;
    // The first byte of a PString is its length, so the characters start one further on. The loop
    // takes its count from Length instead.
    const unsigned char* bytes = stringStorage::PString(text) + 1;
    uint32_t h = 0;
    for (long i = 0; i < stringStorage::Length(text); ++i) {
        const unsigned char c = bytes[i];
        // Only a to z are folded, so "ab" and "AB" both give 65 * 31 + 66 = 2081. Bytes from 0x80
        // up are sign extended: 0xE9 adds -23, not 233. Dropping the signed step would change the
        // hashes of such text.
        const signed char folded = (signed char)(c >= 'a' && c <= 'z' ? c - 32 : c);
        h = h * 31 + (uint32_t)(int32_t)folded;
    }
    return (int32_t)h;
}

int32_t DoubleObjectToInteger(RuntimeObject* o) { return FPToInt(Value<DoubleValue>(o)->value); }
// Both zeros give false, and NaN gives true because it compares unequal to 0.
int32_t DoubleObjectToBoolean(RuntimeObject* o) { return Value<DoubleValue>(o)->value != 0; }
double DoubleObjectToDouble(RuntimeObject* o) { return Value<DoubleValue>(o)->value; }
int32_t DoubleObjectToColor(RuntimeObject* o) { return FPToInt(Value<DoubleValue>(o)->value); }
stringStorage* DoubleObjectToString(RuntimeObject* o) { return DoubleText(Value<DoubleValue>(o)->value); }
int32_t DoubleObjectHash(RuntimeObject* o) { return ObjectWordHash(&Value<DoubleValue>(o)->value, 8); }

int32_t BooleanObjectToInteger(RuntimeObject* o) { return Value<BooleanValue>(o)->value ? 1 : 0; }
// Any nonzero byte becomes exactly 1.
int32_t BooleanObjectToBoolean(RuntimeObject* o) { return Value<BooleanValue>(o)->value ? 1 : 0; }
double BooleanObjectToDouble(RuntimeObject* o) { return Value<BooleanValue>(o)->value ? 1.0 : 0.0; }
// True becomes white and False black.
int32_t BooleanObjectToColor(RuntimeObject* o) { return Value<BooleanValue>(o)->value ? 0xFFFFFF : 0; }
stringStorage* BooleanObjectToString(RuntimeObject* o)
{
    return Ascii(string(Value<BooleanValue>(o)->value ? "True" : "False"));
}
int32_t BooleanObjectHash(RuntimeObject* o) { return Value<BooleanValue>(o)->value; }

int32_t ColorObjectToInteger(RuntimeObject* o) { return Value<ColorValue>(o)->value; }
int32_t ColorObjectToBoolean(RuntimeObject* o) { return Value<ColorValue>(o)->value != 0; }
double ColorObjectToDouble(RuntimeObject* o) { return Value<ColorValue>(o)->value; }
int32_t ColorObjectToColor(RuntimeObject* o) { return Value<ColorValue>(o)->value; }
// Six digits; a value above 0xFFFFFF keeps all of its digits.
stringStorage* ColorObjectToString(RuntimeObject* o)
{
    char digits[16];
    // The value is printed as unsigned, so at most 8 digits follow the prefix and the buffer holds
    // them. 0x00FF00 gives &h00FF00.
    snprintf(digits, sizeof digits, "&h%06X", (unsigned)Value<ColorValue>(o)->value);
    return Ascii(string(digits));
}
// The same formula as for Integers, so a Color and an Integer with equal bits have equal hashes.
// BoxedValueHash relies on this by handling both in one branch.
int32_t ColorObjectHash(RuntimeObject* o) { return ObjectWordHash(&Value<ColorValue>(o)->value, 4); }

}  // extern "C"

// Builds a ValueMethods initializer by pasting Name into the function names and their texts, which
// keeps address and entry name paired. The order must match the results table in BuildValueClass.
#define QZ_VALUE_METHODS(Name, Text)                                                                           \
    {Text,                                                                                                     \
     {(void*)Name##ObjectToInteger, (void*)Name##ObjectToBoolean, (void*)Name##ObjectToDouble,                \
      (void*)Name##ObjectToColor, (void*)Name##ObjectToString, (void*)Name##ObjectHash},                      \
     {#Name "ObjectToInteger", #Name "ObjectToBoolean", #Name "ObjectToDouble", #Name "ObjectToColor",        \
      #Name "ObjectToString", #Name "ObjectHash"}}

ObjectDefinition* IntegerValueClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[6];
    static const ValueMethods m = QZ_VALUE_METHODS(Integer, "Integer");
    return BuildValueClass(definition, methods, m, sizeof(IntegerValue), nullptr);
}

ObjectDefinition* StringValueClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[6];
    static const ValueMethods m = QZ_VALUE_METHODS(String, "String");
    // The one box that owns something outside itself, hence the one class with a destructor.
    return BuildValueClass(definition, methods, m, sizeof(StringValue), DestroyString);
}

ObjectDefinition* DoubleValueClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[6];
    static const ValueMethods m = QZ_VALUE_METHODS(Double, "Double");
    return BuildValueClass(definition, methods, m, sizeof(DoubleValue), nullptr);
}

ObjectDefinition* BooleanValueClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[6];
    static const ValueMethods m = QZ_VALUE_METHODS(Boolean, "Boolean");
    // The size is 28 although the value is a single byte, since padding counts as part of the
    // object.
    return BuildValueClass(definition, methods, m, sizeof(BooleanValue), nullptr);
}

ObjectDefinition* ColorValueClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[6];
    static const ValueMethods m = QZ_VALUE_METHODS(Color, "Color");
    return BuildValueClass(definition, methods, m, sizeof(ColorValue), nullptr);
}

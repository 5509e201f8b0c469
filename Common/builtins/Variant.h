// Variant values: nil, any object, or a boxed value of one of five value
// classes. Conversions go through conversion-operator methods found by name
// in the value's class (so application classes convert too); Dates convert
// through their total seconds. Operators find a common type first.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/StringStorage.h"

class ObjectDefinition;

namespace VariantObject {
enum Type : int32_t {
    kNil = 0,
    kInteger = 2,
    kDouble = 5,
    kDate = 7,
    kString = 8,
    kObject = 9,
    kBoolean = 11,
    kColor = 16,
};
// The common type of two VarType codes, 0 when there is none.
int32_t ComputeCommonType(int32_t a, int32_t b);
}  // namespace VariantObject

struct IntegerValue {
    RuntimeObject header;
    int32_t value;
};
struct StringValue {
    RuntimeObject header;
    stringStorage* value;  // one reference owned
};
struct DoubleValue {
    RuntimeObject header;
    double value;
};
struct BooleanValue {
    RuntimeObject header;
    uint8_t value;
};
struct ColorValue {
    RuntimeObject header;
    int32_t value;  // 0xRRGGBB
};
static_assert(sizeof(IntegerValue) == 28 && offsetof(IntegerValue, value) == 24, "boxed Integer");
static_assert(sizeof(StringValue) == 28 && offsetof(StringValue, value) == 24, "boxed String");
static_assert(sizeof(DoubleValue) == 32 && offsetof(DoubleValue, value) == 24, "boxed Double");
static_assert(sizeof(BooleanValue) == 28 && offsetof(BooleanValue, value) == 24, "boxed Boolean");
static_assert(sizeof(ColorValue) == 28 && offsetof(ColorValue, value) == 24, "boxed Color");

// The run-time classes of the five boxed value classes. Only boxing makes
// their instances and they have no subclasses, so a value whose class is
// exactly one of them converts, hashes and compares as that class's own
// operators do: the common cases below use that instead of finding the
// operators by name. Any other class (a subclass too) takes the general
// road.
struct BoxedValueClasses {
    RuntimeClass* integer;
    RuntimeClass* text;
    RuntimeClass* real;
    RuntimeClass* boolean;
    RuntimeClass* color;
};
BoxedValueClasses MakeBoxedValueClasses();
inline const BoxedValueClasses& BoxedClasses()
{
    static const BoxedValueClasses classes = MakeBoxedValueClasses();
    return classes;
}

ObjectDefinition* IntegerValueClass();
ObjectDefinition* StringValueClass();
ObjectDefinition* DoubleValueClass();
ObjectDefinition* BooleanValueClass();
ObjectDefinition* ColorValueClass();
ObjectDefinition* VariantClass();

// True when converted. The String and Date results carry one reference
// for the caller.
bool ConvertObjectToInt(RuntimeObject* object, int32_t* result);
bool ConvertObjectToColor(RuntimeObject* object, int32_t* result);
bool ConvertObjectToBoolean(RuntimeObject* object, bool* result);
bool ConvertObjectToDouble(RuntimeObject* object, double* result);
bool ConvertObjectToString(RuntimeObject* object, stringStorage** result);
bool ConvertObjectToDate(RuntimeObject* value, RuntimeObject** date);
// The common VarType of two values; 0 when either is nil.
int32_t CommonVariantType(RuntimeObject* a, RuntimeObject* b);
// h = rotl16(word 0), then XOR of every word from the last down to word 0.
// Images and stored data see these hashes: the formula must not change.
inline int32_t ObjectWordHash(const void* words, long byteCount)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(words);
    uint32_t w;
    memcpy(&w, bytes, 4);
    uint32_t h = (w << 16) | (w >> 16);
    for (long i = byteCount / 4 - 1; i >= 0; --i) {
        memcpy(&w, bytes + 4 * i, 4);
        h ^= w;
    }
    return (int32_t)h;
}

extern "C" {
// The hash method of boxed Strings: their bytes, case folded.
int32_t StringObjectHash(RuntimeObject* value);
}

// True for a boxed value, with what its class's hash method gives in *hash.
inline bool BoxedValueHash(RuntimeObject* value, int32_t* hash)
{
    const RuntimeClass* c = value->objectClass;
    const BoxedValueClasses& boxed = BoxedClasses();
    if (c == boxed.integer || c == boxed.color)
        *hash = ObjectWordHash(&reinterpret_cast<IntegerValue*>(value)->value, 4);
    else if (c == boxed.text)
        *hash = StringObjectHash(value);
    else if (c == boxed.real)
        *hash = ObjectWordHash(&reinterpret_cast<DoubleValue*>(value)->value, 8);
    else if (c == boxed.boolean)
        *hash = reinterpret_cast<BooleanValue*>(value)->value;
    else
        return false;
    return true;
}

// True for two boxes of one class, with what VariantEqual finds through the
// class's conversion operators in *equal, read from the boxes themselves.
inline bool BoxedValuesEqual(RuntimeObject* a, RuntimeObject* b, bool* equal)
{
    if (!a || !b || a->objectClass != b->objectClass) return false;
    const RuntimeClass* c = a->objectClass;
    const BoxedValueClasses& boxed = BoxedClasses();
    if (c == boxed.integer || c == boxed.color) {
        *equal = reinterpret_cast<IntegerValue*>(a)->value == reinterpret_cast<IntegerValue*>(b)->value;
    } else if (c == boxed.text) {
        *equal = RuntimeStringCompare(reinterpret_cast<StringValue*>(a)->value,
                                      reinterpret_cast<StringValue*>(b)->value) == 0;
    } else if (c == boxed.real) {
        const double x = reinterpret_cast<DoubleValue*>(a)->value, y = reinterpret_cast<DoubleValue*>(b)->value;
        *equal = !(x < y) && !(x > y);  // unordered values compare as equal
    } else if (c == boxed.boolean) {
        *equal = (reinterpret_cast<BooleanValue*>(a)->value != 0) == (reinterpret_cast<BooleanValue*>(b)->value != 0);
    } else {
        return false;
    }
    return true;
}

extern "C" {
RuntimeObject* intToVariant(int32_t value);
RuntimeObject* doubleToVariant(double value);
RuntimeObject* stringToVariant(stringStorage* value);
RuntimeObject* booleanToVariant(int32_t value);
RuntimeObject* colorToVariant(int32_t value);
RuntimeObject* objectToVariant(RuntimeObject* object);
RuntimeObject* DateToVariant(RuntimeObject* date);
int32_t variantToInt(RuntimeObject* value);
int32_t variantToColor(RuntimeObject* value);
int32_t variantToBoolean(RuntimeObject* value);
double variantToDouble(RuntimeObject* value);
stringStorage* variantToString(RuntimeObject* value);
RuntimeObject* VariantToDate(RuntimeObject* value);
RuntimeObject* variantToObject(RuntimeObject* value);
int32_t VarType(RuntimeObject* value);
int32_t IsNull(RuntimeObject* value);
int32_t VariantHash(RuntimeObject* value);
int32_t VariantEqual(RuntimeObject* a, RuntimeObject* b);
int32_t RuntimeIsNumeric(RuntimeObject* value);
stringStorage* runCStr(RuntimeObject* value);

int32_t VariantCompare(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantAdd(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantSubtract(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantMultiply(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantDivide(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantIntegerDivide(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantModulo(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantNegate(RuntimeObject* a);
RuntimeObject* VariantAddRight(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantSubtractRight(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantDivideRight(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantIntegerDivideRight(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* VariantModuloRight(RuntimeObject* a, RuntimeObject* b);
}

/*
 * Implements bit operations on 32-bit integers and describes them to the runtime as a module. The
 * operations are plain functions without state; the shifts do their work in unsigned arithmetic
 * and split the word with a mask into the field and the bits above it. A builder fills a static
 * definition on first use, tying each function to a method name and parameter list, and the
 * registration function passes on that builder.
 */
#include "Common/builtins/Bitwise.h"

#include "Common/builtins/BuiltinClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/IntrinsicClasses.h"

namespace {

// All ones above the field of the low numBits bits; none when the field is
// the whole word (numBits more than 31, as an unsigned number).
uint32_t AboveField(int32_t numBits)
{
    // The test is needed because shifting a 32-bit value by 32 or more is undefined. With numBits
    // 8 the mask is 0xFFFFFF00; with 0 the field is empty and the mask is all ones.
    return (uint32_t)numBits > 31 ? 0 : 0xFFFFFFFFu << numBits;
}

}  // namespace

extern "C" int32_t RuntimeBitwiseAnd(int32_t a, int32_t b)
{
    return a & b;
}

extern "C" int32_t RuntimeBitwiseOr(int32_t a, int32_t b)
{
    return a | b;
}

extern "C" int32_t RuntimeBitwiseXor(int32_t a, int32_t b)
{
    return a ^ b;
}

extern "C" int32_t RuntimeOnesCompliment(int32_t a)
{
    return ~a;
}

// Bits pushed out of the field are dropped; a shift of more than 31 (any
// negative shift too) gives 0.
extern "C" int32_t RuntimeBitwiseShiftLeft(int32_t value, int32_t shift, int32_t numBits)
{
    if ((uint32_t)shift > 31) return 0;
    const uint32_t high = AboveField(numBits), low = ~high, v = (uint32_t)value;
    // Value 0xABCD, shift 4, numBits 8: 0xAB00 is kept, 0xCD becomes 0xCD0 and is cut to 0xD0,
    // giving 0xABD0.
    return (int32_t)((v & high) | (((v & low) << shift) & low));
}

// The field moves right without sign extension.
extern "C" int32_t RuntimeBitwiseShiftRight(int32_t value, int32_t shift, int32_t numBits)
{
    if ((uint32_t)shift > 31) return 0;
    const uint32_t high = AboveField(numBits), low = ~high, v = (uint32_t)value;
    // For the same input the field 0xCD becomes 0x0C, giving 0xAB0C.
    return (int32_t)((v & high) | (((v & low) >> shift) & low));
}

namespace {

ObjectDefinition* BitwiseModule()
{
    static ObjectDefinition definition;
    // The class name doubles as the mark that the definition is complete, so it is assigned last.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate two[2] = {};
    two[0].name = "Value";
    two[0].parameterType = &integerType;
    two[1].name = "Value2";
    two[1].parameterType = &integerType;
    static ObjectParameterTemplate shift[3] = {};
    shift[0].name = "Value";
    shift[0].parameterType = &integerType;
    shift[1].name = "shift";
    shift[1].parameterType = &integerType;
    shift[2].name = "numBits";
    shift[2].parameterType = &integerType;
    shift[2].hasDefault = 1;
    // The default of 32 makes the field the whole word.
    shift[2].defaultValue = 32;
    static PropertyMethod methods[6];
    SetUpMethod(methods[0], "BitAnd", two, 2, &integerType, (void*)RuntimeBitwiseAnd, "RuntimeBitwiseAnd");
    SetUpMethod(methods[1], "BitOr", two, 2, &integerType, (void*)RuntimeBitwiseOr, "RuntimeBitwiseOr");
    SetUpMethod(methods[2], "BitXor", two, 2, &integerType, (void*)RuntimeBitwiseXor, "RuntimeBitwiseXor");
    SetUpMethod(methods[3], "ShiftLeft", shift, 3, &integerType, (void*)RuntimeBitwiseShiftLeft,
                "RuntimeBitwiseShiftLeft");
    SetUpMethod(methods[4], "ShiftRight", shift, 3, &integerType, (void*)RuntimeBitwiseShiftRight,
                "RuntimeBitwiseShiftRight");
    // Takes one parameter and so uses just the first entry of `two`.
    SetUpMethod(methods[5], "OnesComplement", two, 1, &integerType, (void*)RuntimeOnesCompliment,
                "RuntimeOnesCompliment");
    for (PropertyMethod& method : methods) method.implementations[1].attributes[0] = 4;  // carried, never read

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = 0;  // a module has no instances
    definition.methods = FillMethods(methods, 6);
    definition.className = string("Bitwise");
    return &definition;
}

}  // namespace

void InitBitwiseClass()
{
    AddIntrinsicModule("Bitwise", BitwiseModule);
}

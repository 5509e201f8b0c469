// The framework class "Variant": the members compiled code calls on any
// value held as a Variant (boxed or any object). Its self is the value.
#include "Common/builtins/DateClass.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectClass.h"

// Everything the definition points at (properties, the parameter template, the method records) is
// static, so it stays valid after the call. Later calls return the same object and skip the
// building below.
ObjectDefinition* VariantClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the built flag. It is assigned last, so a definition with a name
    // is also complete.
    if (!definition.className.IsEmpty()) return &definition;
    // The records pair each getter's address with its entry name as text. The two must name the
    // same function, and the count of 4 passed to FillInstances must follow this array.
    static ObjectInstanceTemplate properties[] = {
        {0, "Type", &integerType, (void*)VarType, "VarType", nullptr, nullptr, 0, 0},
        {0, "IsNumeric", &booleanType, (void*)RuntimeIsNumeric, "RuntimeIsNumeric", nullptr, nullptr, 0, 0},
        {0, "IsNull", &booleanType, (void*)IsNull, "IsNull", nullptr, nullptr, 0, 0},
        {0, "Hash", &integerType, (void*)VariantHash, "VariantHash", nullptr, nullptr, 0, 0},
    };
    // One template serves every method that takes an argument. Its type is the definition being
    // built, which works because only the address is needed at this point.
    static ObjectParameterTemplate variant[1] = {};
    variant[0].name = "variant";
    variant[0].parameterType = &definition;
    // A scratch table, read only by the loop below. Operator_MultiplyRight shares VariantMultiply
    // with Operator_Multiply, while the other Right operators have functions of their own because
    // the order of their operands matters.
    const struct {
        const char* name;
        bool takesVariant;
        PropertyType* returns;
        void* function;
        const char* entryName;
    } rows[22] = {
        {"Equals", true, &booleanType, (void*)VariantEqual, "VariantEqual"},
        {"IntegerValue", false, &integerType, (void*)variantToInt, "variantToInt"},
        {"ColorValue", false, &colourType, (void*)variantToColor, "variantToColor"},
        {"DoubleValue", false, &doubleType, (void*)variantToDouble, "variantToDouble"},
        {"ObjectValue", false, ObjectClass(), (void*)variantToObject, "variantToObject"},
        {"StringValue", false, &stringType, (void*)variantToString, "variantToString"},
        {"BooleanValue", false, &booleanType, (void*)variantToBoolean, "variantToBoolean"},
        {"DateValue", false, DateClass(), (void*)VariantToDate, "VariantToDate"},
        {"Operator_Compare", true, &integerType, (void*)VariantCompare, "VariantCompare"},
        {"Operator_Add", true, &definition, (void*)VariantAdd, "VariantAdd"},
        {"Operator_Subtract", true, &definition, (void*)VariantSubtract, "VariantSubtract"},
        {"Operator_Multiply", true, &definition, (void*)VariantMultiply, "VariantMultiply"},
        {"Operator_Divide", true, &definition, (void*)VariantDivide, "VariantDivide"},
        {"Operator_IntegerDivide", true, &definition, (void*)VariantIntegerDivide, "VariantIntegerDivide"},
        {"Operator_Modulo", true, &definition, (void*)VariantModulo, "VariantModulo"},
        {"Operator_Negate", false, &definition, (void*)VariantNegate, "VariantNegate"},
        {"Operator_AddRight", true, &definition, (void*)VariantAddRight, "VariantAddRight"},
        {"Operator_SubtractRight", true, &definition, (void*)VariantSubtractRight, "VariantSubtractRight"},
        {"Operator_MultiplyRight", true, &definition, (void*)VariantMultiply, "VariantMultiply"},
        {"Operator_DivideRight", true, &definition, (void*)VariantDivideRight, "VariantDivideRight"},
        {"Operator_IntegerDivideRight", true, &definition, (void*)VariantIntegerDivideRight,
         "VariantIntegerDivideRight"},
        {"Operator_ModuloRight", true, &definition, (void*)VariantModuloRight, "VariantModuloRight"},
    };
    // The size must equal the number of rows, and so must the loop bound and the count given to
    // FillMethods.
    static PropertyMethod methods[22];
    // Rows that take no argument, such as the conversions and Operator_Negate, get a null
    // parameter list and a count of 0.
    for (int i = 0; i < 22; ++i)
        SetUpMethod(methods[i], rows[i].name, rows[i].takesVariant ? variant : nullptr, rows[i].takesVariant ? 1 : 0,
                    rows[i].returns, rows[i].function, rows[i].entryName);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.SetPropertyListHead(FillInstances(properties, 4));
    definition.methods = FillMethods(methods, 22);
    // Must remain the last assignment, since the test at the top takes a non-empty name as proof
    // that the lists are in place.
    definition.className = string("Variant");
    return &definition;
}

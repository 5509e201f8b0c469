// OLEObject and OLEParameter: automation of another platform. There is no
// automation server here, so every call that would reach one raises
// OLEException; an OLEObject's operators work on the value it wraps, and
// OLEParameter holds what it is given.
#include <stddef.h>

#include "Common/builtins/RuntimeArray.h"
#include "Common/builtins/Variant.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

// Gives a function's address and its name as text, the pair that the property rows and the SetUp
// calls below take as two arguments.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

struct OLEObjectData {
    RuntimeObject header;
    int32_t serverHandle;  // 0: no server; nothing sets it here
    int32_t unused;
    // Kept apart from value so that a wrapped nil can be told from an object that wraps nothing:
    // the first acts as nil in the operators, the second as itself.
    uint8_t wrapsValue;
    RuntimeObject* value;  // a Variant, or nil
};
// The flag byte at 32 is followed by three bytes of padding, which puts value at 36 and the end at
// 40 with 4-byte pointers.
static_assert(sizeof(OLEObjectData) == 40 && offsetof(OLEObjectData, wrapsValue) == 32 &&
                  offsetof(OLEObjectData, value) == 36,
              "OLEObject layout");

// The two references are independent: assigning one leaves the other in place, so both can be held
// at once until the object is destroyed.
struct OLEParameterData {
    RuntimeObject header;
    uint8_t passByRef;
    // Tells which kind of setter ran last: 0 after a single value, 1 after an array.
    uint8_t holdsArray;
    int32_t position;
    int32_t type;
    RuntimeObject* value;     // a Variant
    RuntimeArray* arrayValue;
};
// The property table reaches passByRef, position and type by offset. The two flag bytes sit at 24
// and 25, and two bytes of padding bring position to 28.
static_assert(sizeof(OLEParameterData) == 44 && offsetof(OLEParameterData, passByRef) == 24 &&
                  offsetof(OLEParameterData, holdsArray) == 25 && offsetof(OLEParameterData, position) == 28 &&
                  offsetof(OLEParameterData, type) == 32 && offsetof(OLEParameterData, value) == 36 &&
                  offsetof(OLEParameterData, arrayValue) == 40,
              "OLEParameter layout");

OLEObjectData* OLEOf(RuntimeObject* object) { return reinterpret_cast<OLEObjectData*>(object); }
OLEParameterData* ParameterOf(RuntimeObject* object) { return reinterpret_cast<OLEParameterData*>(object); }

// What every call that needs a server does: without one it raises.
void CallServer(RuntimeObject* object)
{
    // A nil object takes the raising path as well. Only a nonzero handle returns quietly, and then
    // the callers still give back nil.
    if (object && OLEOf(object)->serverHandle != 0) return;
    RaiseExceptionClassWMessage(OLEExceptionClass(), string("No automation server present"), 1);
}

// The left side of the operators: the wrapped value, or the object itself
// as a Variant; one reference for the caller.
RuntimeObject* OperandOf(RuntimeObject* object)
{
    // The flag decides, not the value: when a wrapped value is nil, the operand is nil and the
    // object is not converted.
    if (object && OLEOf(object)->wrapsValue) {
        RuntimeObject* value = OLEOf(object)->value;
        // The wrapper keeps its own reference, so a second one is taken for the caller, who must
        // release it.
        if (value) RuntimeLockObject(value);
        return value;
    }
    // Reached for a plain object and for a nil one alike.
    return objectToVariant(object);
}

// Runs one operation on the left side's operand and gives its result back untouched. It takes a
// reference through OperandOf and releases it itself, so an operation must not release the operand
// it is handed.
template <typename Operation>
RuntimeObject* Apply(RuntimeObject* object, Operation operation)
{
    RuntimeObject* operand = OperandOf(object);
    RuntimeObject* result = operation(operand);
    // Released only after the operation has run, since this may be the last reference, as with a
    // Variant made by OperandOf for the occasion.
    if (operand) RuntimeUnlockObject(operand);
    return result;
}

// Gives back the reference to the wrapped value and clears the field, so a second run would find
// nothing to release.
void DestroyOLEObject(RuntimeObject* object)
{
    if (OLEOf(object)->value) RuntimeUnlockObject(OLEOf(object)->value);
    OLEOf(object)->value = nullptr;
}

// Checks both slots whatever holdsArray says, because the setters leave the other kind's reference
// standing.
void DestroyOLEParameter(RuntimeObject* object)
{
    OLEParameterData* parameter = ParameterOf(object);
    if (parameter->value) RuntimeUnlockObject(parameter->value);
    if (parameter->arrayValue) RuntimeUnlockArray(parameter->arrayValue);
    parameter->value = nullptr;
    parameter->arrayValue = nullptr;
}

}  // namespace

// Declared ahead because OLEObjectOperatorLookup creates instances of the class whose definition,
// built further down, in turn names that function.
ObjectDefinition* OLEObjectClass();

extern "C" {

// Neither constructor touches serverHandle, so creating an OLEObject succeeds with whatever
// program ID and the exception comes with the first call that needs a server.
void OLEObjectProgramIDConstructor(RuntimeObject*, stringStorage*)
{
    QZ_ENTRY_FRAME();
}

void OLEObjectNewInstanceConstructor(RuntimeObject*, stringStorage*, int32_t)
{
    QZ_ENTRY_FRAME();
}

RuntimeObject* OLEObjectInvoke(RuntimeObject* object, stringStorage*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
    return nullptr;
}

// The form of Invoke used as a statement: the class lists it with the same parameters as
// OLEObjectInvoke but without a result type.
void OLEObjectInvokeNoReturnValue(RuntimeObject* object, stringStorage*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
}

RuntimeObject* OLEObjectInvokeWithParams(RuntimeObject* object, stringStorage*, RuntimeArray*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
    return nullptr;
}

void OLEObjectInvokeWithParamsNoReturnValue(RuntimeObject* object, stringStorage*, RuntimeArray*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
}

RuntimeObject* OLEObjectPropertyGetter(RuntimeObject* object, stringStorage*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
    return nullptr;
}

void OLEObjectPropertySetter(RuntimeObject* object, stringStorage*, RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
}

// The byvalue flag makes no difference: the call ends in CallServer just as the plain setter does.
void OLEObjectPropertySetterWithValue(RuntimeObject* object, stringStorage*, int32_t, RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
}

void OLEObjectNoReturnOperatorLookup(RuntimeObject* object, stringStorage*, RuntimeArray*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
}

RuntimeObject* OLEObjectOperatorLookup(RuntimeObject* object, stringStorage*, RuntimeArray*)
{
    QZ_ENTRY_FRAME();
    // The expression's value: an object wrapping the call's (nil) result,
    // made before the call raises. Made after it, it could raise again (no
    // memory left for it), and that raise would find no handler.
    RuntimeObject* wrapper = CreateInstance(OLEObjectClass());
    // Without a wrapper, creation has already raised for lack of memory; leaving here keeps
    // CallServer from raising a second time.
    if (!wrapper) return nullptr;
    // Marks the result as wrapping nil. Without the flag, OperandOf would turn the wrapper itself
    // into the operand.
    OLEOf(wrapper)->wrapsValue = 1;
    CallServer(object);
    return wrapper;
}

void OLEObjectOperatorLookupSetter(RuntimeObject* object, stringStorage*, RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    CallServer(object);
}

// Hands the reference from OperandOf straight to the caller, so there is no release here, unlike
// in the operators.
RuntimeObject* OLEObjectOperatorConvert(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return OperandOf(object);
}

// Takes and releases the operand as Apply does, but by hand, since Apply returns an object and
// this returns a number.
int32_t OLEObjectOperatorCompare(RuntimeObject* object, RuntimeObject* other)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* operand = OperandOf(object);
    const int32_t order = VariantCompare(operand, other);
    if (operand) RuntimeUnlockObject(operand);
    return order;
}

// The expression is pasted into a lambda and must use the names wrapped and other: wrapped is this
// object's operand, other the argument as received. Only the operand's reference is managed here;
// other is left as it came.
#define QZ_OLE_OPERATOR(name, expression)                                                  \
    RuntimeObject* name(RuntimeObject* object, RuntimeObject* other)                       \
    {                                                                                      \
        QZ_ENTRY_FRAME();                                                                  \
        return Apply(object, [other](RuntimeObject* wrapped) { return expression; });      \
    }
// The Right forms serve an object standing to the right of the operator, so they swap the
// arguments. With 10 wrapped and 3 as the other side, Subtract works out 10 - 3 = 7 and
// SubtractRight 3 - 10 = -7.
QZ_OLE_OPERATOR(OLEObjectOperatorAdd, VariantAdd(wrapped, other))
QZ_OLE_OPERATOR(OLEObjectOperatorAddRight, VariantAdd(other, wrapped))
QZ_OLE_OPERATOR(OLEObjectOperatorSubtract, VariantSubtract(wrapped, other))
QZ_OLE_OPERATOR(OLEObjectOperatorSubtractRight, VariantSubtract(other, wrapped))
QZ_OLE_OPERATOR(OLEObjectOperatorMultiply, VariantMultiply(wrapped, other))
QZ_OLE_OPERATOR(OLEObjectOperatorMultiplyRight, VariantMultiply(other, wrapped))
QZ_OLE_OPERATOR(OLEObjectOperatorDivide, VariantDivide(wrapped, other))
QZ_OLE_OPERATOR(OLEObjectOperatorDivideRight, VariantDivide(other, wrapped))
QZ_OLE_OPERATOR(OLEObjectOperatorIntegerDivide, VariantIntegerDivide(wrapped, other))
QZ_OLE_OPERATOR(OLEObjectOperatorIntegerDivideRight, VariantIntegerDivide(other, wrapped))
QZ_OLE_OPERATOR(OLEObjectOperatorModulo, VariantModulo(wrapped, other))
QZ_OLE_OPERATOR(OLEObjectOperatorModuloRight, VariantModulo(other, wrapped))
#undef QZ_OLE_OPERATOR

RuntimeObject* OLEObjectOperatorNegate(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return Apply(object, [](RuntimeObject* wrapped) { return VariantNegate(wrapped); });
}

// Returns the single value with a reference of its own for the caller; a nil object gives nil. An
// array stored through the array setters is not returned here.
RuntimeObject* OLEParameterValueGetter(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* value = object ? ParameterOf(object)->value : nullptr;
    if (value) RuntimeLockObject(value);
    return value;
}

void OLEParameterValueSetter(RuntimeObject* object, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    OLEParameterData* parameter = ParameterOf(object);
    // The flag changes but an array assigned earlier stays referenced, until another array
    // replaces it or the object is destroyed.
    parameter->holdsArray = 0;
    // The new value is locked before the old one is released. If both are the same object with one
    // reference, the count goes 1, 2, 1; the other order would drop it to 0 and store a dead
    // object.
    if (value) RuntimeLockObject(value);
    if (parameter->value) RuntimeUnlockObject(parameter->value);
    parameter->value = value;
}

// Serves both Value with a one-dimensional array and Value2D: it stores the reference without
// looking at the number of dimensions.
void OLEParameterValueArraySetter(RuntimeObject* object, RuntimeArray* array)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    OLEParameterData* parameter = ParameterOf(object);
    parameter->holdsArray = 1;
    // Lock first, release second, for the same reason as in the single-value setter: the same
    // array may be assigned again.
    if (array) RuntimeLockArray(array);
    if (parameter->arrayValue) RuntimeUnlockArray(parameter->arrayValue);
    parameter->arrayValue = array;
}

}  // extern "C"

ObjectDefinition* OLEObjectClass()
{
    static ObjectDefinition definition;
    // As the name is set right after this check, a call arriving while the tables are still being
    // filled gets the address of the unfinished definition instead of starting over.
    if (!definition.className.IsEmpty()) return &definition;
    // The class names itself as a result type: it carries its name first.
    definition.className = string("OLEObject");
    // Describes an array of Variants with one dimension, the last field. It is static because the
    // parameter tables keep its address.
    static ArrayPropertyType variantArray = {{kArrayTypeKind}, nullptr, 1};
    variantArray.elementType = VariantClass();
    ObjectDefinition* variant = VariantClass();
#define QZ_PARAMETER(name, type) {name, type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}
    static ObjectParameterTemplate programID[1] = {QZ_PARAMETER("programID", &stringType)};
    static ObjectParameterTemplate newInstance[2] = {QZ_PARAMETER("programID", &stringType),
                                                     QZ_PARAMETER("newInstance", &booleanType)};
    static ObjectParameterTemplate name[1] = {QZ_PARAMETER("name", &stringType)};
    static ObjectParameterTemplate withParameters[2] = {QZ_PARAMETER("nameOfFunction", &stringType),
                                                        QZ_PARAMETER("parameters", &variantArray)};
    static ObjectParameterTemplate byValue[2] = {QZ_PARAMETER("name", &stringType),
                                                 QZ_PARAMETER("byvalue", &booleanType)};
    static ObjectParameterTemplate lookup[2] = {QZ_PARAMETER("memberName", &stringType),
                                                QZ_PARAMETER("params", &variantArray)};
    static ObjectParameterTemplate memberName[1] = {QZ_PARAMETER("memberName", &stringType)};
    static ObjectParameterTemplate operand[1] = {QZ_PARAMETER("variant", nullptr)};
#undef QZ_PARAMETER
    // The operand table is shared by Compare and all the two-sided operators, so its type must be
    // set before they are listed.
    operand[0].parameterType = variant;

    // Room for 28 methods, of which the calls below fill 26. New entries must stay within the
    // array, as n is not checked against it.
    static PropertyMethod methods[28];
    int n = 0;
    SetUpMethod(methods[n++], "OLEObject", programID, 1, nullptr, QZ_ACCESSOR(OLEObjectProgramIDConstructor), 4);
    SetUpMethod(methods[n++], "OLEObject", newInstance, 2, nullptr, QZ_ACCESSOR(OLEObjectNewInstanceConstructor), 4);
    // Invoke appears four times: with or without a parameter array, and each of these with or
    // without a result.
    SetUpMethod(methods[n++], "Invoke", name, 1, variant, QZ_ACCESSOR(OLEObjectInvoke), 4);
    SetUpMethod(methods[n++], "Invoke", name, 1, nullptr, QZ_ACCESSOR(OLEObjectInvokeNoReturnValue), 4);
    SetUpMethod(methods[n++], "Invoke", withParameters, 2, variant, QZ_ACCESSOR(OLEObjectInvokeWithParams), 4);
    SetUpMethod(methods[n++], "Invoke", withParameters, 2, nullptr,
                QZ_ACCESSOR(OLEObjectInvokeWithParamsNoReturnValue), 4);
    // The index is not advanced here, so the SetUpAssignment that follows adds the setter to this
    // same entry; only then does n move on.
    SetUpMethod(methods[n], "Property", name, 1, variant, QZ_ACCESSOR(OLEObjectPropertyGetter), 4);
    SetUpAssignment(methods[n++], QZ_ACCESSOR(OLEObjectPropertySetter));
    // An entry with no getter: the form with byvalue can be assigned to but has no function for
    // reading.
    SetUpMethod(methods[n], "Property", byValue, 2, variant, nullptr, nullptr, 4);
    SetUpAssignment(methods[n++], QZ_ACCESSOR(OLEObjectPropertySetterWithValue));
    SetUpMethod(methods[n++], "Operator_Lookup", lookup, 2, nullptr, QZ_ACCESSOR(OLEObjectNoReturnOperatorLookup),
                4);
    // The result type is this very class, so what a lookup returns can itself be looked up or used
    // with the operators.
    SetUpMethod(methods[n++], "Operator_Lookup", lookup, 2, &definition, QZ_ACCESSOR(OLEObjectOperatorLookup), 4);
    SetUpMethod(methods[n], "Operator_Lookup", memberName, 1, variant, nullptr, nullptr, 4);
    SetUpAssignment(methods[n++], QZ_ACCESSOR(OLEObjectOperatorLookupSetter));
    SetUpMethod(methods[n++], "Operator_Convert", nullptr, 0, variant, QZ_ACCESSOR(OLEObjectOperatorConvert), 4);
    SetUpMethod(methods[n++], "Operator_Compare", operand, 1, &integerType, QZ_ACCESSOR(OLEObjectOperatorCompare), 4);
// Relies on the local names methods, n, operand and variant, and advances n with each use.
#define QZ_OPERATOR(language, entry) \
    SetUpMethod(methods[n++], language, operand, 1, variant, QZ_ACCESSOR(entry), 4)
    QZ_OPERATOR("Operator_Add", OLEObjectOperatorAdd);
    QZ_OPERATOR("Operator_AddRight", OLEObjectOperatorAddRight);
    QZ_OPERATOR("Operator_Subtract", OLEObjectOperatorSubtract);
    QZ_OPERATOR("Operator_SubtractRight", OLEObjectOperatorSubtractRight);
    QZ_OPERATOR("Operator_Multiply", OLEObjectOperatorMultiply);
    QZ_OPERATOR("Operator_MultiplyRight", OLEObjectOperatorMultiplyRight);
    QZ_OPERATOR("Operator_Divide", OLEObjectOperatorDivide);
    QZ_OPERATOR("Operator_DivideRight", OLEObjectOperatorDivideRight);
    QZ_OPERATOR("Operator_IntegerDivide", OLEObjectOperatorIntegerDivide);
    QZ_OPERATOR("Operator_IntegerDivideRight", OLEObjectOperatorIntegerDivideRight);
    QZ_OPERATOR("Operator_Modulo", OLEObjectOperatorModulo);
    QZ_OPERATOR("Operator_ModuloRight", OLEObjectOperatorModuloRight);
#undef QZ_OPERATOR
    SetUpMethod(methods[n++], "Operator_Negate", nullptr, 0, variant, QZ_ACCESSOR(OLEObjectOperatorNegate), 4);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(OLEObjectData);
    definition.destructor = DestroyOLEObject;
    // Passes the number of entries filled, not the size of the array, so the spare slots stay out
    // of the list.
    definition.methods = FillMethods(methods, n);
    return &definition;
}

// Builds the definition once. Unlike OLEObjectClass it sets its name last, since none of its
// tables refers back to the class itself.
ObjectDefinition* OLEParameterClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // These three are plain fields, read and written by shared accessors at the given offsets;
    // Value needs reference counting and is therefore set up as methods below.
    static ObjectInstanceTemplate properties[3] = {
        {0, "PassByref", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(OLEParameterData, passByRef), 0},
        {0, "Position", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         offsetof(OLEParameterData, position), 0},
        {0, "Type", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter), offsetof(OLEParameterData, type),
         0},
    };
    static ArrayPropertyType variantArray = {{kArrayTypeKind}, nullptr, 1};
    static ArrayPropertyType variantArray2D = {{kArrayTypeKind}, nullptr, 2};
    // The two array types differ only in their dimension count, 1 and 2; the element type is
    // shared and filled in before the methods use them.
    variantArray.elementType = variantArray2D.elementType = VariantClass();
    static PropertyMethod methods[3];
    SetUpMethod(methods[0], "Value", nullptr, 0, VariantClass(), QZ_ACCESSOR(OLEParameterValueGetter));
    SetUpAssignment(methods[0], QZ_ACCESSOR(OLEParameterValueSetter));
    // Both array forms have a setter only, and it is the same function; the declared type alone
    // tells Value from Value2D.
    SetUpMethod(methods[1], "Value", nullptr, 0, &variantArray, nullptr, nullptr);
    SetUpAssignment(methods[1], QZ_ACCESSOR(OLEParameterValueArraySetter));
    SetUpMethod(methods[2], "Value2D", nullptr, 0, &variantArray2D, nullptr, nullptr);
    SetUpAssignment(methods[2], QZ_ACCESSOR(OLEParameterValueArraySetter));
    // Values are given as text, such as "8" for ParamTypeString. The number of rows must match the
    // 13 passed to FillConstants.
    static ObjectConstantTemplate constants[13] = {
        {0, "ParamTypeNull", 1, "1"},           {0, "ParamTypeSignedChar", 1, "16"},
        {0, "ParamTypeChar", 1, "17"},          {0, "ParamTypeSignedShort", 1, "2"},
        {0, "ParamTypeUnsignedShort", 1, "18"}, {0, "ParamTypeSignedLong", 1, "3"},
        {0, "ParamTypeUnsignedLong", 1, "19"},  {0, "ParamTypeSingle", 1, "4"},
        {0, "ParamTypeDouble", 1, "5"},         {0, "ParamTypeSigned64bit", 1, "20"},
        {0, "ParamTypeUnsigned64bit", 1, "21"}, {0, "ParamTypeBoolean", 1, "11"},
        {0, "ParamTypeString", 1, "8"},
    };

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(OLEParameterData);
    definition.destructor = DestroyOLEParameter;
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 3);
    FillConstants(&definition, constants, 13);
    definition.className = string("OLEParameter");
    return &definition;
}

// Automation without a server: calls raise, values are kept.
#include "Common/builtins/RuntimeArray.h"
#include "Common/builtins/Variant.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/AddressSpaceExhaustion.h"
#include "support/HeldObject.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

extern "C" {
RuntimeObject* OLEObjectInvoke(RuntimeObject*, stringStorage*);
void OLEObjectPropertySetter(RuntimeObject*, stringStorage*, RuntimeObject*);
RuntimeObject* OLEObjectOperatorLookup(RuntimeObject*, stringStorage*, void*);
RuntimeObject* OLEObjectOperatorConvert(RuntimeObject*);
RuntimeObject* OLEParameterValueGetter(RuntimeObject*);
void OLEParameterValueSetter(RuntimeObject*, RuntimeObject*);
void OLEParameterValueArraySetter(RuntimeObject*, RuntimeArray*);
}

namespace {

TEST(OLEClasses, EveryServerCallRaisesAndTheObjectStaysUsable)
{
    OLEExceptionClass();
    RaiseRecorder raises;
    HeldObject object(CreateInstance(OLEObjectClass()));
    ASSERT_NE(object.object, nullptr);
    const string name("y");
    EXPECT_EQ(OLEObjectInvoke(object, name.GetStringStorage()), nullptr);
    HeldObject value(intToVariant(3));
    OLEObjectPropertySetter(object, name.GetStringStorage(), value);
    HeldObject member(OLEObjectOperatorLookup(object, name.GetStringStorage(), nullptr));
    ASSERT_EQ(raises.raised(), std::vector<std::string>(3, "OLEException"));
    for (const std::string& message : raises.messages()) EXPECT_EQ(message, "No automation server present");

    // obj.Foo's value is an OLEObject wrapping nil; converted, it is nil.
    ASSERT_NE(member.object, nullptr);
    EXPECT_EQ(member.object->objectClass, object.object->objectClass);
    EXPECT_EQ(OLEObjectOperatorConvert(member), nullptr);
    // An object that wraps nothing converts to itself as a Variant.
    HeldObject itself(OLEObjectOperatorConvert(object));
    EXPECT_EQ(variantToObject(itself), object.object);
    RuntimeUnlockObject(object.object);  // variantToObject's reference
}

// With no memory left for the wrapper of obj.Foo's value, making it raises
// NilObjectException and the call raises nothing more: a second raise would
// find no handler.
TEST(OLEClasses, ALookupWithoutMemoryForItsValueRaisesOnce)
{
    OLEExceptionClass();
    RaiseRecorder raises;
    HeldObject object(CreateInstance(OLEObjectClass()));
    const string name("y");
    // Objects as large as memory cannot give once the address space is used
    // up.
    RuntimeClass* oleClass = LookupObjectDefinition(OLEObjectClass());
    const int32_t oleSize = oleClass->instanceSize;
    oleClass->instanceSize = 64 << 20;
    RuntimeObject* member;
    {
        AddressSpaceExhaustion exhaustion;
        member = OLEObjectOperatorLookup(object, name.GetStringStorage(), nullptr);
    }
    oleClass->instanceSize = oleSize;
    EXPECT_EQ(member, nullptr);
    EXPECT_EQ(raises.raised(), std::vector<std::string>{"NilObjectException"});
}

TEST(OLEClasses, ParametersKeepWhatTheyAreGiven)
{
    HeldObject parameter(CreateInstance(OLEParameterClass()));
    ASSERT_NE(parameter.object, nullptr);
    intSetter(parameter, 28, 2);
    intSetter(parameter, 32, 8);
    boolSetter(parameter, 24, 1);
    EXPECT_EQ(intGetter(parameter, 28), 2);
    EXPECT_EQ(intGetter(parameter, 32), 8);
    EXPECT_EQ(boolGetter(parameter, 24), 1);

    RuntimeArray* array = CreateArray(1, kArrayObject, 2);
    OLEParameterValueArraySetter(parameter, array);
    RuntimeUnlockArray(array);
    EXPECT_EQ(boolGetter(parameter, 25), 1) << "holds an array";
    HeldObject value(intToVariant(42));
    OLEParameterValueSetter(parameter, value);
    EXPECT_EQ(boolGetter(parameter, 25), 0) << "a scalar clears the flag";
    HeldObject back(OLEParameterValueGetter(parameter));
    EXPECT_EQ(back.object, value.object);
}

}  // namespace

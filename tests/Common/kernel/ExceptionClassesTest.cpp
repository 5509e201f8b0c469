// The built-in exception classes: names, descriptions, the fields compiled
// code reaches through the generic accessors, and their registration.
#include "Common/kernel/ExceptionClasses.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/QZString.h"

namespace {

// One row for each exception class, walked by the first and last tests below. The name is compared
// with case, so a row must spell it as the class does, even where it differs from the function's
// name: SystemServiceNotAvailableExceptionClass goes with "ServiceNotAvailableException", and two
// names begin in lower case.
const struct {
    ObjectDefinition* (*classFunction)();
    const char* name;
    // Whether AddRuntimeExceptions makes the class findable by name; false expects a null lookup.
    bool registered;
} kClasses[] = {
    {RuntimeExceptionClass, "RuntimeException", true},
    {NilObjectExceptionClass, "NilObjectException", true},
    {NoOpenTransportClass, "NoOpenTransportException", true},
    {RegistryAccessErrorExceptionClass, "RegistryAccessErrorException", true},
    {SystemServiceNotAvailableExceptionClass, "ServiceNotAvailableException", true},
    {IllegalCastExceptionClass, "IllegalCastException", true},
    {InvalidParentExceptionClass, "InvalidParentException", true},
    {StackOverflowExceptionClass, "stackOverflowException", true},
    {TypeMismatchExceptionClass, "typeMismatchException", true},
    {OutOfBoundsExceptionClass, "OutOfBoundsException", true},
    {OutOfMemoryExceptionClass, "OutOfMemoryException", true},
    {KeyNotFoundExceptionClass, "KeyNotFoundException", true},
    {EndExceptionClass, "EndException", true},
    {UnsupportedFormatExceptionClass, "UnsupportedFormatException", true},
    {KeyChainExceptionClass, "KeyChainException", true},
    {OLEExceptionClass, "OLEException", true},
    {ThreadRunningExceptionClass, "ThreadAlreadyRunningException", false},
};

TEST(ExceptionClasses, EachClassFunctionBuildsOneDescriptionUnderItsExactName)
{
    for (const auto& c : kClasses) {
        ObjectDefinition* definition = c.classFunction();
        // An assertion that ends the test, because the checks after it read through the pointer.
        ASSERT_NE(nullptr, definition) << c.name;
        // A second call must give the same pointer: the superclass check below and the lookups by
        // definition in the other tests compare or pass these pointers as the class's identity.
        EXPECT_EQ(definition, c.classFunction()) << c.name;
        EXPECT_EQ(0, definition->className.CompareWithCase(c.name)) << c.name;
        // The last field is the 4-byte message pointer at offset 28, so an instance ends at 28 + 4
        // = 32. Subclasses add no fields and keep that size.
        EXPECT_EQ(32, definition->objectSize) << c.name;
        EXPECT_EQ(kClassTypeKind, definition->kind) << c.name;
        EXPECT_EQ(1, definition->staticRecords) << c.name;
        EXPECT_EQ(1, definition->creatable) << c.name;
        // EndException alone leaves the non-GUI flag off.
        EXPECT_EQ(std::string(c.name) == "EndException" ? 0 : 1, definition->nonGUI) << c.name;
        if (c.classFunction == RuntimeExceptionClass) {
            EXPECT_EQ(nullptr, definition->super);
        } else {
            EXPECT_EQ(RuntimeExceptionClass(), definition->super) << c.name;
            // Subclasses add nothing, not even a hook of their own.
            EXPECT_EQ(nullptr, definition->GetPropertyListHead()) << c.name;
            EXPECT_EQ(nullptr, definition->methods) << c.name;
            EXPECT_EQ(nullptr, definition->hooks) << c.name;
            EXPECT_EQ(nullptr, definition->destructor) << c.name;
        }
    }
}

TEST(ExceptionClasses, MessageAndErrorNumberAreFieldsReachedThroughTheGenericAccessors)
{
    RuntimeClass* cls = LookupObjectDefinition(RuntimeExceptionClass());
    ASSERT_NE(nullptr, cls);
    // Ends the test on any other count, since the loop below indexes both entries of the table.
    ASSERT_EQ(2, cls->propertyCount);
    // In the order of the property table, not of the offsets: Message comes first though it lies
    // at 28, behind ErrorNumber at 24. The entry's parameter holds the offset that the generic
    // getter and setter take as their second argument.
    const struct {
        const char* linkName;
        int32_t offset;
        void* getter;
        void* setter;
    } expected[] = {
        {"Message%s", 28, (void*)stringGetter, (void*)stringSetter},
        {"ErrorNumber%i", 24, (void*)intGetter, (void*)intSetter},
    };
    for (int i = 0; i < 2; ++i) {
        const RuntimePropertyEntry& entry = cls->propertyTable[i];
        EXPECT_EQ(0, string(entry.linkName).CompareWithCase(expected[i].linkName)) << i;
        EXPECT_EQ(expected[i].offset, entry.parameter) << i;
        EXPECT_EQ(expected[i].getter, entry.getter) << i;
        EXPECT_EQ(expected[i].setter, entry.setter) << i;
    }
    // Subclasses inherit both entries.
    RuntimeClass* sub = LookupObjectDefinition(UnsupportedFormatExceptionClass());
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(cls, sub->superclass);
    EXPECT_EQ(2, sub->propertyCount);
    EXPECT_EQ(32, sub->instanceSize);
}

// Uses a subclass that has no destructor of its own, so the message can only be released through
// what it inherits from RuntimeException.
TEST(ExceptionClasses, TheMessageIsReleasedWithTheExceptionOfAnyClass)
{
    string message("Invalid Mask.");
    stringStorage* storage = message.GetStringStorage();
    RuntimeObject* exception = CreateInstance(UnsupportedFormatExceptionClass());
    ASSERT_NE(nullptr, exception);
    // A new instance must read as zero and null before anything is stored in it.
    EXPECT_EQ(0, intGetter(exception, 24));
    EXPECT_EQ(nullptr, stringGetter(exception, 28));
    stringSetter(exception, 28, storage);
    intSetter(exception, 24, -5);
    // Reads the same memory through the struct, so offsets 24 and 28 must agree with the layout
    // that C++ code uses.
    const RuntimeExceptionObject* fields = reinterpret_cast<const RuntimeExceptionObject*>(exception);
    EXPECT_EQ(storage, fields->message);
    EXPECT_EQ(-5, fields->errorNumber);
    // One reference is the local string's and one the exception's. The local one keeps the storage
    // alive, so its count can still be read after the exception is gone.
    EXPECT_EQ(2, storage->refCount);
    // Gives up the only reference to the exception, which takes the count from 2 back to 1;
    // `fields` must not be read after this.
    RuntimeUnlockObject(exception);
    EXPECT_EQ(1, storage->refCount);
}

TEST(ExceptionClasses, AddRuntimeExceptionsRegistersTheSixteenAndNotTheThreadsOne)
{
    AddRuntimeExceptions();
    for (const auto& c : kClasses)
        EXPECT_EQ(c.registered ? c.classFunction() : nullptr, getIntrinsicClass(string(c.name))) << c.name;
    // Compiled code finds them by name.
    string name("stackOverflowException");
    // The lookup by name must end at the same RuntimeClass as the lookup by definition, not at a
    // second copy.
    EXPECT_EQ(LookupObjectDefinition(StackOverflowExceptionClass()), RuntimeLookupClass(name.GetStringStorage()));
}

}  // namespace

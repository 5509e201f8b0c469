// The built-in exception classes (see ExceptionClasses.h).
#include "Common/kernel/ExceptionClasses.h"

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

namespace {

// Declared ahead because RuntimeExceptionClass and AddRuntimeExceptions use the tables before
// their definitions at the end of the file, where the builders named in them are known. The bounds
// are spelled out so that the array sizes are known at those uses; they must agree with the
// definitions.
extern ObjectInstanceTemplate sRuntimeExceptionProperties[2];
extern const IntrinsicClassBuilder sRegisteredExceptionClasses[16];

// The finalize hook of every exception: the message's reference goes.
void ReleaseMessage(RuntimeObject* self)
{
    RuntimeExceptionObject* exception = reinterpret_cast<RuntimeExceptionObject*>(self);
    stringStorage* message = exception->message;
    // The field is cleared before the reference is dropped, so the object never points at a string
    // that may already be gone.
    exception->message = nullptr;
    stringStorage::RemoveReference(message);
}

// Exceptions work without the desktop, except that EndException, which ends
// the program, does not say so.
enum Desktop { kWithoutDesktop, kDesktopNotStated };

// Fills the description of a subclass that adds nothing; true when it was
// built by this call (it was empty), false when it was built before.
bool BuildSubclass(ObjectDefinition& definition, const char* name, Desktop desktop = kWithoutDesktop)
{
    // The name is the built mark, as in the other class builders. The result lets a caller do its
    // one-time work only on the call that filled the description.
    if (!definition.className.IsEmpty()) return false;
    // EndException passes kDesktopNotStated and gets 0; the other subclasses take the default and
    // get 1.
    definition.nonGUI = desktop == kWithoutDesktop ? 1 : 0;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(RuntimeExceptionObject);
    // Builds the base class if this is its first use, so the subclasses may be asked for in any
    // order. The message's release hook and the two properties are set only on the base, and a
    // subclass relates to them through this link.
    definition.super = RuntimeExceptionClass();
    definition.className = string(name);
    return true;
}

}  // namespace

// The root of the exception classes: it sets no super, and it alone carries the destructor and the
// property list.
ObjectDefinition* RuntimeExceptionClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(RuntimeExceptionObject);
    definition.destructor = ReleaseMessage;
    definition.SetPropertyListHead(FillInstances(sRuntimeExceptionProperties, 2));
    definition.className = string("RuntimeException");
    return &definition;
}

ObjectDefinition* NilObjectExceptionClass()
{
    static ObjectDefinition definition;
    // On the first build the finished class is also passed to the raising code, which is declared
    // in ExceptionRaising.h. The lookup must come after BuildSubclass because it works from the
    // filled description. Later calls get false and skip the step. IllegalCastException and
    // OutOfBoundsException do the same.
    if (BuildSubclass(definition, "NilObjectException"))
        SetNilObjectExceptionClass(LookupObjectDefinition(&definition));
    return &definition;
}

ObjectDefinition* NoOpenTransportClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "NoOpenTransportException");
    return &definition;
}

ObjectDefinition* RegistryAccessErrorExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "RegistryAccessErrorException");
    return &definition;
}

ObjectDefinition* SystemServiceNotAvailableExceptionClass()
{
    static ObjectDefinition definition;
    // The class name is shorter than the function's name; the registration table uses this same
    // string, and the two must stay equal.
    BuildSubclass(definition, "ServiceNotAvailableException");
    return &definition;
}

ObjectDefinition* IllegalCastExceptionClass()
{
    static ObjectDefinition definition;
    if (BuildSubclass(definition, "IllegalCastException"))
        SetIllegalCastExceptionClass(LookupObjectDefinition(&definition));
    return &definition;
}

ObjectDefinition* InvalidParentExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "InvalidParentException");
    return &definition;
}

ObjectDefinition* StackOverflowExceptionClass()
{
    static ObjectDefinition definition;
    // The lower-case first letter is part of the name and is repeated in the registration table,
    // as it is for typeMismatchException.
    BuildSubclass(definition, "stackOverflowException");
    return &definition;
}

ObjectDefinition* TypeMismatchExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "typeMismatchException");
    return &definition;
}

ObjectDefinition* OutOfBoundsExceptionClass()
{
    static ObjectDefinition definition;
    if (BuildSubclass(definition, "OutOfBoundsException"))
        SetOutOfBoundsExceptionClass(LookupObjectDefinition(&definition));
    return &definition;
}

ObjectDefinition* OutOfMemoryExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "OutOfMemoryException");
    return &definition;
}

ObjectDefinition* KeyNotFoundExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "KeyNotFoundException");
    return &definition;
}

ObjectDefinition* EndExceptionClass()
{
    static ObjectDefinition definition;
    // The one subclass that departs from the default, which leaves its nonGUI at 0.
    BuildSubclass(definition, "EndException", kDesktopNotStated);
    return &definition;
}

ObjectDefinition* UnsupportedFormatExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "UnsupportedFormatException");
    return &definition;
}

ObjectDefinition* KeyChainExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "KeyChainException");
    return &definition;
}

ObjectDefinition* OLEExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "OLEException");
    return &definition;
}

// Not among the sixteen classes AddRuntimeExceptions registers by name; code that needs it calls
// this function.
ObjectDefinition* ThreadRunningExceptionClass()
{
    static ObjectDefinition definition;
    BuildSubclass(definition, "ThreadAlreadyRunningException");
    return &definition;
}

// Called from CreateApplicationClass. It hands over names and builder addresses only, so no
// exception class is built by this call.
void AddRuntimeExceptions()
{
    addIntrinsicClasses(sRegisteredExceptionClasses);
}

namespace {

// Both properties use the generic accessors, which reach the field through the offset in the
// parameter column, so moving a field of RuntimeExceptionObject needs no change here. A third
// property means raising the 2 here, in the declaration at the top and in the FillInstances call.
ObjectInstanceTemplate sRuntimeExceptionProperties[2] = {
    {kTemplateConsole, "Message", &stringType, (void*)stringGetter, "stringGetter", (void*)stringSetter,
     "stringSetter", offsetof(RuntimeExceptionObject, message), 0},
    {kTemplateConsole, "ErrorNumber", &integerType, (void*)intGetter, "intGetter", (void*)intSetter, "intSetter",
     offsetof(RuntimeExceptionObject, errorNumber), 0},
};

// The rows are in registration order, with the base class first. A new class needs the bound
// raised here and in the declaration at the top; a bound larger than the number of rows would
// leave entries with a null name and builder.
const IntrinsicClassBuilder sRegisteredExceptionClasses[16] = {
    {"RuntimeException", RuntimeExceptionClass},
    {"NilObjectException", NilObjectExceptionClass},
    {"NoOpenTransportException", NoOpenTransportClass},
    {"RegistryAccessErrorException", RegistryAccessErrorExceptionClass},
    {"ServiceNotAvailableException", SystemServiceNotAvailableExceptionClass},
    {"IllegalCastException", IllegalCastExceptionClass},
    {"InvalidParentException", InvalidParentExceptionClass},
    {"stackOverflowException", StackOverflowExceptionClass},
    {"typeMismatchException", TypeMismatchExceptionClass},
    {"OutOfBoundsException", OutOfBoundsExceptionClass},
    {"OutOfMemoryException", OutOfMemoryExceptionClass},
    {"KeyNotFoundException", KeyNotFoundExceptionClass},
    {"EndException", EndExceptionClass},
    {"UnsupportedFormatException", UnsupportedFormatExceptionClass},
    {"KeyChainException", KeyChainExceptionClass},
    {"OLEException", OLEExceptionClass},
};

}  // namespace

// The built-in exception classes: RuntimeException with its Message and
// ErrorNumber, and its subclasses, which add nothing. Each class function
// builds its description once and returns it on every call; the ones behind
// the object model's raisers also set the class those raise.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

// An exception object. Compiled code reads and writes the fields through the
// generic accessors at these offsets, so the layout is a contract.
struct RuntimeExceptionObject {
    RuntimeObject header;
    int32_t errorNumber;     // ErrorNumber
    stringStorage* message;  // Message: one reference, or null
};
static_assert(sizeof(RuntimeExceptionObject) == 32, "an exception object is 32 bytes");
static_assert(offsetof(RuntimeExceptionObject, errorNumber) == 24 && offsetof(RuntimeExceptionObject, message) == 28,
              "ErrorNumber at 24, Message at 28");

ObjectDefinition* RuntimeExceptionClass();
ObjectDefinition* NilObjectExceptionClass();  // also sets the class of RaiseNilObjectException
ObjectDefinition* NoOpenTransportClass();
ObjectDefinition* RegistryAccessErrorExceptionClass();
ObjectDefinition* SystemServiceNotAvailableExceptionClass();
ObjectDefinition* IllegalCastExceptionClass();  // also sets the class of RaiseIllegalCastException
ObjectDefinition* InvalidParentExceptionClass();
ObjectDefinition* StackOverflowExceptionClass();
ObjectDefinition* TypeMismatchExceptionClass();
ObjectDefinition* OutOfBoundsExceptionClass();  // also sets the class of RaiseOutOfBoundsException
ObjectDefinition* OutOfMemoryExceptionClass();
ObjectDefinition* KeyNotFoundExceptionClass();
ObjectDefinition* EndExceptionClass();
ObjectDefinition* UnsupportedFormatExceptionClass();
ObjectDefinition* KeyChainExceptionClass();
ObjectDefinition* OLEExceptionClass();
// Raised by the Thread class; not among the classes registered below.
ObjectDefinition* ThreadRunningExceptionClass();

// Registers the sixteen classes above, RuntimeException to OLEException, in
// that order (addIntrinsicClass).
void AddRuntimeExceptions();

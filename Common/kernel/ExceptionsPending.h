// The parts of the exception machinery that start-up and the quit protocol
// use, while it is being built elsewhere.
#pragma once

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

typedef void (*ExceptionHook)(RuntimeObject* exception);
void SetUnhandledExceptionHook(ExceptionHook hook);
void RaiseExceptionClass(ObjectDefinition* exceptionClass);
ObjectDefinition* EndExceptionClass();
void AddRuntimeExceptions();

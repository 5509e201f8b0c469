// Raising language exceptions. Compiled code and the runtime raise through
// RuntimeRaiseException; the raise finds the handler in compiled code
// (HandlerSearch.h) and returns normally, so runtime code that raises just
// returns its failure result afterwards and its callers return too; the last
// return lands in the handler. An exception no compiled handler takes goes to
// the unhandled-exception hook, and the raise still returns normally.
#pragma once

#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

// function(exception): the exception monitor and the unhandled-exception hook.
typedef void (*ExceptionHook)(RuntimeObject* exception);

extern "C" {
// Calls the monitor, then delivers the exception; nil does nothing.
void RuntimeRaiseException(RuntimeObject* exception);
// Delivers the exception again, without the monitor; nil does nothing.
void RuntimeReraiseException(RuntimeObject* exception);
// Hands the exception to the unhandled-exception hook (without one: the
// alert); nil does nothing.
void RuntimeUnhandledException(RuntimeObject* exception);
// Compiled code used a nil object: raises NilObjectException.
void RuntimeNilObject();
}

// Create an exception of the class, raise it and release the creator's
// reference. A null run-time class is reported; creating an object of no
// class then raises NilObjectException when that class is registered.
void RaiseExceptionClass(RuntimeClass* exceptionClass);
void RaiseExceptionClass(ObjectDefinition* exceptionClass);
// The same with the exception's Message and ErrorNumber set before the raise.
void RaiseExceptionClassWMessage(ObjectDefinition* exceptionClass, const string& message, int32_t errorNumber);

// Raise the registered classes (see the setters below), building a class
// that nothing has built yet.
void RaiseNilObjectException();
void RaiseIllegalCastException();
void RaiseOutOfBoundsException();

// Called with every exception raised (never nil), before its handler is
// searched; the debugger installs it. Null removes it.
void SetExceptionMonitor(ExceptionHook monitor);
// Called with every exception no compiled handler takes; start-up installs
// it. Null removes it.
void SetUnhandledExceptionHook(ExceptionHook hook);
// The classes of the three raisers; their class functions set them as they
// build them. A null class is reported (and then set): the next raise gets
// the class through its class function again.
void SetNilObjectExceptionClass(RuntimeClass* exceptionClass);
void SetIllegalCastExceptionClass(RuntimeClass* exceptionClass);
void SetOutOfBoundsExceptionClass(RuntimeClass* exceptionClass);

// Raising language exceptions (see ExceptionRaising.h).
#include "Common/kernel/ExceptionRaising.h"

#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/HandlerSearch.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"

namespace {

const char kExceptionFile[] = "../Common/Object Model/RuntimeExceptionFoundation";

ExceptionHook sExceptionMonitor;
ExceptionHook sUnhandledExceptionHook;
RuntimeClass* sNilObjectExceptionClass;
RuntimeClass* sIllegalCastExceptionClass;
RuntimeClass* sOutOfBoundsExceptionClass;
// Set while a NilObjectException is being created: when memory runs out for
// it, creating it again would only recurse.
bool sCreatingNilObjectException;

void Deliver(RuntimeObject* exception)
{
    if (!DeliverToCompiledHandler(exception)) RuntimeUnhandledException(exception);
}

RuntimeObject* NewException(RuntimeClass* exceptionClass)
{
    if (!exceptionClass || exceptionClass != sNilObjectExceptionClass) return RuntimeNewObject(exceptionClass);
    if (sCreatingNilObjectException) return nullptr;
    sCreatingNilObjectException = true;
    RuntimeObject* exception = RuntimeNewObject(exceptionClass);
    sCreatingNilObjectException = false;
    return exception;
}

void RaiseAndRelease(RuntimeObject* exception)
{
    RuntimeRaiseException(exception);
    RuntimeUnlockObject(exception);
}

void SetRaiserClass(RuntimeClass*& slot, RuntimeClass* exceptionClass, long line)
{
    if (!exceptionClass) DisplayRuntimeError(4, kExceptionFile, line, "exc", nullptr);
    slot = exceptionClass;
}

// The class a raiser raises. Its class function sets it when it builds the
// class, but start-up only registers the class: the first raise may come
// before anything has looked it up, so a class not set yet is built (and
// converted) now. A conversion that fails leaves it unset, to be tried again
// at the next raise.
RuntimeClass* RaisedClass(RuntimeClass*& slot, ObjectDefinition* (*classFunction)())
{
    if (!slot) slot = LookupObjectDefinition(classFunction());
    return slot;
}

RuntimeClass* NilObjectClass()
{
    return RaisedClass(sNilObjectExceptionClass, NilObjectExceptionClass);
}

}  // namespace

extern "C" void RuntimeRaiseException(RuntimeObject* exception)
{
    if (!exception) return;
    if (sExceptionMonitor) sExceptionMonitor(exception);
    Deliver(exception);
}

extern "C" void RuntimeReraiseException(RuntimeObject* exception)
{
    if (!exception) return;
    Deliver(exception);
}

extern "C" void RuntimeUnhandledException(RuntimeObject* exception)
{
    // The hook reads the exception's class and fields.
    if (!exception) return;
    if (sUnhandledExceptionHook)
        sUnhandledExceptionHook(exception);
    else
        DisplayRuntimeError(4, kExceptionFile, 684, "0", nullptr);
}

extern "C" void RuntimeNilObject()
{
    RaiseNilObjectException();
}

void RaiseExceptionClass(RuntimeClass* exceptionClass)
{
    if (!exceptionClass) {
        DisplayRuntimeError(4, kExceptionFile, 623, "exclass", nullptr);
        // Creating an object of no class raises NilObjectException; when
        // that class is the one missing, there is nothing to raise.
        if (!NilObjectClass()) return;
    }
    RaiseAndRelease(NewException(exceptionClass));
}

void RaiseExceptionClass(ObjectDefinition* exceptionClass)
{
    RaiseAndRelease(CreateInstance(exceptionClass));
}

void RaiseExceptionClassWMessage(ObjectDefinition* exceptionClass, const string& message, int32_t errorNumber)
{
    RuntimeObject* exception = CreateInstance(exceptionClass);
    if (exception) {
        RuntimeExceptionObject* fields = reinterpret_cast<RuntimeExceptionObject*>(exception);
        fields->message = message.ExtractStringStorage();
        fields->errorNumber = errorNumber;
    }
    RaiseAndRelease(exception);
}

void RaiseNilObjectException()
{
    RaiseExceptionClass(NilObjectClass());
}

void RaiseIllegalCastException()
{
    RaiseExceptionClass(RaisedClass(sIllegalCastExceptionClass, IllegalCastExceptionClass));
}

void RaiseOutOfBoundsException()
{
    RaiseExceptionClass(RaisedClass(sOutOfBoundsExceptionClass, OutOfBoundsExceptionClass));
}

void SetExceptionMonitor(ExceptionHook monitor)
{
    sExceptionMonitor = monitor;
}

void SetUnhandledExceptionHook(ExceptionHook hook)
{
    sUnhandledExceptionHook = hook;
}

void SetNilObjectExceptionClass(RuntimeClass* exceptionClass)
{
    SetRaiserClass(sNilObjectExceptionClass, exceptionClass, 104);
}

void SetIllegalCastExceptionClass(RuntimeClass* exceptionClass)
{
    SetRaiserClass(sIllegalCastExceptionClass, exceptionClass, 119);
}

void SetOutOfBoundsExceptionClass(RuntimeClass* exceptionClass)
{
    SetRaiserClass(sOutOfBoundsExceptionClass, exceptionClass, 134);
}

// Stands in for the runtime's main in the exception image tests: registers
// the exception classes, installs a monitor and an unhandled-exception hook
// that print, offers the image a few entry points of its own, and runs it.
//
// Output lines: "raise: <class>" for every raise (the monitor),
// "unhandled: <class>|<error number>|<message>" for every exception no
// handler took, "<what>: handler=<n> caught=<class> error=<n> refs=<n>" (or
// "caught=nil") and "<what>: <value>" for the image's reports, "host call
// returned" after the host called the image back, "alert: ..." for alerts,
// and "done" when the image got to its end.
#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

#include <stdio.h>

namespace {

typedef void RaiseFunction(RuntimeObject*);

const char* ClassName(RuntimeObject* object)
{
    return stringStorage::CString(object->objectClass->name);
}

void PrintAlert(short /*number*/, const char* file, long line, const char* condition, const char* message)
{
    printf("alert: %s|%ld|%s|%s\n", file, line, condition ? condition : "", message ? message : "(none)");
}

void PrintRaise(RuntimeObject* exception)
{
    printf("raise: %s\n", ClassName(exception));
}

void PrintUnhandled(RuntimeObject* exception)
{
    const RuntimeExceptionObject* fields = reinterpret_cast<const RuntimeExceptionObject*>(exception);
    printf("unhandled: %s|%d|%s\n", ClassName(exception), (int)fields->errorNumber,
           stringStorage::CString(fields->message));
}

extern "C" void HostReport(const char* what, int handler, RuntimeObject* caught)
{
    if (!caught) {
        printf("%s: handler=%d caught=nil\n", what, handler);
        return;
    }
    const RuntimeExceptionObject* fields = reinterpret_cast<const RuntimeExceptionObject*>(caught);
    printf("%s: handler=%d caught=%s error=%d refs=%d\n", what, handler, ClassName(caught),
           (int)fields->errorNumber, (int)caught->refCount);
}

extern "C" void HostValue(const char* what, int value)
{
    printf("%s: %d\n", what, value);
}

// Runtime code between a raise and a compiled handler.
extern "C" void HostCallDirect(RaiseFunction* function, RuntimeObject* exception)
{
    function(exception);
    printf("host call returned\n");
}

// The runtime entering compiled code on its own account.
extern "C" void HostCallThroughBarrier(RaiseFunction* function, RuntimeObject* exception)
{
    CallCompiledCode(function, exception);
    printf("host call returned\n");
}

extern "C" int HostLiveObjects()
{
    return (int)CountAllocatedObjects();
}

extern "C" const char* HostCodeEnd()
{
    return static_cast<const char*>(GetX86CodeSectionBaseAddress()) + GetX86CodeSectionSize();
}

extern "C" void HostDone()
{
    printf("done\n");
}

}  // namespace

int main(int, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    gFailedAssertionSeam = PrintAlert;
    AddRuntimeExceptions();
    SetExceptionMonitor(PrintRaise);
    SetUnhandledExceptionHook(PrintUnhandled);
    AddRelocEntry("HostReport", (void*)&HostReport);
    AddRelocEntry("HostValue", (void*)&HostValue);
    AddRelocEntry("HostCallDirect", (void*)&HostCallDirect);
    AddRelocEntry("HostCallThroughBarrier", (void*)&HostCallThroughBarrier);
    AddRelocEntry("HostLiveObjects", (void*)&HostLiveObjects);
    AddRelocEntry("HostCodeEnd", (void*)&HostCodeEnd);
    AddRelocEntry("HostDone", (void*)&HostDone);
    LoadProgram(argv[0]);
    return 0;
}

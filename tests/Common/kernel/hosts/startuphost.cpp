// Stands in for the runtime's main in image tests that need the framework
// registered: registers every framework class and the global functions the
// way start-up does (so every class and function entry name exists before
// the image is bound), offers the image a few entry points of its own, and
// runs the image. It needs no display: nothing here opens one.
//
// Output lines: "alert: <file>|<line>|<condition>|<message>" for every
// failed-assertion alert, "unhandled: <class>" for every language exception
// that no handler of the image takes, "note: <text>" where the image marks
// its steps, "fail: <what>" for every check of the image that does not
// hold, "done" when the image got to its end.
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

#include <stdio.h>

namespace {

void PrintAlert(short, const char* file, long line, const char* condition, const char* message)
{
    printf("alert: %s|%ld|%s|%s\n", file, line, condition ? condition : "", message ? message : "(none)");
}

void PrintUnhandled(RuntimeObject* exception)
{
    printf("unhandled: %s\n", stringStorage::CString(exception->objectClass->name));
}

extern "C" void HostCheck(int holds, const char* what)
{
    if (!holds) printf("fail: %s\n", what);
}

extern "C" void HostNote(const char* text)
{
    printf("note: %s\n", text);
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
    SetUnhandledExceptionHook(PrintUnhandled);
    CreateApplicationClass();
    CreateControlClasses();
    CreateIntrinsicFunctions();
    AddRelocEntry("HostCheck", (void*)&HostCheck);
    AddRelocEntry("HostNote", (void*)&HostNote);
    AddRelocEntry("HostDone", (void*)&HostDone);
    LoadProgram(argv[0]);
    return 0;
}

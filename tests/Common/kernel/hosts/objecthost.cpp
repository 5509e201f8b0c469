// Stands in for the runtime's main in the object-model image tests:
// registers the framework's classes and global functions the way start-up
// does, and a small framework class of its own (so every entry name exists
// before the image is bound), offers the image a few entry points of its
// own, and runs the image. It opens no display.
//
// Output lines: "alert: <file>|<line>|<condition>|<message>" for every
// failed-assertion alert, "unhandled: <class>" for every language exception
// that no handler of the image takes, "note: <text>" where the image marks
// its steps, "fail: <what>" for every check of the image that does not
// hold, "done" when the image got to its end.
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

#include <stdio.h>

namespace {

void PrintAlert(short /*number*/, const char* file, long line, const char* condition, const char* message)
{
    printf("alert: %s|%ld|%s|%s\n", file, line, condition ? condition : "", message ? message : "(none)");
}

void PrintUnhandled(RuntimeObject* exception)
{
    printf("unhandled: %s\n", stringStorage::CString(exception->objectClass->name));
}

// ObjectTestWidget: an Integer field set to 42 by the construct hook, read
// through its own accessor, and an Open event.
void ConstructWidget(RuntimeObject* self)
{
    intSetter(self, 24, 42);
}

extern "C" int32_t widgetAnswerGetter(RuntimeObject* self, int32_t)
{
    return intGetter(self, 24);
}

ObjectHookTemplate sWidgetEvents[] = {{0, "Open", nullptr, nullptr, nullptr, 0}};

ObjectDefinition* WidgetClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0x04, "Answer", &integerType, (void*)widgetAnswerGetter, "widgetAnswerGetter", nullptr, nullptr, 0, 0},
    };
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = 28;
    definition.constructor = ConstructWidget;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    FillHooks(&definition, sWidgetEvents, 1);
    definition.className = string("ObjectTestWidget");
    return &definition;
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

extern "C" ObjectDefinition* HostWidgetDefinition()
{
    return WidgetClass();
}

extern "C" void HostFireWidgetOpen(RuntimeObject* object)
{
    typedef void (*OpenHandler)(RuntimeObject* self);
    OpenHandler handler = reinterpret_cast<OpenHandler>(FindObjectCode(object, sWidgetEvents[0].hook));
    if (handler) handler(object);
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
    addIntrinsicClass(WidgetClass());
    AddRelocEntry("HostCheck", (void*)&HostCheck);
    AddRelocEntry("HostNote", (void*)&HostNote);
    AddRelocEntry("HostDone", (void*)&HostDone);
    AddRelocEntry("HostWidgetDefinition", (void*)&HostWidgetDefinition);
    AddRelocEntry("HostFireWidgetOpen", (void*)&HostFireWidgetOpen);
    LoadProgram(argv[0]);
    return 0;
}

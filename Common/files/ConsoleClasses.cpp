// The console and service application classes, the standard stream
// classes and the console's global functions. This runtime runs windowed
// applications: images that use these bind and run, but no console event
// is fired, nothing is printed or read, and there are no standard stream
// objects.
#include "Common/builtins/TextEncodingClass.h"
#include "Common/files/ConsoleApplication.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/network/NetworkClasses.h"
#include "Universal/FailedAssertion.h"

#define QZ_ACCESSOR(function) (void*)function, #function

// Declared here because the DoEvents method below needs its address. The cast to void* hides the
// signature from the compiler, so a mismatch with the method's parameters would go unnoticed.
extern "C" void RuntimeDoEvents(RuntimeObject*, int32_t milliseconds);

namespace {

// The members that exist only for console applications.
const int32_t kConsoleOnly = 0x804;

// The 28 bytes are a 24-byte header and one 4-byte word.
struct ConsoleApplicationObject {
    RuntimeObject header;
    int32_t field;
};
static_assert(sizeof(ConsoleApplicationObject) == 28, "a console application is its header and one word");

// The console part comes first, so a pointer to a service object also serves as a pointer to a
// ConsoleApplicationObject. The size adds up as 28 + 15 * 4 = 88.
struct ServiceApplicationObject {
    ConsoleApplicationObject console;
    int32_t unused[15];
};
static_assert(sizeof(ServiceApplicationObject) == 88, "a service application is 88 bytes");

// StandardOutputStream: non-zero for standard output, 0 for standard error.
struct StandardStreamObject {
    RuntimeObject header;
    int32_t field;
};
static_assert(sizeof(StandardStreamObject) == 28, "a standard stream is its header and one word");

void ConstructConsoleApplication(RuntimeObject* object)
{
    // After the report a nil object is not registered, so the application object set before stays
    // in place.
    if (!object) {
        DisplayRuntimeError(4, "Common/ConsoleApplication", __LINE__, "obj", nullptr);
        return;
    }
    reinterpret_cast<ConsoleApplicationObject*>(object)->field = 0;
    // Registering takes a reference, which keeps the object alive until another takes its place.
    // Constructing a second console application therefore replaces the first.
    SetConsoleApplicationObject(object);
}

}  // namespace

extern "C" {

// Answers true without detaching anything from the process.
int32_t DaemonizeApp(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return 1;
}

// The text is dropped; no reference to it is taken or released here.
void RuntimeConsolePrint(stringStorage*)
{
    QZ_ENTRY_FRAME();
}

void RuntimeConsolePrintError(stringStorage*)
{
    QZ_ENTRY_FRAME();
}

// Returns at once with a nil string instead of waiting for input.
stringStorage* RuntimeConsoleInput()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

// This getter and the two after it give nil, so compiled code that asks for a standard stream must
// expect no object. The stream functions below accept nil for the same reason: they either ignore
// the object or test it first.
RuntimeObject* RuntimeGetStdIn()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* RuntimeGetStdOut()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* RuntimeGetStdErr()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

// Nil stands for an empty string here, as in the file streams' reads. The stream argument is not
// looked at.
stringStorage* RuntimeStdInputReadLine(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

stringStorage* RuntimeStdInputRead(RuntimeObject*, int32_t, RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

int32_t RuntimeStdInputEof(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return 0;
}

// Zero means no error, which agrees with reads that do not touch any handle.
int32_t RuntimeStdInputError(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return 0;
}

// Backs Operator_Convert, the conversion to a TCPSocket. There is no socket behind the stream, so
// the result is nil.
RuntimeObject* RuntimeStdInputAsSocket(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void RuntimeStdOutputStreamWriteLine(RuntimeObject* object, stringStorage* message)
{
    QZ_ENTRY_FRAME();
    // The object is tested before its field is read, and a nil object takes the standard error
    // path. With a field of 1 the line goes to RuntimeConsolePrint, with 0 to
    // RuntimeConsolePrintError.
    if (object && reinterpret_cast<StandardStreamObject*>(object)->field) {
        RuntimeConsolePrint(message);
        return;
    }
    // Standard error gets the line with its end of line; both print nothing
    // in this runtime.
    RuntimeConsolePrintError(message);
}

void RuntimeStdOutputStreamWrite(RuntimeObject*, stringStorage*)
{
    QZ_ENTRY_FRAME();
}

// Nothing is held back by the write functions, so there is nothing to flush.
void RuntimeStdOutFlush(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

int32_t RuntimeStdOutputError(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return 0;
}

RuntimeObject* RuntimeStdOutputAsSocket(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

}  // extern "C"

// Each row gives an event's name, parameter list and result type, with nil where there is none.
// The number of rows must match the count passed to FillHooks.
ObjectHookTemplate ConsoleApplicationHooks[2] = {
    {kConsoleOnly, "Run", "args() as String", "Integer", nullptr, 0},
    {kConsoleOnly, "UnhandledException", "error As RuntimeException", nullptr, nullptr, 0},
};

// These events come on top of Run and UnhandledException, which belong to the superclass and are
// not repeated here.
ObjectHookTemplate ServiceApplicationHooks[4] = {
    {kConsoleOnly, "Stop", "shuttingDown as Boolean", nullptr, nullptr, 0},
    {kConsoleOnly, "Pause", nullptr, nullptr, nullptr, 0},
    {kConsoleOnly, "Continue", nullptr, nullptr, nullptr, 0},
    {kConsoleOnly, "DontDaemonize", nullptr, "Boolean", nullptr, 0},
};

ObjectDefinition* ConsoleApplicationClass()
{
    static ObjectDefinition definition;
    // As in the other builders here, a non-empty name marks the description as built, which is why
    // className is assigned at the end.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {4, "ExecutableFile", nullptr, QZ_ACCESSOR(AppFolderItemGetter), nullptr, nullptr, 0, 0},
    };
    // The property's type comes from a call, so it is filled in before FillInstances receives the
    // table.
    properties[0].type = FolderItemType();
    static ObjectParameterTemplate doEventsParameters[1] = {
        {"milliseconds", &integerType, 0, 1, {0, 0}, 10, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "DoEvents", doEventsParameters, 1, nullptr, QZ_ACCESSOR(RuntimeDoEvents), kConsoleOnly);
    SetUpMethod(methods[1], "Daemonize", nullptr, 0, &booleanType, QZ_ACCESSOR(DaemonizeApp), kConsoleOnly);

    definition.staticRecords = 1;
    // Set for the two application classes but not for the two stream classes below, which have no
    // constructor either.
    definition.creatable = 1;
    definition.objectSize = sizeof(ConsoleApplicationObject);
    // This is what makes a new object the one returned by GetConsoleApplicationObject.
    definition.constructor = ConstructConsoleApplication;
    FillHooks(&definition, ConsoleApplicationHooks, 2);
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, 2);
    definition.className = string("ConsoleApplication");
    return &definition;
}

ObjectDefinition* ServiceApplicationClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The call builds the superclass if that has not happened yet, so the two classes can be asked
    // for in either order. DoEvents, Daemonize and ExecutableFile are defined there and not listed
    // again.
    definition.super = ConsoleApplicationClass();
    definition.staticRecords = 1;
    definition.creatable = 1;
    // Has to cover the console part as well as the service's own words, since the field set by
    // ConstructConsoleApplication lies inside this record.
    definition.objectSize = sizeof(ServiceApplicationObject);
    FillHooks(&definition, ServiceApplicationHooks, 4);
    definition.className = string("ServiceApplication");
    return &definition;
}

ObjectDefinition* StdInputStreamClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate readParameters[2] = {
        {"Count", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    readParameters[1].parameterType = TextEncodingClass();
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "ReadLine", nullptr, 0, &stringType, QZ_ACCESSOR(RuntimeStdInputReadLine), kConsoleOnly);
    SetUpMethod(methods[1], "Read", readParameters, 2, &stringType, QZ_ACCESSOR(RuntimeStdInputRead), kConsoleOnly);
    // EOF, ReadError and the conversion carry plain 4, while ReadLine and Read carry kConsoleOnly,
    // which is 4 with 0x800 added.
    SetUpMethod(methods[2], "EOF", nullptr, 0, &booleanType, QZ_ACCESSOR(RuntimeStdInputEof), 4);
    SetUpMethod(methods[3], "ReadError", nullptr, 0, &booleanType, QZ_ACCESSOR(RuntimeStdInputError), 4);
    SetUpMethod(methods[4], "Operator_Convert", nullptr, 0, TCPSocketClass(), QZ_ACCESSOR(RuntimeStdInputAsSocket),
                4);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(StandardStreamObject);
    definition.methods = FillMethods(methods, 5);
    // Input is offered only as Readable and output only as Writeable, whereas BinaryStream takes
    // both interfaces.
    definition.addInterface(ReadableInterface());
    definition.className = string("StandardInputStream");
    return &definition;
}

ObjectDefinition* StdOutputStreamClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // WriteLine and Write share this one parameter record, so a change to it affects both.
    static ObjectParameterTemplate message[1] = {{"msg", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "WriteLine", message, 1, nullptr, QZ_ACCESSOR(RuntimeStdOutputStreamWriteLine),
                kConsoleOnly);
    SetUpMethod(methods[1], "Write", message, 1, nullptr, QZ_ACCESSOR(RuntimeStdOutputStreamWrite), kConsoleOnly);
    SetUpMethod(methods[2], "Flush", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeStdOutFlush), 4);
    SetUpMethod(methods[3], "WriteError", nullptr, 0, &booleanType, QZ_ACCESSOR(RuntimeStdOutputError), 4);
    SetUpMethod(methods[4], "Operator_Convert", nullptr, 0, TCPSocketClass(), QZ_ACCESSOR(RuntimeStdOutputAsSocket),
                4);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    // The same record serves both directions; only the output side reads its field, to choose
    // between standard output and standard error.
    definition.objectSize = sizeof(StandardStreamObject);
    definition.methods = FillMethods(methods, 5);
    definition.addInterface(WriteableInterface());
    definition.className = string("StandardOutputStream");
    return &definition;
}

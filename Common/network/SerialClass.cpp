// The Serial class: a serial line's settings, the bytes it received and
// those still to send, polled once per main-loop turn (RunFireSerial), and
// the SerialPort class that names a device. DataAvailable fires at most once
// per polling step, however many bytes came; Error fires from inside the
// operation that met the failure. The device itself is the back end's
// (SerialPosix.cpp).
#include <initializer_list>

#include "Common/builtins/TextEncodingClass.h"
#include "Common/controls/ControlRouter.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/network/SerialControl.h"
#include "Common/network/SerialPorts.h"
#include "Universal/FailedAssertion.h"

// Makes two entries of a table row, the function's address and its name as text, so a row without
// a setter needs two nulls in that place.
#define QZ_ACCESSOR(function) (void*)function, #function

// Head of the list of Serial objects, newest first: ConstructSerial puts an object in and
// DestroySerial takes it out. The list holds no lock on its members.
SerialControl* gSerialList;
int32_t gSerialSuspendCount;
const char kSerialSource[] = "Common/runSerial";
const char kSerialPosixSource[] = "Common/SerialPosix";

// Reports a nil object and returns null, so callers must still test the result. The cast needs the
// object header to stay at the start of SerialControl.
SerialControl* CheckedSerial(RuntimeObject* object, long line, const char* source, const char* message)
{
    if (!object) DisplayRuntimeError(4, source, line, "ctl", message);
    return reinterpret_cast<SerialControl*>(object);
}

namespace {

// Walks over the list that are under way: an object leaving the list moves
// every walk that was about to visit it on to the one after it.
struct SerialWalk {
    SerialControl* next;
    SerialWalk* outer;
};
SerialWalk* sWalks;

SerialControl* AsSerial(RuntimeObject* object)
{
    return reinterpret_cast<SerialControl*>(object);
}

// A buffer field as a string the caller owns; the field is left empty.
string TakeBuffer(stringStorage*& field)
{
    string text = OwningString(field);
    field = nullptr;
    return text;
}

void StoreBuffer(stringStorage*& field, const string& text)
{
    stringStorage::RemoveReference(field);
    field = text.ExtractStringStorage();
}

stringStorage* Tagged(string text, RuntimeObject* encoding)
{
    text.SetEncoding(GetEncodingFromTEObject(encoding));
    return text.ExtractStringStorage();
}

// The event's number is its place in SerialHooks. An object without code for the event is passed
// over; otherwise the handler runs to its end before this returns.
void Fire(SerialControl* control, SerialEvent event)
{
    RuntimeObject* object = &control->header;
    if (void* handler = FindObjectCode(object, SerialHooks[event].hook)) CallEventHandler<void>(handler, object);
}

// Hands the pending bytes to the device and drops those it took.
void SendPending(SerialControl* control)
{
    if (!control->pendingWrite) return;
    const long taken = control->WriteData(stringStorage::CString(control->pendingWrite), control->pendingWrite->length);
    // What the device did not take stays in order for the next step: of 10 bytes with 4 taken, the
    // 6 from offset 4 on are kept. With 0 or less taken, the buffer stays whole.
    if (taken > 0) StoreBuffer(control->pendingWrite, mid(string(control->pendingWrite), taken));
}

// One polling step (see the class comment).
void PollingStep(SerialControl* control)
{
    // A line that went away was reported once; nothing more is tried on
    // it until it is opened again.
    if (gSerialSuspendCount > 0 || !control->isOpen || control->lineState == kLineLost) return;
    // Handlers may let go of the object: it lives until the step is done.
    RuntimeObject* object = &control->header;
    RuntimeLockObject(object);
    control->Tick();
    SendPending(control);
    const string arrived = control->ReadData();
    if (!arrived.IsEmpty()) {
        control->dataArrived = 1;
        string received = TakeBuffer(control->received);
        received += arrived;
        control->received = received.ExtractStringStorage();
    }
    if (control->dataArrived) {
        // Cleared before the handler runs: a handler that reads or polls starts a step of its own,
        // and with the flag still set that step would fire DataAvailable again for the same bytes,
        // without end.
        control->dataArrived = 0;
        Fire(control, kSerialDataAvailable);
    }
    RuntimeUnlockObject(object);
}

void LeaveList(SerialControl* control)
{
    // This must come before `next` is cleared below. With A, B and C listed and A being polled,
    // the walk's `next` is B; if A's handler destroys B, the walk goes on with C. Outer walks are
    // moved in the same way.
    for (SerialWalk* walk = sWalks; walk; walk = walk->outer) {
        if (walk->next == control) walk->next = control->next;
    }
    for (SerialControl** link = &gSerialList; *link; link = &(*link)->next) {
        if (*link == control) {
            *link = control->next;
            break;
        }
    }
    control->next = nullptr;
}

void ConstructSerial(RuntimeObject* object)
{
    SerialControl* control = AsSerial(object);
    // Added at the head, so a walk under way, which moves toward the tail, does not reach an
    // object that its handlers create.
    control->next = gSerialList;
    gSerialList = control;
    control->bits = 3;
    // 13 is an index, not a speed: it is the value of Baud57600 in SerialConstants.
    control->baud = 13;
    control->requestToSend = 1;
    control->leaveDTROnClose = 0;
    control->breakFlag = 0;
    control->lastErrorCode = 0;
    control->pendingWrite = control->received = nullptr;
}

void DestroySerial(RuntimeObject* object)
{
    SerialControl* control = AsSerial(object);
    serialClose(object);
    stringStorage::RemoveReference(control->pendingWrite);
    stringStorage::RemoveReference(control->received);
    control->pendingWrite = control->received = nullptr;
    LeaveList(control);
    RuntimeObject* port = control->serialPort;
    control->serialPort = nullptr;
    RuntimeUnlockObject(port);
}

}  // namespace

// The handler runs inside this call, so the caller must expect the line to have been closed or
// written to by the time it returns.
void FireSerialError(SerialControl* control)
{
    Fire(control, kSerialError);
}

void RunFireSerial()
{
    if (!gSerialList || gSerialSuspendCount > 0) return;
    // The runtime polls on its own account: what the handlers leave
    // unhandled goes no further than here.
    CompiledCodeBarrier barrier(__builtin_frame_address(0));
    // Registering the walk lets LeaveList correct it. If a handler brings about another
    // RunFireSerial, the inner walk points to this one through `outer`.
    SerialWalk walk = {gSerialList, sWalks};
    sWalks = &walk;
    while (SerialControl* control = walk.next) {
        // Moved on before the step, since the step's handlers may destroy `control` and its `next`
        // with it.
        walk.next = control->next;
        PollingStep(control);
    }
    sWalks = walk.outer;
}

// Returns the new depth. While it is above 0, Poll, Read, ReadAll and Flush skip their polling
// step too, so reads give only bytes already held.
int32_t DebuggerSuspendSerialDispatcher()
{
    return ++gSerialSuspendCount;
}

// One call undoes one suspension: after two suspensions the first resume gives 1 and polling stays
// off; the second gives 0 and it runs again.
int32_t DebuggerResumeSerialDispatcher()
{
    return --gSerialSuspendCount;
}

extern "C" {

void serialTick(RuntimeObject* object)
{
    if (SerialControl* control = CheckedSerial(object, __LINE__)) PollingStep(control);
}

void serialClose(RuntimeObject* object)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control || !control->isOpen) return;
    control->CloseInternals();
    // Received bytes that were not read are lost with the close, and emptying the field is what
    // lets SerialEof answer true. `pendingWrite` is not touched here.
    stringStorage::RemoveReference(control->received);
    control->received = nullptr;
    control->isOpen = 0;
    // PollingStep passes over a line marked lost, so the mark must not outlive the close.
    control->lineState = kLineUp;
}

void serialWrite(RuntimeObject* object, stringStorage* text)
{
    SerialControl* control = CheckedSerial(object, __LINE__, kSerialSource, "Have no serial control, so cannot write");
    if (!control || stringStorage::Length(text) == 0) return;
    // A closed line is opened on demand, though not for empty text; if opening fails, the text is
    // dropped and nothing is queued.
    if (!control->isOpen && !serialOpen(object)) return;
    string pending = TakeBuffer(control->pendingWrite);
    pending += string(text);
    control->pendingWrite = pending.ExtractStringStorage();
    // The first attempt is made at once, outside PollingStep, so the suspension count does not
    // hold it back. What the device leaves waits for later steps.
    SendPending(control);
}

stringStorage* serialRead(RuntimeObject* object, int32_t count, RuntimeObject* encoding)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control) return nullptr;
    // The step may run a DataAvailable handler that itself reads, so the buffer is looked at only
    // afterwards.
    PollingStep(control);
    if (count <= 0) return nullptr;
    const string received(control->received);
    if (count >= received.Length()) {
        stringStorage::RemoveReference(control->received);
        control->received = nullptr;
        return Tagged(received, encoding);
    }
    // With 10 bytes held and a count of 4, bytes 0 to 3 are returned and the 6 from offset 4 on
    // stay for the next read.
    StoreBuffer(control->received, mid(received, count));
    return Tagged(left(received, count), encoding);
}

stringStorage* serialReadAll(RuntimeObject* object, RuntimeObject* encoding)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control) return nullptr;
    PollingStep(control);
    // The step can return early with the flag as it was, on a suspended, closed or lost line; no
    // event should follow for bytes handed over here.
    control->dataArrived = 0;
    return Tagged(TakeBuffer(control->received), encoding);
}

// Does not poll: it shows what earlier steps brought in, fires nothing and leaves the bytes in the
// buffer for the next read.
stringStorage* serialLookahead(RuntimeObject* object, RuntimeObject* encoding)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    return control ? Tagged(string(control->received), encoding) : nullptr;
}

void serialFlush(RuntimeObject* object)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control) return;
    // Polling first brings in bytes already waiting at the device, so they are dropped with the
    // rest; it also makes one more attempt to send and may fire DataAvailable.
    PollingStep(control);
    StoreBuffer(control->pendingWrite, string());
    StoreBuffer(control->received, string());
}

void serialSetBreak(RuntimeObject* object)
{
    if (SerialControl* control = CheckedSerial(object, __LINE__, kSerialPosixSource)) control->breakFlag = 1;
}

void serialClearBreak(RuntimeObject* object)
{
    if (SerialControl* control = CheckedSerial(object, __LINE__, kSerialPosixSource)) control->breakFlag = 0;
}

int32_t SerialEof(RuntimeObject* object)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    // An open line is not at its end, even with nothing to read. A closed one is, once no received
    // buffer is held.
    return control && !control->isOpen && !control->received ? 1 : 0;
}

// Serves both ReadError and WriteError, so the answer does not tell the direction: it says only
// that the last error code is not 0.
int32_t SerialError(RuntimeObject* object)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    return control && control->lastErrorCode != 0 ? 1 : 0;
}

// The selector comes from the property table, where DataTerminalReady has 0 and RequestToSend 1.
// Other selectors change nothing; the line states they name have no setter there.
void LineStateSetter(RuntimeObject* object, int32_t selector, int32_t value)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control) return;
    if (selector == 0) control->dataTerminalReady = value != 0;
    if (selector == 1) control->requestToSend = value != 0;
}

// Handles of other platforms' drivers: none here.
int32_t GetWin32DriverHandle(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t GetMacInputDriverRef(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t GetMacOutputDriverRef(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t GetPosixDescriptor(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

void SerialPortDestructor(RuntimeObject* object)
{
    SerialPortObject* port = reinterpret_cast<SerialPortObject*>(object);
    for (stringStorage** field : {&port->name, &port->inputDriverName, &port->outputDriverName}) {
        stringStorage::RemoveReference(*field);
        *field = nullptr;
    }
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectHookTemplate SerialHooks[2] = {
    {4, "DataAvailable", nullptr, nullptr, nullptr, 0},
    {4, "Error", nullptr, nullptr, nullptr, 0},
};

// A Baud value is a place in the list of speeds, 0 to 15, and not the speed: a program that sets
// Baud to Baud9600 stores 8.
ObjectConstantTemplate SerialConstants[22] = {
    {0, "Baud300", 1, "0"},      {0, "Baud600", 1, "1"},       {0, "Baud1200", 1, "2"},
    {0, "Baud1800", 1, "3"},     {0, "Baud2400", 1, "4"},      {0, "Baud3600", 1, "5"},
    {0, "Baud4800", 1, "6"},     {0, "Baud7200", 1, "7"},      {0, "Baud9600", 1, "8"},
    {0, "Baud14400", 1, "9"},    {0, "Baud19200", 1, "10"},    {0, "Baud28800", 1, "11"},
    {0, "Baud38400", 1, "12"},   {0, "Baud57600", 1, "13"},    {0, "Baud115200", 1, "14"},
    {0, "Baud230400", 1, "15"},  {0, "ParityNone", 1, "0"},    {0, "ParityOdd", 1, "1"},
    {0, "ParityEven", 1, "2"},   {0, "StopBits1", 1, "0"},     {0, "StopBits15", 1, "1"},
    {0, "StopBits2", 1, "2"},
};

ObjectDefinition* SerialControlClass()
{
    static ObjectDefinition definition;
    // The class name marks the work as done. It is set before the rest, so a call that comes back
    // here during the build gets this same definition.
    if (!definition.className.IsEmpty()) return &definition;
    definition.className = string("Serial");
    // The number near the end of a row is a field offset for the plain accessors, but for
    // LineStateGetter and LineStateSetter it is a selector, such as 0 for DataTerminalReady and 5
    // for DataSetReady.
    static ObjectInstanceTemplate properties[20] = {
        {4, "Baud", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter), offsetof(SerialControl, baud), 0},
        {4, "Bits", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(shortSetter), offsetof(SerialControl, bits), 0},
        {4, "Stop", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(shortSetter), offsetof(SerialControl, stop), 0},
        {4, "Parity", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(shortSetter),
         offsetof(SerialControl, parity), 0},
        {4, "Port", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(shortSetter), offsetof(SerialControl, port), 0},
        {4, "XON", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter), offsetof(SerialControl, xon), 0},
        {4, "DTR", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter), offsetof(SerialControl, dtr), 0},
        {4, "CTS", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter), offsetof(SerialControl, cts), 0},
        {4, "DataTerminalReady", &booleanType, QZ_ACCESSOR(LineStateGetter), QZ_ACCESSOR(LineStateSetter), 0, 0},
        {4, "RequestToSend", &booleanType, QZ_ACCESSOR(LineStateGetter), QZ_ACCESSOR(LineStateSetter), 1, 0},
        {0x84, "ClearToSend", &booleanType, QZ_ACCESSOR(LineStateGetter), nullptr, nullptr, 2, 0},
        {0x84, "DataSetReady", &booleanType, QZ_ACCESSOR(LineStateGetter), nullptr, nullptr, 5, 0},
        {0x84, "DataCarrierDetect", &booleanType, QZ_ACCESSOR(LineStateGetter), nullptr, nullptr, 3, 0},
        {0x84, "RingIndicator", &booleanType, QZ_ACCESSOR(LineStateGetter), nullptr, nullptr, 4, 0},
        {5, "SerialPort", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(objSetter), offsetof(SerialControl, serialPort),
         0},
        {5, "Win32DriverHandle", &integerType, QZ_ACCESSOR(GetWin32DriverHandle), nullptr, nullptr, -3, 0},
        {5, "MacInDriverRefNum", &integerType, QZ_ACCESSOR(GetMacInputDriverRef), nullptr, nullptr, -2, 0},
        {5, "MacOutDriverRefNum", &integerType, QZ_ACCESSOR(GetMacOutputDriverRef), nullptr, nullptr, -2, 0},
        {5, "PosixDescriptor", &integerType, QZ_ACCESSOR(GetPosixDescriptor), nullptr, nullptr, -9, 0},
        {5, "LastErrorCode", &integerType, QZ_ACCESSOR(intGetter), nullptr, nullptr,
         offsetof(SerialControl, lastErrorCode), 0},
    };
    // Row 14, counted from 0, is SerialPort, whose type is a definition built at run time. A row
    // added above it shifts this index.
    properties[14].type = SerialPortClass();
    static ObjectParameterTemplate writeParameters[1] = {{"str", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate readParameters[2] = {
        {"byteCount", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate encodingParameter[1] = {{"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}}};
    readParameters[1].parameterType = encodingParameter[0].parameterType = TextEncodingClass();
    static PropertyMethod methods[16];
    SetUpMethod(methods[0], "Open", nullptr, 0, &booleanType, QZ_ACCESSOR(serialOpen), 4);
    SetUpMethod(methods[1], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(serialClose), 4);
    SetUpMethod(methods[2], "Write", writeParameters, 1, nullptr, QZ_ACCESSOR(serialWrite), 4);
    SetUpMethod(methods[3], "Read", readParameters, 2, &stringType, QZ_ACCESSOR(serialRead), 4);
    SetUpMethod(methods[4], "ReadAll", encodingParameter, 1, &stringType, QZ_ACCESSOR(serialReadAll), 4);
    SetUpMethod(methods[5], "XmitWait", nullptr, 0, nullptr, QZ_ACCESSOR(serialXmitWait), 4);
    SetUpMethod(methods[6], "Flush", nullptr, 0, nullptr, QZ_ACCESSOR(serialFlush), 4);
    SetUpMethod(methods[7], "Poll", nullptr, 0, nullptr, QZ_ACCESSOR(serialTick), 4);
    SetUpMethod(methods[8], "Reset", nullptr, 0, nullptr, QZ_ACCESSOR(serialReset), 4);
    SetUpMethod(methods[9], "LeaveDTROnClose", nullptr, 0, nullptr, QZ_ACCESSOR(serialLeaveDTROnClose), 4);
    SetUpMethod(methods[10], "LookAhead", encodingParameter, 1, &stringType, QZ_ACCESSOR(serialLookahead), 4);
    SetUpMethod(methods[11], "SetBreak", nullptr, 0, nullptr, QZ_ACCESSOR(serialSetBreak), 4);
    SetUpMethod(methods[12], "ClearBreak", nullptr, 0, nullptr, QZ_ACCESSOR(serialClearBreak), 4);
    SetUpMethod(methods[13], "EOF", nullptr, 0, &booleanType, QZ_ACCESSOR(SerialEof), 4);
    SetUpMethod(methods[14], "ReadError", nullptr, 0, &booleanType, QZ_ACCESSOR(SerialError), 4);
    SetUpMethod(methods[15], "WriteError", nullptr, 0, &booleanType, QZ_ACCESSOR(SerialError), 4);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(SerialControl);
    definition.constructor = ConstructSerial;
    definition.destructor = DestroySerial;
    SetCreatePane(&definition, NilCreatePane);
    FillHooks(&definition, SerialHooks, 2);
    definition.SetPropertyListHead(FillInstances(properties, 20));
    definition.methods = FillMethods(methods, 16);
    FillConstants(&definition, SerialConstants, 22);
    definition.addInterface(ReadableInterface());
    definition.addInterface(WriteableInterface());
    return &definition;
}

ObjectDefinition* SerialPortClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // No property has a setter, so a program can only read a port's values; nor does this
    // definition get a constructor or the `creatable` mark.
    static ObjectInstanceTemplate properties[5] = {
        {4, "Name", &stringType, QZ_ACCESSOR(stringGetter), nullptr, nullptr, offsetof(SerialPortObject, name), 0},
        {4, "InputDriverName", &stringType, QZ_ACCESSOR(stringGetter), nullptr, nullptr,
         offsetof(SerialPortObject, inputDriverName), 0},
        {4, "OutputDriverName", &stringType, QZ_ACCESSOR(stringGetter), nullptr, nullptr,
         offsetof(SerialPortObject, outputDriverName), 0},
        {4, "RatedSpeed", &integerType, QZ_ACCESSOR(intGetter), nullptr, nullptr,
         offsetof(SerialPortObject, ratedSpeed), 0},
        {4, "MaximumSpeed", &integerType, QZ_ACCESSOR(intGetter), nullptr, nullptr,
         offsetof(SerialPortObject, maximumSpeed), 0},
    };
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(SerialPortObject);
    definition.destructor = SerialPortDestructor;
    definition.SetPropertyListHead(FillInstances(properties, 5));
    // Set last, as the test at the top takes a name to mean that the definition is complete.
    definition.className = string("SerialPort");
    return &definition;
}

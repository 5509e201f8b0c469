#include "Common/network/DebuggerSupport.h"

#include "Common/builtins/RuntimeArray.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/RuntimeThread.h"
#include "Common/network/SocketCore.h"
#include "Universal/FailedAssertion.h"
#include "Universal/StringEntryPoints.h"

extern "C" {
int32_t RuntimeTicks();
stringStorage* RuntimeHex(int32_t value);
}
// The serial ports' polling step is held while the program is stopped.
int32_t DebuggerSuspendSerialDispatcher();
int32_t DebuggerResumeSerialDispatcher();

DebuggerConnectionMaker gDebuggerConnectionMaker = nullptr;

namespace {

const char kSupportFile[] = "Common/DebuggerSupport";

// Ticks (1/60 s) the stub waits for the debugger to answer.
const int32_t kConnectTicks = 300;
// The most a pump waits for the connection's traffic: background tasks
// still run between waits.
const long kPumpWaitMilliseconds = 10;

// The debugger's address, one reference kept for the life of the process.
stringStorage* sRemoteDebuggerAddress;
bool sInDebuggerEntry;

// Receives the connection's events for the stub.
class DSDelegate final : public DebuggerConnectionDelegate {
public:
    void DebuggerConnectionMessage(const string& command, const string& payload) override
    {
        // Every line decides anew: a resume must be the last line the
        // debugger sends before it waits.
        resumeRequested = DispatchDebuggerCommand(command, payload);
    }
    void DebuggerConnectionOpened() override { connectionOpen = true; }
    void DebuggerConnectionClosed() override { connectionOpen = false; }

    bool resumeRequested = false;
    bool connectionOpen = false;
};
DSDelegate sDelegate;

// Around every stop: only the guard that took the flag may stop, so stops
// never nest (an exception raised by code a stop runs does not stop again).
class StackFrameSentry {
public:
    StackFrameSentry() : mTook(!sStackFrameLocked) { sStackFrameLocked = true; }
    ~StackFrameSentry()
    {
        if (mTook) sStackFrameLocked = false;
    }
    StackFrameSentry(const StackFrameSentry&) = delete;
    StackFrameSentry& operator=(const StackFrameSentry&) = delete;
    bool Took() const { return mTook; }

    static bool sStackFrameLocked;

private:
    bool mTook;
};
bool StackFrameSentry::sStackFrameLocked;

// Keeps RuntimeDebuggerEntry from running inside itself (from code run
// while it waits for the debugger).
class EntryGuard {
public:
    EntryGuard() { sInDebuggerEntry = true; }
    ~EntryGuard() { sInDebuggerEntry = false; }
    EntryGuard(const EntryGuard&) = delete;
    EntryGuard& operator=(const EntryGuard&) = delete;
};

bool Connected()
{
    return TheDebugStub().sDebugClientSocket.Get() != nullptr;
}

// Where the stop happened: the stub routine's own frame, whose first word
// links to the frame of the function it stopped.
void RecordStop(void* frame)
{
    DebugStub& stub = TheDebugStub();
    stub.sCurrentStackFrame = frame;
    stub.sStoppedFunctionFrame = (int32_t)(intptr_t) * static_cast<void**>(frame);
}

// One step of the pump: the pollable objects, the sockets that belong to
// no language object (the debugger's own among them; the program's sockets
// wait while it is stopped) and the background tasks. No GTK event is
// handled. Waits a moment for the connection first, so that the loops
// around it do not spin.
void DebuggerIdlePump()
{
    DebugStub& stub = TheDebugStub();
    if (stub.sDebugClientSocket.Get()) stub.sDebugClientSocket->WaitForTraffic(kPumpWaitMilliseconds);
    PollPollableList();
    NetIdle(true);
    TriggerBackgroundTasks();
}

[[noreturn]] void NoDebuggerFound()
{
    DisplayRuntimeErrorAlert(132, 7, "DebuggerSupport", 0, "Could not locate the target IDE for debugging.",
                             "Since we could not locate the target IDE to start a debug session, this application "
                             "will now exit.");
    TheDebugStub().sDebugClientSocket.Unbind();
    ExitAfterFailure();
}

// Makes the connection and waits until the debugger has taken it; ends the
// process when it does not within kConnectTicks.
void ConnectToDebugger()
{
    DebugStub& stub = TheDebugStub();
    const string recorded(sRemoteDebuggerAddress);
    const string address = recorded.IsEmpty() ? string("127.0.0.1") : recorded;
    stub.sDebugClientSocket = gDebuggerConnectionMaker ? gDebuggerConnectionMaker(address)
                                                       : DebuggerConnection::New(address);
    if (!Connected()) return;
    sDelegate.connectionOpen = false;
    stub.sDebugClientSocket->AddDelegate(&sDelegate);
    stub.sDebugClientSocket->Connect();
    const int32_t start = RuntimeTicks();
    while (!sDelegate.connectionOpen) {
        if (RuntimeTicks() - start > kConnectTicks) NoDebuggerFound();
        DebuggerIdlePump();
    }
}

void ExceptionStop(RuntimeObject* exception);
void ObjectDestroyed(RuntimeObject* object);
void ArrayDestroyed(void* array);

// Connects, installs the monitors and learns where the image's data lies.
// False (reported) when no connection was made.
bool StartDebugging()
{
    ConnectToDebugger();
    if (!Connected()) {
        DisplayRuntimeError(4, kSupportFile, 0, "sDebugClientSocket", nullptr);
        return false;
    }
    SetExceptionMonitor(ExceptionStop);
    SetObjectDestructionMonitor(ObjectDestroyed);
    SetArrayDestructionMonitor(ArrayDestroyed);
    TheDebugStub().sTargetGlobalDataAddr = (int32_t)(intptr_t)GetX86DataSectionBaseAddress();
    return true;
}

// Runs the debugger's commands until one resumes the program. Threads,
// timers and serial events are held meanwhile.
void RunDebuggerStopLoop()
{
    DebuggerSuspendThreadDispatcher();
    DebuggerSuspendTimerDispatcher();
    DebuggerSuspendSerialDispatcher();
    sDelegate.resumeRequested = false;
    for (;;) {
        if (!Connected()) {
            DisplayRuntimeError(4, kSupportFile, 0, "sDebugClientSocket", nullptr);
            EndDebugSession();
        }
        DebuggerIdlePump();
        if (!sDelegate.connectionOpen) EndDebugSession();
        if (sDelegate.resumeRequested) break;
    }
    DebuggerResumeThreadDispatcher();
    DebuggerResumeTimerDispatcher();
    DebuggerResumeSerialDispatcher();
}

// The exception monitor: every exception but the one that ends the program
// stops before it is raised, while a session lasts. Once the program's end
// has let the connection go, there is nobody to stop for: a stop then would
// only find the connection missing and end the process.
__attribute__((noinline)) void ExceptionStop(RuntimeObject* exception)
{
    void* frame = __builtin_frame_address(0);
    const RuntimeClass* cls = exception ? exception->objectClass : nullptr;
    const string name(cls ? cls->name : nullptr);
    if (name == EndExceptionClass()->className || !Connected()) return;
    StackFrameSentry sentry;
    if (!sentry.Took()) return;
    RecordStop(frame);
    SendDebuggerReply(string("TRAP"), name);
    RunDebuggerStopLoop();
}

string HexOf(const void* reference)
{
    return OwningString(RuntimeHex((int32_t)(intptr_t)reference));
}

void ObjectDestroyed(RuntimeObject* object)
{
    SimpleVector<int>& watched = TheDebugStub().sObjectWatchList;
    for (unsigned long i = 0; i < watched.count; ++i) {
        if (watched.items[i] == (int)(intptr_t)object) {
            watched.deleteIdx(i);
            SendDebuggerReply(string("ODN"), HexOf(object));
            return;
        }
    }
}

void ArrayDestroyed(void* array)
{
    // The entries stay: an array made later at the same address is
    // reported too, until the debugger removes them.
    const SimpleVector<int>& watched = TheDebugStub().sArrayWatchList;
    for (unsigned long i = 0; i < watched.count; ++i) {
        if (watched.items[i] == (int)(intptr_t)array) SendDebuggerReply(string("ADN"), HexOf(array));
    }
}

}  // namespace

DebugStub::~DebugStub()
{
    // The kernel's monitors report to this stub: nothing reaches it once it
    // is gone (objects may still be freed while the process ends).
    SetExceptionMonitor(nullptr);
    SetObjectDestructionMonitor(nullptr);
    SetArrayDestructionMonitor(nullptr);
    delete[] sBreakpoints;
}

DebugStub& TheDebugStub()
{
    // Made on first use, during the run, so that it goes at the end before
    // the socket engine its connection uses.
    static DebugStub stub;
    return stub;
}

void SendDebuggerReply(const string& command, const string& payload)
{
    DebugStub& stub = TheDebugStub();
    if (stub.sDebugClientSocket.Get()) stub.sDebugClientSocket->SendMessage(command, payload);
}

bool DebuggerStopInProgress()
{
    return StackFrameSentry::sStackFrameLocked;
}

void EndDebugSession()
{
    DebugStub& stub = TheDebugStub();
    if (stub.sDebugClientSocket.Get()) stub.sDebugClientSocket->Close();
    stub.sDebugClientSocket.Unbind();
    ExitAfterFailure();
}

void DebugBreakASAP()
{
    TheDebugStub().sStepMode = 1;
}

extern "C" {

void RemoteDebuggerStartup(stringStorage* address)
{
    QZ_ENTRY_FRAME();
    RuntimeLockString(address);
    RuntimeUnlockString(sRemoteDebuggerAddress);
    sRemoteDebuggerAddress = address;
}

void DebugRuntimeInit()
{
    QZ_ENTRY_FRAME();
    gDebugBuild = 1;
    RuntimeInit();
}

__attribute__((noinline)) void RuntimeDebuggerEntry(int32_t line)
{
    void* frame = __builtin_frame_address(0);
    if (sInDebuggerEntry) return;
    EntryGuard entry;
    StackFrameSentry sentry;
    if (!sentry.Took()) return;
    DebugStub& stub = TheDebugStub();
    stub.sCurrentStackFrame = frame;
    // The stopped function's frame; the stack grows downwards, so callers'
    // frames lie above, callees' below.
    const int32_t caller = (int32_t)(intptr_t) * static_cast<void**>(frame);
    bool stop = false;
    switch (stub.sStepMode) {
    case 1: stop = true; break;
    case 2: stop = caller >= stub.sSavedStepStackFrame; break;
    case 3: stop = caller > stub.sSavedStepStackFrame; break;
    default: break;
    }
    if (!stop) stop = stub.sBreakpoints && line >= 0 && line < stub.sBreakpointsLen && stub.sBreakpoints[line];
    // Without a connection every line stops: the first line of a debug
    // build connects and waits for the debugger.
    if (!stop && Connected()) return;
    stub.sStepMode = 0;
    if (!Connected() && !StartDebugging()) return;
    RecordStop(frame);
    SendDebuggerReply(string("BREAK"), DebuggerConnection::enhex(&line, 4));
    RunDebuggerStopLoop();
}

RuntimeObject* RuntimeDebuggerShutdown()
{
    QZ_ENTRY_FRAME();
    DebugStub& stub = TheDebugStub();
    if (stub.sDebugClientSocket.Get()) {
        stub.sDebugClientSocket->Close();
        stub.sDebugClientSocket.Unbind();
    }
    return RuntimeExit();
}

__attribute__((noinline)) void RuntimeDebuggerBreak()
{
    void* frame = __builtin_frame_address(0);
    StackFrameSentry sentry;
    if (!sentry.Took()) return;
    TheDebugStub().sCurrentStackFrame = frame;
    // Without a connection Break neither connects nor stops.
    if (!Connected()) return;
    RecordStop(frame);
    SendDebuggerReply(string("BREAK"), string());
    RunDebuggerStopLoop();
}

}  // extern "C"

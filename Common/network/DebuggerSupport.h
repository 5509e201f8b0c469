// The runtime's debug stub: a debug build calls it at start, before every
// source line and at the end, and it puts the program under the control of
// the development environment's remote debugger. At the first line it
// reaches it connects to the debugger and stops; it keeps the breakpoints
// and the step mode and decides at each line whether to stop; while the
// program is stopped it holds threads, timers and serial events and pumps
// the connection, so that the debugger's commands run until one resumes the
// program. It also stops before an exception is raised and at the Break
// statement, and reports watched objects and arrays when they die.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Common/network/DebuggerConnection.h"
#include "Common/network/RemoteDebugging.h"
#include "Universal/SimpleVector.h"

extern "C" {
// The debugger's address (nil or "127.0.0.1": the same machine), recorded
// for the life of the process.
void RemoteDebuggerStartup(stringStorage* address);
// RuntimeInit of a debug build.
void DebugRuntimeInit();
// Before each source line of debug code; may stop.
void RuntimeDebuggerEntry(int32_t line);
// RuntimeExit of a debug build: the connection is closed first.
RuntimeObject* RuntimeDebuggerShutdown();
// The Break statement: stops, without a line, when connected.
void RuntimeDebuggerBreak();
}

// The stub's state, which the debugger's commands read and change.
struct DebugStub {
    // The connection; "connected" means this handle is bound.
    Ref<DebuggerConnection> sDebugClientSocket;
    // One byte per source line: non-zero where a breakpoint is.
    uint8_t* sBreakpoints = nullptr;
    int32_t sBreakpointsLen = 0;
    // 0 not stepping, 1 step, 2 step over, 3 step out.
    int32_t sStepMode = 0;
    // Modes 2 and 3: the frame of the function stopped when stepping began.
    int32_t sSavedStepStackFrame = 0;
    // While stopped: the frame of the stub routine that stopped the program
    // (its caller links lead through the stopped functions), and the frame
    // of the function that was stopped, as recorded at the stop.
    void* sCurrentStackFrame = nullptr;
    int32_t sStoppedFunctionFrame = 0;
    // The application image's data section, answered to TOC.
    int32_t sTargetGlobalDataAddr = 0;
    // References whose destruction is reported.
    SimpleVector<int> sObjectWatchList;
    SimpleVector<int> sArrayWatchList;

    DebugStub() = default;
    ~DebugStub();
    DebugStub(const DebugStub&) = delete;
    DebugStub& operator=(const DebugStub&) = delete;
};

// The one stub of the process.
DebugStub& TheDebugStub();

// Sends a message or reply when connected; otherwise drops it.
void SendDebuggerReply(const string& command, const string& payload);
// True while a stop (at a line, at Break or before an exception) runs.
bool DebuggerStopInProgress();
// QUIT, and a debugger gone while the program is stopped: the connection
// is closed and released and the process ends with status 1.
[[noreturn]] void EndDebugSession();

// Where the stub makes its connection: DebuggerConnection::New unless a
// test binary routes it elsewhere. The product never sets it.
typedef Ref<DebuggerConnection> (*DebuggerConnectionMaker)(const string& address);
extern DebuggerConnectionMaker gDebuggerConnectionMaker;

// The debugger's commands (the protocol): runs one received line and
// answers whether it lets a stopped program go on. A line that breaks the
// protocol refuses the debugger (the connection is dropped) and answers
// false.
bool DispatchDebuggerCommand(const string& command, const string& payload);

// The requests of the remote debugger as the runtime reads them: which
// command a line names and what its payload holds. Lines come from outside
// the program, so every field is checked before anything acts on it: a
// request whose fields are missing, extra, longer than their kind allows or
// made of bytes no field holds breaks the protocol, and its sender is
// dropped. A command word that names no command is no fault: it is ignored.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// In the order the dispatcher tries them.
enum class DebuggerCommand {
    kRun,
    kQuit,
    kSetBreakpoint,
    kClearBreakpoint,
    kAllocateBreakpoints,
    kStep,
    kStepOver,
    kStepOut,
    kReadWord,
    kReadDouble,
    kReadString,
    kReadObject,
    kReadVariant,
    kObjectClass,
    kWriteByte,
    kWriteWord,
    kWriteDouble,
    kWriteString,
    kProcessID,
    kGlobalBase,
    kStackCrawl,
    kWatchObject,
    kUnwatchObject,
    kArrayBounds,
    kWatchArray,
    kUnwatchArray,
    kCallBooleanGetter,
    kCallIntegerGetter,
    kCallSingleGetter,
    kCallDoubleGetter,
    kCallObjectGetter,
    kCallVariantGetter,
    kCallStringGetter,
    kSwitchToDebugger,
    kGetHWND,
    kReadByte,
    kUnknown,
};

// A getter's entry-point name may be at most this long.
const long kMaxGetterNameLength = 255;

struct DebuggerRequest {
    DebuggerCommand command = DebuggerCommand::kUnknown;
    // The first number of the payload: a line, a count, an address or a
    // reference.
    int32_t number = 0;
    // SB, SW: the value; the getter calls: the selector.
    int32_t value = 0;
    // SL: the value.
    double real = 0;
    // SS: the decoded string; the getter calls: the entry-point name.
    string text;
};

// The command's word as the protocol spells it ("RUN", "DPVB", ...).
const char* DebuggerCommandWord(DebuggerCommand command);
// The word the runtime's answer to the command begins with ("VAL32" for
// "DW", "SC" for "SC", ...); null for a command answered by nothing.
const char* DebuggerReplyWord(DebuggerCommand command);
// RUN, STEP, STEPOVER and STEPOUT let a stopped program go on.
bool ResumesProgram(DebuggerCommand command);

// Reads one received line (its command word and payload). False when the
// line breaks the protocol; true otherwise, with kUnknown for a word that
// names no command.
bool ParseDebuggerRequest(const string& command, const string& payload, DebuggerRequest& request);

// Placeholders for entry points whose subsystem is not built yet.
//
// The static entry-point table names every function it binds, so each name
// needs a definition from the start. Until the real function exists, its
// subsystem's `pending.cpp` holds one line `QZ_PENDING(Name)`, which defines
// `extern "C" Name` to report "Function 'Name' is not available" through the
// failed-assertion alert and return 0 (nil). Building the real function means
// deleting that line: the two definitions of one C name do not link together.
//
// A placeholder takes no parameters: under cdecl the caller removes whatever
// it pushed. It returns 0 in EAX and EDX, so callers expecting an integer, a
// pointer, a Boolean or a 64-bit value all see zero.
#pragma once

#include "Universal/FailedAssertion.h"

// What every placeholder registers about itself, in the section
// "qz_pending", so that tests can tell placeholder rows from real ones.
struct PendingEntryPoint {
    const char* name;
    void* function;
};

// "Function 'NAME' is not available" (the name cut at 255 bytes).
const unsigned long kUnavailableMessageSize = 10 + 255 + 18 + 1;
inline void FormatUnavailableMessage(const char* name, char (&message)[kUnavailableMessageSize])
{
    static const char kBefore[] = "Function '";
    static const char kAfter[] = "' is not available";
    unsigned long length = 0;
    for (const char* p = kBefore; *p; ++p) message[length++] = *p;
    for (const char* p = name; *p && length < sizeof kBefore - 1 + 255; ++p) message[length++] = *p;
    for (const char* p = kAfter; *p; ++p) message[length++] = *p;
    message[length] = 0;
}

inline unsigned long long ReportPendingEntryPoint(const char* name)
{
    char message[kUnavailableMessageSize];
    FormatUnavailableMessage(name, message);
    DisplayRuntimeError(4, "../Common/pending", 0, "0", message);
    return 0;
}

#define QZ_PENDING(Name)                                                                \
    extern "C" unsigned long long Name() { return ReportPendingEntryPoint(#Name); }     \
    static const PendingEntryPoint kPendingEntryPoint_##Name                            \
        __attribute__((section("qz_pending"), used)) = {#Name, (void*)&Name};

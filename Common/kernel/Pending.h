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

// A function that is not itself a row of the static table (an entry name a
// class binds when it registers, or a service one subsystem offers another)
// and whose subsystem is not built yet. It reports the same way and returns
// 0; it registers in "qz_pending_services".
#define QZ_PENDING_SERVICE(Name)                                                        \
    extern "C" unsigned long long Name() { return ReportPendingEntryPoint(#Name); }     \
    static const PendingEntryPoint kPendingService_##Name                               \
        __attribute__((section("qz_pending_services"), used)) = {#Name, (void*)&Name};

// ---------------------------------------------------------------------------
// Class builders and registration functions of subsystems not built yet.
//
// Start-up registers the classes of every subsystem in a fixed order, and
// other builders take their superclasses and property types from them, so
// each builder needs a definition from the start. Until the real builder
// exists, `QZ_PENDING_CLASS(Builder, "Name")` defines `Builder()` to return
// a description that carries the class's exact name and nothing else. A
// registration function that registers a group of classes is one
// `QZ_PENDING_CLASSES(Function, "Name", ...)` line, which registers such a
// description for each name in order; a module registration function is
// `QZ_PENDING_MODULE(Function, "Name")`. A builder and a group that name the
// same class share one description. Building the real function means
// deleting its line.

class ObjectDefinition;

// The one name-only description of a class not built yet.
ObjectDefinition* PendingClassDefinition(const char* className);
// Registers the name-only description of each class, in order.
void RegisterPendingClasses(const char* const* classNames, unsigned long count);
// Registers the name-only description of a module (no instances).
void RegisterPendingModule(const char* moduleName);

// What every pending builder and registration function registers about
// itself, in the section "qz_pending_classes", so that tests can count them.
struct PendingClassBuilder {
    const char* function;
    const char* const* classNames;
    unsigned long classCount;
};

#define QZ_PENDING_CLASS(Builder, ClassName)                                            \
    ObjectDefinition* Builder() { return PendingClassDefinition(ClassName); }           \
    static const char* const kPendingClassNames_##Builder[] = {ClassName};              \
    static const PendingClassBuilder kPendingClass_##Builder                            \
        __attribute__((section("qz_pending_classes"), used)) = {#Builder, kPendingClassNames_##Builder, 1};

#define QZ_PENDING_CLASSES(Function, ...)                                               \
    static const char* const kPendingClassNames_##Function[] = {__VA_ARGS__};           \
    void Function()                                                                     \
    {                                                                                   \
        RegisterPendingClasses(kPendingClassNames_##Function,                           \
                               sizeof kPendingClassNames_##Function / sizeof(char*));   \
    }                                                                                   \
    static const PendingClassBuilder kPendingClass_##Function                           \
        __attribute__((section("qz_pending_classes"), used)) = {                        \
            #Function, kPendingClassNames_##Function,                                   \
            sizeof kPendingClassNames_##Function / sizeof(char*)};

#define QZ_PENDING_MODULE(Function, ModuleName)                                         \
    void Function() { RegisterPendingModule(ModuleName); }                              \
    static const char* const kPendingClassNames_##Function[] = {ModuleName};            \
    static const PendingClassBuilder kPendingClass_##Function                           \
        __attribute__((section("qz_pending_classes"), used)) = {#Function, kPendingClassNames_##Function, 1};

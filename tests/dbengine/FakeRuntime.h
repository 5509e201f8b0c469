// A stand-in for the runtime as the plug-in reaches it through its
// resolver: strings are core strings (the plug-in shares the core library
// with the runtime), a RecordSet is the engine cursor itself, a Database
// the engine handle itself, and every service the plug-in asks for is
// logged. Services the fake does not offer are not found. Install it for
// the lifetime of a test with FakeRuntimeScope.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Universal/QZString.h"
#include "dbengine/storage/TovikServices.h"

struct FakeRuntime {
    std::vector<std::string> calls;  // service calls, in order, with what they were given
    std::map<std::string, void*> extra;  // services a test adds or replaces
    double version = 5.5;
    int releasedStrings = 0;

    static FakeRuntime*& Current()
    {
        static FakeRuntime* current;
        return current;
    }

    static stringStorage* BuildString(const void* bytes, int32_t length)
    {
        string text;
        text.ConstructFromBuffer(bytes, length);
        return text.ExtractStringStorage();
    }
    static void SetStringEncoding(stringStorage* text, uint32_t encoding)
    {
        if (text) text->encoding = encoding;
    }
    static void UnlockString(stringStorage* text)
    {
        if (text) ++Current()->releasedStrings;
        stringStorage::RemoveReference(text);
    }
    static RuntimeObject* CursorFromDBCursor(void* cursor, ZIRUzaCursorDefinition*)
    {
        Current()->calls.push_back("RecordSet");
        return static_cast<RuntimeObject*>(cursor);
    }
    static RuntimeObject* DatabaseFromDBDatabase(void* handle, ZIRUzaEngineDefinition*)
    {
        Current()->calls.push_back("Database");
        return static_cast<RuntimeObject*>(handle);
    }
    static double QZVersion() { return Current()->version; }

    static void* Resolve(const char* name)
    {
        FakeRuntime* runtime = Current();
        auto found = runtime->extra.find(name);
        if (found != runtime->extra.end()) return found->second;
        const std::map<std::string, void*> services = {
            {"ZEFABuildString", (void*)BuildString},
            {"ZEFASetStringEncoding", (void*)SetStringEncoding},
            {"ZEFAUnlockString", (void*)UnlockString},
            {"ZIRUzaCursorFromDBCursor", (void*)CursorFromDBCursor},
            {"ZIRUzaDatabaseFromDBDatabase", (void*)DatabaseFromDBDatabase},
            {"ZEFAGetQZVersion", (void*)QZVersion},
        };
        auto service = services.find(name);
        return service == services.end() ? nullptr : service->second;
    }
};

class FakeRuntimeScope {
public:
    explicit FakeRuntimeScope(FakeRuntime& runtime)
    {
        FakeRuntime::Current() = &runtime;
        SetTovikResolver(FakeRuntime::Resolve);
    }
    ~FakeRuntimeScope()
    {
        SetTovikResolver(nullptr);
        FakeRuntime::Current() = nullptr;
    }
    FakeRuntimeScope(const FakeRuntimeScope&) = delete;
    FakeRuntimeScope& operator=(const FakeRuntimeScope&) = delete;
};

// The text of a runtime string the plug-in handed over, released.
inline std::string TakeText(stringStorage* text)
{
    std::string out(stringStorage::CString(text), (size_t)stringStorage::Length(text));
    stringStorage::RemoveReference(text);
    return out;
}

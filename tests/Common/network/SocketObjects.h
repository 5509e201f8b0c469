// Socket objects of the language classes for in-process tests: made from
// subclasses whose event tables hold the tests' handlers, as compiled code
// makes them, with every event written down in one log.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Common/kernel/FieldAccessors.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/SocketControls.h"
#include "Common/network/SocketEntryPoints.h"
#include "Common/network/SocketEvents.h"
#include "support/CompiledSubclass.h"

#include <gtest/gtest.h>

namespace sockettest {

// Every event fired, as "label Event" (with its arguments).
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}
inline std::map<RuntimeObject*, std::string>& Labels()
{
    static std::map<RuntimeObject*, std::string> labels;
    return labels;
}
inline void Note(RuntimeObject* object, const std::string& event)
{
    Log().push_back(Labels()[object] + " " + event);
}
inline int CountOf(const std::string& entry)
{
    int n = 0;
    for (const std::string& e : Log()) n += e == entry;
    return n;
}
inline bool Logged(const std::string& entry)
{
    return CountOf(entry) > 0;
}

// What a SendProgress handler answers.
inline bool& AbortSending()
{
    static bool abort = false;
    return abort;
}

inline void OnDataAvailable(RuntimeObject* self) { Note(self, "DataAvailable"); }
inline void OnError(RuntimeObject* self)
{
    Note(self, "Error " + std::to_string(reinterpret_cast<SocketCoreControl*>(self)->lastErrorCode));
}
inline void OnSendComplete(RuntimeObject* self, int32_t aborted)
{
    Note(self, std::string("SendComplete ") + (aborted ? "aborted" : "done"));
}
inline void OnConnected(RuntimeObject* self) { Note(self, "Connected"); }
inline int32_t OnSendProgress(RuntimeObject* self, int32_t sent, int32_t left)
{
    Note(self, "SendProgress " + std::to_string(sent) + " " + std::to_string(left));
    return AbortSending() ? 1 : 0;
}

inline int32_t EventIndex(const ObjectHookTemplate& event)
{
    return event.hook->eventIndex;
}

// A subclass of the framework class with the handlers above.
inline CompiledSubclass& TCPSocketSubclass()
{
    static CompiledSubclass* subclass = nullptr;
    if (!subclass) {
        subclass = new CompiledSubclass(TCPSocketClass());
        subclass->Handle(EventIndex(SocketCoreHooks[kSocketDataAvailable]), (void*)OnDataAvailable);
        subclass->Handle(EventIndex(SocketCoreHooks[kSocketError]), (void*)OnError);
        subclass->Handle(EventIndex(SocketCoreHooks[kSocketSendComplete]), (void*)OnSendComplete);
        subclass->Handle(EventIndex(TCPSocketHooks[kTCPSocketConnected]), (void*)OnConnected);
        subclass->Handle(EventIndex(TCPSocketHooks[kTCPSocketSendProgress]), (void*)OnSendProgress);
    }
    return *subclass;
}

inline CompiledSubclass& UDPSocketSubclass()
{
    static CompiledSubclass* subclass = nullptr;
    if (!subclass) {
        subclass = new CompiledSubclass(UDPSocketClass());
        subclass->Handle(EventIndex(SocketCoreHooks[kSocketDataAvailable]), (void*)OnDataAvailable);
        subclass->Handle(EventIndex(SocketCoreHooks[kSocketError]), (void*)OnError);
        subclass->Handle(EventIndex(SocketCoreHooks[kSocketSendComplete]), (void*)OnSendComplete);
    }
    return *subclass;
}

inline RuntimeObject* NewLabelled(CompiledSubclass& subclass, const std::string& label)
{
    RuntimeObject* object = subclass.New();
    Labels()[object] = label;
    return object;
}

inline void SetString(RuntimeObject* object, int32_t offset, const char* text)
{
    string value(text);
    stringSetter(object, offset, value.GetStringStorage());
}

// Closes every registered socket, so that none of one test's connections
// reports into the next test's log.
inline void CloseEverySocket()
{
    for (unsigned long i = gSocketList.count; i-- > 0;) {
        if (i >= gSocketList.count) continue;
        SocketCore* socket = gSocketList.items[i];
        RuntimeObject* owner = socket->OwnerObject();
        if (!owner) {
            socket->Shutdown(false);
            continue;
        }
        RuntimeLockObject(owner);
        socket->Shutdown(false);
        socket->Reset(true);
        RuntimeUnlockObject(owner);
    }
}

// The fixture of the tests with socket objects: the network layer up, the
// log empty, and no socket of the test left open after it.
class SocketObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(NetInit(), 0);
        Log().clear();
        Labels().clear();
    }
    void TearDown() override { CloseEverySocket(); }
};

inline std::string Text(stringStorage* storage)
{
    std::string text(stringStorage::CString(storage), (size_t)stringStorage::Length(storage));
    stringStorage::RemoveReference(storage);
    return text;
}

}  // namespace sockettest

// What the debugger tests share: a connection without transport that writes
// down the lines it is asked to send (and can be fed received bytes), the
// bytes a received line is made of, and putting the debug stub back as a
// process starts with it.
#pragma once

#include <string>
#include <vector>

#include "Common/builtins/RuntimeArray.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/network/DebuggerSupport.h"

namespace debugtest {

// Received bytes, as the line reader takes them from a socket.
struct BytesTransport {
    std::string bytes;
    string Lookahead() const { return StringFromBytes(bytes.data(), (long)bytes.size(), kEncodingUnknown); }
    void ReadData(string& out, long count)
    {
        if (count > (long)bytes.size()) count = (long)bytes.size();
        out = StringFromBytes(bytes.data(), count, kEncodingUnknown);
        bytes.erase(0, (size_t)count);
    }
};

inline std::string Text(const string& s)
{
    return std::string(s.CString(), (size_t)s.Length());
}

// A connection that sends nowhere: every line it is asked to send is kept
// as the bytes it would write; bytes given to Receive are read as lines.
class RecordingConnection : public DebuggerConnection {
public:
    void SendMessage(const string& line) override { sent.push_back(Text(FramedLine(line))); }
    void SendMessage(const string& command, const string& payload) override
    {
        sent.push_back(Text(FramedLine(command, payload)));
    }
    void Listen() override { ++listens; }
    void Close() override
    {
        ++closes;
        MarkClosed();
    }
    void Connect() override
    {
        ++connects;
        MarkOpen();
    }
    void Receive(const std::string& bytes)
    {
        transport.bytes += bytes;
        ReadLines(transport);
    }
    // The sent lines without their CR.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const std::string& bytes : sent) lines.push_back(bytes.substr(0, bytes.size() - 1));
        return lines;
    }

    std::vector<std::string> sent;
    BytesTransport transport;
    int listens = 0;
    int closes = 0;
    int connects = 0;
};

// The stub as a process starts with it: no connection, no breakpoints, no
// step mode, no watches, and the kernel's monitors removed.
inline void ResetDebugStub()
{
    DebugStub& stub = TheDebugStub();
    stub.sDebugClientSocket.Unbind();
    delete[] stub.sBreakpoints;
    stub.sBreakpoints = nullptr;
    stub.sBreakpointsLen = 0;
    stub.sStepMode = 0;
    stub.sSavedStepStackFrame = 0;
    stub.sCurrentStackFrame = nullptr;
    stub.sStoppedFunctionFrame = 0;
    stub.sTargetGlobalDataAddr = 0;
    while (stub.sObjectWatchList.count) stub.sObjectWatchList.pop_back();
    while (stub.sArrayWatchList.count) stub.sArrayWatchList.pop_back();
    SetExceptionMonitor(nullptr);
    SetObjectDestructionMonitor(nullptr);
    SetArrayDestructionMonitor(nullptr);
    gDebuggerConnectionMaker = nullptr;
}

// A reference as the protocol writes it: eight hexadecimal digits.
inline std::string Hex32Of(const void* address)
{
    char text[9];
    snprintf(text, sizeof text, "%08X", (unsigned)(uintptr_t)address);
    return text;
}

}  // namespace debugtest

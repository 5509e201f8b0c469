// The tests' own remote debugger: the listening end of the protocol, on
// the socket file or the TCP port where a debug build looks for its
// debugger, written with plain blocking sockets so that it shares nothing
// with the runtime's side. Both places are fixed for every process on the
// machine, so whoever uses them holds the endpoint lock first; a place that
// something else holds makes the test skip.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "Common/network/DebuggerConnection.h"
#include "tests/Common/network/NetworkTesting.h"

namespace debugtest {

using nettest::Now;

// Held while a test uses the debugger's socket file or port: the tests of
// every build on this machine take their turns.
class EndpointLock {
public:
    EndpointLock() : mFile(open("/tmp/qz-debugger-endpoint.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (mFile >= 0) flock(mFile, LOCK_EX);
    }
    ~EndpointLock()
    {
        if (mFile >= 0) close(mFile);
    }
    EndpointLock(const EndpointLock&) = delete;
    EndpointLock& operator=(const EndpointLock&) = delete;

private:
    int mFile;
};

// Whether a program listens on the debugger's socket file now. A file
// nobody listens on is left from an earlier run: it is removed.
inline bool SomeoneListensLocally()
{
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = sockaddr_un();
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", kDebuggerPipePath);
    const bool listening = connect(probe, (struct sockaddr*)&address, sizeof address) == 0;
    close(probe);
    if (!listening) unlink(kDebuggerPipePath);
    return listening;
}

class DebuggerPeer {
public:
    DebuggerPeer() = default;
    ~DebuggerPeer()
    {
        Close();
        if (mListener >= 0) close(mListener);
        if (mLocal) unlink(kDebuggerPipePath);
    }
    DebuggerPeer(const DebuggerPeer&) = delete;
    DebuggerPeer& operator=(const DebuggerPeer&) = delete;

    // Listens where a debug build connects; false, with the reason, when
    // the place is taken.
    bool ListenLocal(std::string& why)
    {
        if (SomeoneListensLocally()) {
            why = std::string("another program listens on ") + kDebuggerPipePath;
            return false;
        }
        mListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un address = sockaddr_un();
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", kDebuggerPipePath);
        if (bind(mListener, (struct sockaddr*)&address, sizeof address) != 0 || listen(mListener, 4) != 0) {
            why = std::string("cannot listen on ") + kDebuggerPipePath + ": " + strerror(errno);
            return false;
        }
        mLocal = true;
        return true;
    }
    bool ListenTCP(std::string& why)
    {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        struct sockaddr_in address = sockaddr_in();
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)kDebuggerPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(mListener, (struct sockaddr*)&address, sizeof address) != 0 || listen(mListener, 4) != 0) {
            why = "TCP port " + std::to_string(kDebuggerPort) + " is taken: " + strerror(errno);
            return false;
        }
        return true;
    }
    // Takes the debug build's connection.
    bool Accept(double seconds = 120)
    {
        if (!Wait(mListener, seconds)) return false;
        mConnection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        return mConnection >= 0;
    }
    // The next line, without its CR; false when the connection ended or
    // nothing came in time.
    bool ReadLine(std::string& line, double seconds = 120)
    {
        const double deadline = Now() + seconds;
        for (;;) {
            const size_t cr = mBuffer.find('\r');
            if (cr != std::string::npos) {
                line = mBuffer.substr(0, cr);
                mBuffer.erase(0, cr + 1);
                return true;
            }
            if (mConnection < 0 || !Wait(mConnection, deadline - Now()) || !ReceiveSome()) return false;
        }
    }
    // True when the other end closes within the time; what came meanwhile
    // stays unread.
    bool SeesEnd(double seconds = 120)
    {
        const double deadline = Now() + seconds;
        while (mConnection >= 0 && Wait(mConnection, deadline - Now())) {
            if (!ReceiveSome()) return true;
        }
        return false;
    }
    const std::string& Unread() const { return mBuffer; }
    void Send(const std::string& line)
    {
        const std::string bytes = line + "\r";
        size_t done = 0;
        while (mConnection >= 0 && done < bytes.size()) {
            const ssize_t n = send(mConnection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += (size_t)n;
        }
    }
    void Close()
    {
        if (mConnection >= 0) close(mConnection);
        mConnection = -1;
    }

private:
    // Appends what arrived; false when the connection ended.
    bool ReceiveSome()
    {
        char bytes[1024];
        const ssize_t n = recv(mConnection, bytes, sizeof bytes, 0);
        if (n <= 0) return false;
        mBuffer.append(bytes, (size_t)n);
        return true;
    }
    static bool Wait(int descriptor, double seconds)
    {
        if (seconds < 0) seconds = 0;
        struct pollfd one = {descriptor, POLLIN, 0};
        return poll(&one, 1, (int)(seconds * 1000)) > 0;
    }

    int mListener = -1;
    int mConnection = -1;
    bool mLocal = false;
    std::string mBuffer;
};

// Eight hexadecimal digits, as the protocol writes 32-bit values.
inline std::string Hex32(uint32_t value)
{
    char text[9];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace debugtest

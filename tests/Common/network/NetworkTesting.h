// What the socket tests share: turning network idle until something has
// happened (with a deadline far beyond what a loaded machine needs), a
// system call swapped for the length of a test, a plain blocking peer on
// the loopback address, and a delegate that writes down what an engine
// socket reports.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/network/SocketCore.h"
#include "Common/network/TCPSocketPosix.h"

namespace nettest {

inline double Now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// Turns network idle until `done` answers true; false when the deadline
// passed first. Between turns it waits a moment for the system, so that
// the peer gets the processor.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 30)
{
    const double deadline = Now() + seconds;
    for (;;) {
        NetIdle(false);
        if (done()) return true;
        if (Now() > deadline) return false;
        poll(nullptr, 0, 1);
    }
}

// Turns network idle `turns` times.
inline void Pump(int turns)
{
    for (int i = 0; i < turns; ++i) NetIdle(false);
}

// The stream a flooding peer sends: byte i is i mod 251, so that a byte
// lost, doubled or moved shows.
inline char FloodByte(long offset)
{
    return (char)(offset % 251);
}

// Whether `bytes` are the flood's first bytes.
inline bool IsFloodStart(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != FloodByte((long)i)) return false;
    return true;
}

struct FloodResult {
    long written = 0;
    bool heldBack = false;  // the writer was refused many times in a row
};

// Writes the flood on a non-blocking descriptor (a socket or a terminal)
// while `turn` lets the application run, until the writer has been refused
// 50 times in a row (held back), `most` bytes went out, or a minute passed.
// With `full`, refusals count only once it answers true: a terminal may
// refuse a writer for a moment while the system moves what it took on.
inline FloodResult Flood(int descriptor, long most, const std::function<void()>& turn,
                         const std::function<bool()>& full = nullptr)
{
    const long kChunk = 256 * 1024;
    // The stream repeats every 251 bytes: each write starts at the place
    // in one longer run where the stream has got to.
    std::string run((size_t)(kChunk + 251), '\0');
    for (size_t i = 0; i < run.size(); ++i) run[i] = FloodByte((long)i);
    FloodResult result;
    int refused = 0;
    const double deadline = Now() + 60;
    while (refused < 50 && result.written < most && Now() < deadline) {
        const char* chunk = run.data() + result.written % 251;
        ssize_t n = send(descriptor, chunk, (size_t)kChunk, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = write(descriptor, chunk, (size_t)kChunk);
        if (n > 0) {
            result.written += n;
            refused = 0;
        } else if (!full || full()) {
            ++refused;
        }
        turn();
    }
    result.heldBack = refused == 50;
    return result;
}

// Puts an entry of a table of system calls (gSocketFunctions) back when the
// test ends.
template <class Function>
struct SwappedCall {
    Function& slot;
    Function saved;
    SwappedCall(Function& s, Function replacement) : slot(s), saved(s) { slot = replacement; }
    ~SwappedCall() { slot = saved; }
};

// A blocking TCP socket of the test's own on 127.0.0.1.
class Peer {
public:
    explicit Peer(int descriptor = -1) : mDescriptor(descriptor) {}
    ~Peer() { Close(); }
    Peer(Peer&& other) : mDescriptor(other.mDescriptor) { other.mDescriptor = -1; }
    Peer& operator=(Peer&& other)
    {
        Close();
        mDescriptor = other.mDescriptor;
        other.mDescriptor = -1;
        return *this;
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int fd() const { return mDescriptor; }
    bool IsOpen() const { return mDescriptor >= 0; }
    void Close()
    {
        if (mDescriptor >= 0) close(mDescriptor);
        mDescriptor = -1;
    }

    // Listens on a free port of 127.0.0.1; its number.
    int Listen()
    {
        mDescriptor = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in local = Loopback(0);
        bind(mDescriptor, (struct sockaddr*)&local, sizeof local);
        listen(mDescriptor, 8);
        return PortOf(mDescriptor);
    }
    // The next connection, waiting at most `seconds`.
    Peer Accept(double seconds = 30)
    {
        if (!Wait(POLLIN, seconds)) return Peer();
        return Peer(accept(mDescriptor, nullptr, nullptr));
    }
    bool Connect(int port)
    {
        mDescriptor = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in peer = Loopback(port);
        return connect(mDescriptor, (struct sockaddr*)&peer, sizeof peer) == 0;
    }
    bool Send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(mDescriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += (size_t)n;
        }
        return true;
    }
    // Reads until `count` bytes came or the peer closed or the deadline
    // passed.
    std::string Receive(size_t count, double seconds = 30)
    {
        std::string bytes;
        std::vector<char> buffer(65536);
        const double deadline = Now() + seconds;
        while (bytes.size() < count && Now() < deadline) {
            if (!Wait(POLLIN, deadline - Now())) break;
            const ssize_t n = recv(mDescriptor, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            bytes.append(buffer.data(), (size_t)n);
        }
        return bytes;
    }
    // True when the connection reads as closed (or reset) within the time.
    bool SeesClose(double seconds = 30)
    {
        char byte;
        const double deadline = Now() + seconds;
        while (Now() < deadline) {
            if (!Wait(POLLIN, deadline - Now())) return false;
            const ssize_t n = recv(mDescriptor, &byte, 1, 0);
            if (n <= 0) return true;
        }
        return false;
    }
    // Closes with a reset instead of an orderly close.
    void Reset()
    {
        struct linger abort = {1, 0};
        setsockopt(mDescriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        Close();
    }
    bool Wait(short events, double seconds)
    {
        struct pollfd one = {mDescriptor, events, 0};
        return poll(&one, 1, (int)(seconds * 1000)) > 0;
    }

    static struct sockaddr_in Loopback(int port)
    {
        struct sockaddr_in address = sockaddr_in();
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    static int PortOf(int descriptor)
    {
        struct sockaddr_in local;
        socklen_t length = sizeof local;
        getsockname(descriptor, (struct sockaddr*)&local, &length);
        return ntohs(local.sin_port);
    }

private:
    int mDescriptor;
};

// A peer listening on a socket file at `path` (which must not exist).
inline Peer LocalListener(const std::string& path)
{
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un local = sockaddr_un();
    local.sun_family = AF_UNIX;
    path.copy(local.sun_path, sizeof local.sun_path - 1);
    if (bind(descriptor, (struct sockaddr*)&local, sizeof local) != 0 || listen(descriptor, 8) != 0) {
        close(descriptor);
        return Peer();
    }
    return Peer(descriptor);
}

struct FloodedConnection {
    Peer peer;  // the flooding end, still open
    FloodResult flood;
};

// Connects the engine socket to a peer of the test's own, over TCP on
// 127.0.0.1 or, given a path, through a socket file there, and has the
// peer flood it while network idle turns and the application reads
// nothing, until the receive buffer is full and the peer held back.
inline FloodedConnection FloodToTheBound(TCPSocketPosix* socket, const std::string& localPath = std::string())
{
    FloodedConnection flooded;
    Peer listener;
    if (!localPath.empty()) {
        listener = LocalListener(localPath);
        socket->mLocalMode = true;
        socket->mPath = string(localPath.c_str());
        socket->Connect(string(), 0);
    } else {
        socket->Connect(string("127.0.0.1"), listener.Listen());
    }
    flooded.peer = listener.Accept();
    if (!flooded.peer.IsOpen() || !PumpUntil([&] { return socket->IsConnected(); })) return flooded;
    const int descriptor = flooded.peer.fd();
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL, 0) | O_NONBLOCK);
    flooded.flood = Flood(descriptor, 80L * 1024 * 1024, [] { Pump(2); },
                          [&] { return (long)socket->BytesAvailable() >= kReceiveBufferLimit; });
    return flooded;
}

// A port of 127.0.0.1 on which nothing listens (it was free a moment ago).
inline int UnusedPort()
{
    Peer probe;
    return probe.Listen();
}

// Writes down, in order, what an engine socket reports to its delegate.
struct RecordingDelegate : TCPSocketDelegate {
    std::vector<std::string> events;
    std::vector<long> errors;
    unsigned long sent = 0;
    std::function<void(TCPSocket*)> onData;

    void SocketConnected(TCPSocket*) override { events.push_back("Connected"); }
    void SocketDataReceived(TCPSocket* socket) override
    {
        events.push_back("DataAvailable");
        if (onData) onData(socket);
    }
    void SocketSendComplete(TCPSocket*) override { events.push_back("SendComplete"); }
    void SocketError(TCPSocket*, long code) override
    {
        events.push_back("Error");
        errors.push_back(code);
    }
    void SocketSendProgress(TCPSocket*, unsigned long bytes, unsigned long) override
    {
        events.push_back("SendProgress");
        sent += bytes;
    }
    bool Saw(const std::string& event) const
    {
        for (const std::string& e : events)
            if (e == event) return true;
        return false;
    }
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
};

}  // namespace nettest

// What the socket tests share: turning network idle until something has
// happened (with a deadline far beyond what a loaded machine needs), a
// plain blocking peer on the loopback address, and a delegate that writes
// down what an engine socket reports.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/network/SocketCore.h"
#include "Common/network/TCPSocket.h"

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

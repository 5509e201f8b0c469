// Moves the same bytes over loopback TCP two ways and prints the times and
// their ratio: through a pair of the language's TCPSocket objects (writes
// and reads through their entry points, network idle turning as the main
// loop turns it), and through plain blocking sockets, a writer thread and a
// reading thread, with the same socket buffer sizes. The sides take turns;
// each keeps its best of several rounds.
//
//   build/bench/socket_bench [megabytes [rounds]]
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/SocketControls.h"
#include "Common/network/SocketCore.h"
#include "Common/network/SocketEntryPoints.h"
#include "Universal/QZString.h"

namespace {

const long kChunk = 1024 * 1024;
const int kBufferSize = 1024 * 1024;

double Now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// --- The language's TCPSocket pair.

double RunTCPSockets(long total)
{
    RuntimeObject* server = CreateInstance(TCPSocketClass());
    RuntimeObject* client = CreateInstance(TCPSocketClass());
    SocketPortSetter(server, 0, 0);
    SocketListen(server);
    string loopback("127.0.0.1");
    socketDirectConnect(client, loopback.GetStringStorage(), SocketPortGetter(server, 0));
    while (!SocketIsConnected(server, 0) || !SocketIsConnected(client, 0)) NetIdle(false);

    std::vector<char> bytes((size_t)kChunk, 'b');
    string chunk = StringFromBytes(bytes.data(), kChunk, kEncodingUnknown);
    long written = 0, received = 0;
    const double start = Now();
    while (received < total) {
        // Keep about one chunk queued ahead of the system's buffers, as an
        // application writing in its SendProgress would.
        while (written < total && TCPSocketBytesLeftToSend(client, 0) < kChunk) {
            SocketWrite(client, chunk.GetStringStorage());
            written += kChunk;
        }
        NetIdle(false);
        if (SocketBytesAvailable(server, 0) > 0) {
            stringStorage* piece = pluginSocketReadAll(server);
            received += stringStorage::Length(piece);
            stringStorage::RemoveReference(piece);
        }
    }
    const double took = Now() - start;
    socketClose(client);
    socketClose(server);
    RuntimeUnlockObject(client);
    RuntimeUnlockObject(server);
    return took;
}

// --- Plain blocking sockets.

struct Writer {
    int descriptor;
    long total;
};

void* WriteAll(void* argument)
{
    Writer* writer = static_cast<Writer*>(argument);
    std::vector<char> bytes((size_t)kChunk, 'b');
    long written = 0;
    while (written < writer->total) {
        const ssize_t n = send(writer->descriptor, bytes.data(), (size_t)kChunk, 0);
        if (n <= 0) break;
        written += n;
    }
    return nullptr;
}

void SetBuffers(int descriptor)
{
    int size = kBufferSize;
    setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

double RunPlainSockets(long total)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    SetBuffers(listener);
    struct sockaddr_in address = sockaddr_in();
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, (struct sockaddr*)&address, sizeof address);
    listen(listener, 1);
    socklen_t length = sizeof address;
    getsockname(listener, (struct sockaddr*)&address, &length);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    SetBuffers(client);
    connect(client, (struct sockaddr*)&address, sizeof address);
    const int server = accept(listener, nullptr, nullptr);

    std::vector<char> buffer((size_t)kBufferSize);
    Writer writer = {client, total};
    long received = 0;
    const double start = Now();
    pthread_t thread;
    pthread_create(&thread, nullptr, WriteAll, &writer);
    while (received < total) {
        const ssize_t n = recv(server, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        received += n;
    }
    const double took = Now() - start;
    pthread_join(thread, nullptr);
    close(server);
    close(client);
    close(listener);
    return took;
}

}  // namespace

int main(int argc, char** argv)
{
    const long megabytes = argc > 1 ? atol(argv[1]) : 100;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    const long total = megabytes * kChunk;
    if (NetInit() != 0) {
        fprintf(stderr, "the network layer cannot start\n");
        return 1;
    }
    double ours = 1e9, plain = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const double a = RunTCPSockets(total);
        const double b = RunPlainSockets(total);
        if (a < ours) ours = a;
        if (b < plain) plain = b;
        printf("round %d: TCPSocket pair %.3f s, plain sockets %.3f s\n", round + 1, a, b);
    }
    printf("%ld MB over loopback, best of %d rounds:\n", megabytes, rounds);
    printf("  TCPSocket pair   %8.3f s  %8.1f MB/s\n", ours, megabytes / ours);
    printf("  plain sockets    %8.3f s  %8.1f MB/s\n", plain, megabytes / plain);
    printf("  ratio (TCPSocket / plain): %.2f\n", ours / plain);
    return 0;
}

// Moves the same bytes over loopback TCP two ways and prints the times and
// their ratios: through a pair of the language's TCPSocket objects (writes
// and reads through their entry points, network idle turning as the main
// loop turns it, all on one thread as in the runtime), and through plain
// blocking sockets, a writer thread and a reading thread, with the same
// socket buffer sizes. Elapsed time favours the plain sockets' two threads
// on a machine with processors to spare; processor time counts the work of
// both sides alike. The sides take turns at going first; each keeps its
// best of several rounds. The receiving side of each compares every byte it
// receives with what was sent, as an application looks at what it gets:
// the same comparison on both sides, timed with the rest (the time it
// takes is shown too).
//
//   build/bench/socket_bench [megabytes [rounds]]
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

double Clock(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

double Now()
{
    return Clock(CLOCK_MONOTONIC);
}

// Elapsed and processor seconds of one run.
struct Times {
    double elapsed;
    double processor;
};

struct Stopwatch {
    double start = Now();
    double startProcessor = Clock(CLOCK_PROCESS_CPUTIME_ID);
    Times Read() const { return {Now() - start, Clock(CLOCK_PROCESS_CPUTIME_ID) - startProcessor}; }
};

// What both sides send: megabyte c of the stream is kChunks[c % kPatterns].
// The chunks differ in their first kMark bytes only, so that a lost,
// repeated or reordered megabyte shows while the rest is compared with one
// megabyte that stays in the processor's caches.
const int kPatterns = 7;
const long kMark = 16;
std::vector<char> kChunks[kPatterns];

void MakeChunks()
{
    for (int c = 0; c < kPatterns; ++c) {
        kChunks[c].resize((size_t)kChunk);
        for (long k = 0; k < kChunk; ++k)
            kChunks[c][(size_t)k] = (char)(k < kMark ? c * 37 + k : k * 31 + (k >> 10));
    }
}

const std::vector<char>& ChunkAt(long offset)
{
    return kChunks[(offset / kChunk) % kPatterns];
}

// Compares the bytes received, piece by piece, with the stream sent, and
// keeps the time that takes.
struct Receipt {
    long received = 0;
    bool same = true;
    double comparing = 0;
    void Take(const char* bytes, long length)
    {
        const double start = Now();
        while (length > 0 && same) {
            const long within = received % kChunk, n = length < kChunk - within ? length : kChunk - within;
            const long marked = within < kMark ? (kMark - within < n ? kMark - within : n) : 0;
            same = memcmp(bytes, ChunkAt(received).data() + within, (size_t)marked) == 0 &&
                   memcmp(bytes + marked, kChunks[0].data() + within + marked, (size_t)(n - marked)) == 0;
            bytes += n;
            length -= n;
            received += n;
        }
        received += length;
        comparing += Now() - start;
    }
};

// --- The language's TCPSocket pair.

Times RunTCPSockets(long total, Receipt& receipt)
{
    RuntimeObject* server = CreateInstance(TCPSocketClass());
    RuntimeObject* client = CreateInstance(TCPSocketClass());
    SocketPortSetter(server, 0, 0);
    SocketListen(server);
    string loopback("127.0.0.1");
    socketDirectConnect(client, loopback.GetStringStorage(), SocketPortGetter(server, 0));
    while (!SocketIsConnected(server, 0) || !SocketIsConnected(client, 0)) NetIdle(false);

    string chunks[kPatterns];
    for (int c = 0; c < kPatterns; ++c) chunks[c] = StringFromBytes(kChunks[c].data(), kChunk, kEncodingUnknown);
    long written = 0;
    const Stopwatch watch;
    while (receipt.received < total) {
        // Keep about one chunk queued ahead of the system's buffers, as an
        // application writing in its SendProgress would.
        while (written < total && TCPSocketBytesLeftToSend(client, 0) < kChunk) {
            SocketWrite(client, chunks[(written / kChunk) % kPatterns].GetStringStorage());
            written += kChunk;
        }
        NetIdle(false);
        if (SocketBytesAvailable(server, 0) > 0) {
            stringStorage* piece = pluginSocketReadAll(server);
            receipt.Take(stringStorage::CString(piece), stringStorage::Length(piece));
            stringStorage::RemoveReference(piece);
        }
    }
    const Times took = watch.Read();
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
    long written = 0;
    while (written < writer->total) {
        // A short send leaves the rest of its chunk for the next.
        const long within = written % kChunk;
        const ssize_t n = send(writer->descriptor, ChunkAt(written).data() + within, (size_t)(kChunk - within), 0);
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

Times RunPlainSockets(long total, Receipt& receipt)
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
    const Stopwatch watch;
    pthread_t thread;
    pthread_create(&thread, nullptr, WriteAll, &writer);
    while (receipt.received < total) {
        const ssize_t n = recv(server, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        receipt.Take(buffer.data(), (long)n);
    }
    pthread_join(thread, nullptr);
    const Times took = watch.Read();
    close(server);
    close(client);
    close(listener);
    return took;
}

}  // namespace

int main(int argc, char** argv)
{
    const long megabytes = argc > 1 ? atol(argv[1]) : 100;
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;
    const long total = megabytes * kChunk;
    if (NetInit() != 0) {
        fprintf(stderr, "the network layer cannot start\n");
        return 1;
    }
    MakeChunks();
    Times ours = {1e9, 1e9}, plain = {1e9, 1e9};
    bool oursSame = true, plainSame = true;
    double oursComparing = 1e9, plainComparing = 1e9;
    for (int round = 0; round < rounds; ++round) {
        Times a = {0, 0}, b = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            // Whichever runs first in a round may run slower: they take turns.
            Receipt receipt;
            if ((turn + round) % 2 == 0) {
                a = RunTCPSockets(total, receipt);
                oursSame = oursSame && receipt.same && receipt.received == total;
                if (receipt.comparing < oursComparing) oursComparing = receipt.comparing;
            } else {
                b = RunPlainSockets(total, receipt);
                plainSame = plainSame && receipt.same && receipt.received == total;
                if (receipt.comparing < plainComparing) plainComparing = receipt.comparing;
            }
        }
        ours = {a.elapsed < ours.elapsed ? a.elapsed : ours.elapsed,
                a.processor < ours.processor ? a.processor : ours.processor};
        plain = {b.elapsed < plain.elapsed ? b.elapsed : plain.elapsed,
                 b.processor < plain.processor ? b.processor : plain.processor};
        printf("round %d (%s first): TCPSocket pair %.3f s (processor %.3f s), plain sockets %.3f s (processor %.3f s)\n",
               round + 1, round % 2 == 0 ? "TCPSocket pair" : "plain sockets", a.elapsed, a.processor, b.elapsed,
               b.processor);
    }
    if (!oursSame || !plainSame) {
        printf("the bytes received differ from those sent (%s): no ratio\n",
               !oursSame && !plainSame ? "both sides" : !oursSame ? "TCPSocket pair" : "plain sockets");
        return 1;
    }
    printf("%ld MB over loopback, best of %d rounds:\n", megabytes, rounds);
    printf("                   elapsed      MB/s   processor\n");
    printf("  TCPSocket pair   %7.3f s %8.1f   %7.3f s\n", ours.elapsed, megabytes / ours.elapsed, ours.processor);
    printf("  plain sockets    %7.3f s %8.1f   %7.3f s\n", plain.elapsed, megabytes / plain.elapsed, plain.processor);
    printf("  ratio (TCPSocket / plain): elapsed %.2f, processor %.2f\n", ours.elapsed / plain.elapsed,
           ours.processor / plain.processor);
    printf("  of which comparing the bytes received (best): TCPSocket pair %.3f s, plain sockets %.3f s\n",
           oursComparing, plainComparing);
    return 0;
}

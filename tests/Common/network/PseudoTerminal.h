// A pseudo-terminal pair standing in for a serial line: a Serial object
// opens the terminal side by its name, and the test is the device at the
// other side. Closing the device side is a line that goes away.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/SerialControl.h"
#include "Common/network/SerialPorts.h"
#include "support/HeldObject.h"

// Makes `serial` open the device at `path`, through a SerialPort object
// that names it.
inline void AttachSerialTo(RuntimeObject* serial, const std::string& path)
{
    HeldObject port(CreateInstance(SerialPortClass()));
    const string name(path.c_str());
    stringSetter(port, offsetof(SerialPortObject, inputDriverName), name.GetStringStorage());
    objSetter(serial, offsetof(SerialControl, serialPort), port);
}

class PseudoTerminal {
public:
    PseudoTerminal() : mDevice(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (mDevice < 0 || grantpt(mDevice) != 0 || unlockpt(mDevice) != 0) return;
        if (const char* name = ptsname(mDevice)) mTerminal = name;
    }
    ~PseudoTerminal() { CloseDevice(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return mDevice >= 0 && !mTerminal.empty(); }
    // The device side's descriptor (non-blocking).
    int device() const { return mDevice; }
    // The terminal side's path.
    const std::string& terminal() const { return mTerminal; }
    void CloseDevice()
    {
        if (mDevice >= 0) close(mDevice);
        mDevice = -1;
    }

    // Makes `serial` use the terminal side.
    void Attach(RuntimeObject* serial) const { AttachSerialTo(serial, mTerminal); }

private:
    int mDevice;
    std::string mTerminal;
};

// Reads what the terminal side sends into `into` (at most `most` bytes),
// `chunk` bytes at a time with a pause of `pauseMilliseconds` after each
// read, as a peer slower than its writer does, until it holds `most` bytes,
// the terminal side has closed and everything it sent was read, or
// `seconds` passed. Returns the count. It allocates nothing, so it may run
// on a thread of its own while the runtime (whose allocator serves one
// thread) works on the test's.
inline size_t ReadSlowly(int device, char* into, size_t most, size_t chunk, int pauseMilliseconds, double seconds)
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    size_t count = 0;
    while (count < most) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9 > seconds) break;
        struct pollfd one = {device, POLLIN, 0};
        if (poll(&one, 1, 100) <= 0) continue;
        const size_t wanted = most - count < chunk ? most - count : chunk;
        const ssize_t n = read(device, into + count, wanted);
        // The device side reads EIO once the terminal side has closed and
        // all it sent has been read.
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (n > 0) count += (size_t)n;
        poll(nullptr, 0, pauseMilliseconds);
    }
    return count;
}

// The language objects of the serial port: Serial (a line's settings, its
// receive buffer and the bytes still to send) and SerialPort (one device's
// names and speeds). Compiled images and the generic field accessors reach
// their fields by byte offset, so the layouts are fixed; the operations
// here are the back end's (SerialPosix.cpp) and add nothing to the layout.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <termios.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

class ObjectHook;
struct ObjectHookTemplate;

struct SerialControl {
    RuntimeObject header;
    int16_t bits;    // 0 = 5 data bits, 1 = 6, 2 = 7, 3 = 8
    int16_t stop;    // 0 = one stop bit, 1 = one and a half, 2 = two
    int16_t parity;  // 0 none, 1 odd, 2 even
    int16_t port;    // device number
    int32_t baud;    // a code of the speed table, or a speed value of the terminal interface
    uint8_t dataTerminalReady;  // requested
    uint8_t requestToSend;      // requested
    uint8_t dtr;                // flow control by DTR (the terminal interface has none)
    uint8_t cts;                // hardware flow control
    uint8_t xon;                // software flow control
    uint8_t isOpen;
    uint8_t leaveDTROnClose;
    uint8_t lineState;  // whether the line is still there (SerialLineState)
    RuntimeObject* serialPort;  // a SerialPort (one reference), or nil
    int32_t lastErrorCode;      // the system's error number of the last failure
    uint8_t reserved1[4];
    int32_t descriptor;
    struct termios* savedSettings;  // the device's settings when it was opened
    // The port is open on a regular file, not a line: the system's wait
    // finds a file ready at every moment, even at its end, so it is waited
    // on only while bytes lie before its end.
    uint8_t isFile;
    // A read found the end of the input without the line hanging up, as
    // every read of /dev/null does: such a device, too, is ready for the
    // wait at every moment, and is waited on only while bytes wait in it.
    uint8_t inputEnded;
    uint8_t reserved2[2];
    uint8_t dataArrived;
    stringStorage* pendingWrite;  // accepted by Write, not yet taken by the device
    stringStorage* received;      // read from the device, not yet by the application
    SerialControl* next;          // the list of Serial objects
    uint8_t breakFlag;

    // The back end's operations on an open port.
    void CloseInternals();
    // The bytes the device holds, as many as the receive buffer has room
    // for (none once it holds kReceiveBufferLimit bytes, so that the line's
    // own flow control holds the rest). A line that went away is reported
    // here, once.
    string ReadData();
    // What the device takes of the range; 0 when it takes nothing now (its
    // output queue is full: the system only postpones the write, which is
    // no failure). A write that fails loses the line (reported).
    long WriteData(const void* bytes, long length);
    // The same without reporting: -1 after a failure, errno saying why.
    long TryWrite(const void* bytes, long length);
    void Tick();
    // Stores the system's error number and fires Error.
    void Fail(int error);
    // Fail, for a line that went away: the port stays open, but nothing is
    // read, sent or waited on until it is closed and opened again.
    void LoseLine(int error);
};

// Whether an open port's line is still there. A hang-up ends every wait on
// the descriptor at once, so the main loop stops waiting on it as soon as
// it is seen, before the polling step learns the system's error number.
enum SerialLineState : uint8_t {
    kLineUp = 0,
    kLineHungUp = 1,  // seen by the main loop's wait, not yet reported
    kLineLost = 2,    // reported through Error
};
static_assert(sizeof(struct termios) == 60, "the saved settings are the system's 60-byte termios record");
static_assert(sizeof(SerialControl) == 88, "a Serial is 88 bytes");
static_assert(offsetof(SerialControl, bits) == 24 && offsetof(SerialControl, stop) == 26 &&
                  offsetof(SerialControl, parity) == 28 && offsetof(SerialControl, port) == 30 &&
                  offsetof(SerialControl, baud) == 32,
              "Serial: Bits, Stop, Parity, Port, Baud");
static_assert(offsetof(SerialControl, dataTerminalReady) == 36 && offsetof(SerialControl, requestToSend) == 37 &&
                  offsetof(SerialControl, dtr) == 38 && offsetof(SerialControl, cts) == 39 &&
                  offsetof(SerialControl, xon) == 40 && offsetof(SerialControl, isOpen) == 41 &&
                  offsetof(SerialControl, leaveDTROnClose) == 42,
              "Serial: line requests, flow control, open and leave-DTR flags");
static_assert(offsetof(SerialControl, serialPort) == 44 && offsetof(SerialControl, lastErrorCode) == 48 &&
                  offsetof(SerialControl, descriptor) == 56 && offsetof(SerialControl, savedSettings) == 60 &&
                  offsetof(SerialControl, dataArrived) == 68 && offsetof(SerialControl, pendingWrite) == 72 &&
                  offsetof(SerialControl, received) == 76 && offsetof(SerialControl, next) == 80 &&
                  offsetof(SerialControl, breakFlag) == 84,
              "Serial: port object, last error, descriptor, settings, buffers, list, break");

struct SerialPortObject {
    RuntimeObject header;
    stringStorage* name;
    stringStorage* inputDriverName;
    stringStorage* outputDriverName;
    int32_t ratedSpeed;
    int32_t maximumSpeed;
};
static_assert(sizeof(SerialPortObject) == 44, "a SerialPort is 44 bytes");
static_assert(offsetof(SerialPortObject, name) == 24 && offsetof(SerialPortObject, inputDriverName) == 28 &&
                  offsetof(SerialPortObject, outputDriverName) == 32 && offsetof(SerialPortObject, ratedSpeed) == 36 &&
                  offsetof(SerialPortObject, maximumSpeed) == 40,
              "SerialPort: Name, InputDriverName, OutputDriverName, RatedSpeed, MaximumSpeed");

// How long XmitWait waits on a line that takes nothing (no byte written,
// its output queue not shrinking) before it gives up with ETIMEDOUT: a peer
// that never reads, or flow control that holds the line for good.
const long kXmitWaitStallMilliseconds = 10000;

// The events of Serial, in hook order.
enum SerialEvent { kSerialDataAvailable = 0, kSerialError = 1 };
extern ObjectHookTemplate SerialHooks[2];

// The Serial objects, newest first, and the debugger's hold count.
extern SerialControl* gSerialList;
extern int32_t gSerialSuspendCount;

// The object as a Serial; a nil object is reported (the condition "ctl",
// the source "Common/runSerial" unless another is named) and given back.
extern const char kSerialSource[];
extern const char kSerialPosixSource[];
SerialControl* CheckedSerial(RuntimeObject* object, long line, const char* source = kSerialSource,
                             const char* message = nullptr);

// Fires the Error event of the object (nothing without a handler); the
// back end calls it after storing LastErrorCode.
void FireSerialError(SerialControl* control);

// Every call into the terminal interface goes through this table (fcntl,
// ioctl and close through the socket engine's), filled on the first use of
// the back end, so that tests can make single calls fail.
struct SerialFunctions {
    int (*v_open)(const char*, int, ...);
    ssize_t (*v_read)(int, void*, size_t);
    ssize_t (*v_write)(int, const void*, size_t);
    int (*v_tcgetattr)(int, struct termios*);
    int (*v_tcsetattr)(int, int, const struct termios*);
    int (*v_tcdrain)(int);
    int (*v_tcsendbreak)(int, int);
    speed_t (*v_cfgetispeed)(const struct termios*);
    int (*v_cfsetispeed)(struct termios*, speed_t);
    int (*v_cfsetospeed)(struct termios*, speed_t);
};
extern SerialFunctions gSerialFunctions;
// Whether the back end can work here, decided on first use (which fills the
// table): it needs the socket engine's fcntl and ioctl.
bool SerialBackEndUsable();
// The folder prefix of the device names: "/dev/tts/" where that folder
// exists, else "/dev/ttyS"; chosen on first use unless already set.
extern string gSerialDeviceBase;
string SerialDevicePath(long number);

// The speed value of the terminal interface that a Baud code stands for,
// and the Baud that a speed read back from a device is kept as.
speed_t SerialSpeedOfBaud(int32_t baud);
int32_t SerialBaudOfSpeed(speed_t speed, int32_t previous);

// Makes the main loop wait for the open ports' descriptors too, from the
// first opening on (SerialWake.cpp).
void StartSerialWake();

extern "C" {
int32_t serialOpen(RuntimeObject* serial);
void serialReset(RuntimeObject* serial);
void serialLeaveDTROnClose(RuntimeObject* serial);
void serialXmitWait(RuntimeObject* serial);
int32_t LineStateGetter(RuntimeObject* serial, int32_t selector);
void LineStateSetter(RuntimeObject* serial, int32_t selector, int32_t value);
void serialClose(RuntimeObject* serial);
void serialWrite(RuntimeObject* serial, stringStorage* text);
stringStorage* serialRead(RuntimeObject* serial, int32_t count, RuntimeObject* encoding);
stringStorage* serialReadAll(RuntimeObject* serial, RuntimeObject* encoding);
stringStorage* serialLookahead(RuntimeObject* serial, RuntimeObject* encoding);
void serialFlush(RuntimeObject* serial);
void serialTick(RuntimeObject* serial);
void serialSetBreak(RuntimeObject* serial);
void serialClearBreak(RuntimeObject* serial);
int32_t SerialEof(RuntimeObject* serial);
int32_t SerialError(RuntimeObject* serial);
int32_t GetWin32DriverHandle(RuntimeObject* serial, int32_t);
int32_t GetMacInputDriverRef(RuntimeObject* serial, int32_t);
int32_t GetMacOutputDriverRef(RuntimeObject* serial, int32_t);
int32_t GetPosixDescriptor(RuntimeObject* serial, int32_t);
void SerialPortDestructor(RuntimeObject* port);
}

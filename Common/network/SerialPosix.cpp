// The serial port's back end on the POSIX terminal interface: device names
// and counting, opening a device as a raw, non-blocking terminal with the
// Serial object's settings, restoring the device's own settings at Close,
// and the reads, writes, breaks and drains of the polling step. Every
// failure stores the system's error number in LastErrorCode and fires Error
// from inside the operation that met it; a write the device only puts off
// (its output queue is full) is none. A read or write that fails for good
// (the line hung up, the device went away) marks the line lost: it is
// reported once, and the polling step leaves the port alone until it is
// closed.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/ReceiveBufferLimit.h"
#include "Common/network/SerialControl.h"
#include "Common/network/SerialPorts.h"
#include "Common/network/SocketCore.h"
#include "Common/network/SocketEntryPoints.h"
#include "Universal/FailedAssertion.h"
#include "Universal/ValueStrings.h"

SerialFunctions gSerialFunctions;
string gSerialDeviceBase;

namespace {

// The rates a device reports that are also codes of the speed table, with
// the codes they are kept as.
const struct {
    int32_t baud;
    speed_t speed;
} kSpeedTable[] = {
    {0, B300},   {1, B600},    {2, B1200},   {3, B1800},  {4, B2400},    {6, B4800},
    {8, B9600},  {10, B19200}, {12, B38400}, {13, B57600}, {14, B115200}, {15, B230400},
};

// Baud values above this are speed values of the terminal interface.
const int32_t kLargestBaudCode = 49;

int DataBits(int16_t code)
{
    switch (code) {
    case 0: return 5;
    case 1: return 6;
    case 2: return 7;
    default: return 8;
    }
}

tcflag_t CharacterSize(int bits)
{
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

void SetFlag(tcflag_t& flags, tcflag_t bits, bool on)
{
    if (on)
        flags |= bits;
    else
        flags &= ~bits;
}

// Raises UnsupportedFormatException for the combinations of data and stop
// bits a line cannot have; true when it did.
bool RefuseIllegalCombination(int bits, int16_t stop)
{
    if (!((bits == 5 && stop == 2) || (bits != 5 && stop == 1))) return false;
    const string message = string("Illegal combination of properties.  You cannot have ") + ultoa(bits) +
                           string(" bits with ") + string(stop == 2 ? "2" : "1.5") + string(" stop bits.");
    RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(), message, 0);
    return true;
}

// The terminal attributes of the object's settings, on the device's own
// attributes as they were at opening.
void ApplySettings(SerialControl* control, struct termios& settings, int bits)
{
    settings.c_cflag |= CLOCAL | CREAD;
    SetFlag(settings.c_cflag, CSIZE, false);
    settings.c_cflag |= CharacterSize(bits);
    SetFlag(settings.c_cflag, CSTOPB, control->stop == 2);
    if (control->parity == 0) {
        SetFlag(settings.c_cflag, PARENB, false);
    } else {
        settings.c_cflag |= PARENB;
        SetFlag(settings.c_cflag, PARODD, control->parity == 1);
        settings.c_iflag |= INPCK;
    }
    settings.c_lflag &= ~(ISIG | ICANON | ECHO | ECHOE);
    const bool software = control->xon != 0;
    const bool hardware = !software && control->cts != 0;
    SetFlag(settings.c_iflag, IXON | IXOFF, software);
    SetFlag(settings.c_cflag, CRTSCTS, hardware);
    settings.c_oflag &= ~OPOST;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    settings.c_cc[VSTART] = 0x11;
    settings.c_cc[VSTOP] = 0x13;
    const speed_t speed = SerialSpeedOfBaud(control->baud);
    gSerialFunctions.v_cfsetispeed(&settings, speed);
    gSerialFunctions.v_cfsetospeed(&settings, speed);
}

// Raises or drops DTR and RTS as requested; false after a failure (stored
// and fired). A device without modem lines (a pseudo-terminal, many
// adapters) refuses the request as an unknown control: it has nothing to
// set, which is no failure of the line.
bool ApplyModemLines(SerialControl* control)
{
    int lines = 0;
    gSocketFunctions.v_ioctl(control->descriptor, TIOCMGET, &lines);
    lines = control->dataTerminalReady ? lines | TIOCM_DTR : lines & ~TIOCM_DTR;
    lines = control->requestToSend ? lines | TIOCM_RTS : lines & ~TIOCM_RTS;
    if (gSocketFunctions.v_ioctl(control->descriptor, TIOCMSET, &lines) == 0 || errno == ENOTTY) return true;
    control->Fail(errno);
    return false;
}

void FillFunctionTable()
{
    gSerialFunctions.v_open = ::open;
    gSerialFunctions.v_read = ::read;
    gSerialFunctions.v_write = ::write;
    gSerialFunctions.v_tcgetattr = ::tcgetattr;
    gSerialFunctions.v_tcsetattr = ::tcsetattr;
    gSerialFunctions.v_tcdrain = ::tcdrain;
    gSerialFunctions.v_tcsendbreak = ::tcsendbreak;
    gSerialFunctions.v_cfgetispeed = ::cfgetispeed;
    gSerialFunctions.v_cfsetispeed = ::cfsetispeed;
    gSerialFunctions.v_cfsetospeed = ::cfsetospeed;
}

// What one read takes from a device that cannot say how many bytes wait.
const long kUncountedRead = 4096;

// Writes at the end of a regular file, leaving the offset its reads go on
// from where it is: a port's reads and writes share that offset, and a
// write there would overwrite what has not been read yet.
ssize_t AppendToFile(int descriptor, const void* bytes, long length)
{
    struct stat status;
    if (fstat(descriptor, &status) != 0) return -1;
    return pwrite(descriptor, bytes, (size_t)length, status.st_size);
}

// What the device still holds to send (its output queue), in `queued`; 0
// for something that cannot say (a file, a FIFO, /dev/null), which has no
// queue of its own. False when the line is gone (errno says why).
bool QueuedOutput(int descriptor, long& queued)
{
    int count = 0;
    queued = 0;
    if (gSocketFunctions.v_ioctl(descriptor, TIOCOUTQ, &count) == 0) {
        queued = count;
        return true;
    }
    return errno == ENOTTY || errno == EINVAL;
}

// How often XmitWait looks at a queue that drains: the device tells nobody
// when it is empty, and a line may send for a long time.
const long kDrainLook = 100;

// Sleeps until the device takes bytes again (when `writing`), the line
// hangs up, or `milliseconds` pass; true when the line hung up.
bool WaitForLine(int descriptor, bool writing, long milliseconds)
{
    struct pollfd one = {descriptor, (short)(writing ? POLLOUT : 0), 0};
    if (gSocketFunctions.v_poll(&one, 1, (int)milliseconds) <= 0) return false;
    return (one.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Drops from the pending-write buffer the bytes XmitWait handed to the
// device: `pending` is what the buffer held when it began.
void KeepUnsent(SerialControl* control, const string& pending, long sent)
{
    if (sent == 0) return;
    stringStorage::RemoveReference(control->pendingWrite);
    control->pendingWrite = sent < pending.Length() ? mid(pending, sent).ExtractStringStorage() : nullptr;
}

bool DeviceExists(long number)
{
    return access(SerialDevicePath(number).CString(), F_OK) == 0;
}

}  // namespace

bool SerialBackEndUsable()
{
    static int sUsable = -1;
    if (sUsable < 0) {
        FillFunctionTable();
        SetupSocketCompat();
        if (!gSocketFunctions.v_close) gSocketFunctions.v_close = ::close;
        sUsable = gSocketFunctions.v_fcntl && gSocketFunctions.v_ioctl ? 1 : 0;
    }
    return sUsable == 1;
}

string SerialDevicePath(long number)
{
    if (gSerialDeviceBase.IsEmpty()) {
        FolderItemImpUnix folder(string("/dev/tts"), FolderItemImpUnix::kPathAsGiven);
        gSerialDeviceBase = string(folder.Exists() && folder.IsDirectory() ? "/dev/tts/" : "/dev/ttyS");
    }
    return gSerialDeviceBase + ultoa(number);
}

speed_t SerialSpeedOfBaud(int32_t baud)
{
    if (baud > kLargestBaudCode) return (speed_t)baud;
    for (const auto& entry : kSpeedTable) {
        if (entry.baud == baud) return entry.speed;
    }
    return B57600;
}

// A rate the table has a code for is kept as that code, so that the next
// Reset applies the same rate (the device reports 9600 bit/s as B9600, 13,
// which as a code would mean 57600); speed values above the codes are kept
// as they are; a rate below them that the table lacks cannot be kept and
// leaves Baud alone.
int32_t SerialBaudOfSpeed(speed_t speed, int32_t previous)
{
    if ((int32_t)speed > kLargestBaudCode) return (int32_t)speed;
    for (const auto& entry : kSpeedTable) {
        if (entry.speed == speed) return entry.baud;
    }
    return previous;
}

void SerialControl::Fail(int error)
{
    lastErrorCode = error;
    FireSerialError(this);
}

void SerialControl::LoseLine(int error)
{
    lineState = kLineLost;
    Fail(error);
}

void SerialControl::CloseInternals()
{
    if (!isOpen) return;
    if (savedSettings) gSerialFunctions.v_tcsetattr(descriptor, TCSANOW, savedSettings);
    delete savedSettings;
    savedSettings = nullptr;
    gSocketFunctions.v_close(descriptor);
}

string SerialControl::ReadData()
{
    if (!isOpen || lineState == kLineLost) return string();
    int waiting = 0;
    // A terminal that hung up answers every request with a failure, this
    // query too, also while the buffer is full; another kind of loss shows
    // in the read. A device that has no such query (/dev/null, /dev/zero)
    // has not gone: it is read without knowing how much waits.
    bool counted = true;
    if (gSocketFunctions.v_ioctl(descriptor, FIONREAD, &waiting) != 0) {
        if (errno != ENOTTY && errno != EINVAL) {
            LoseLine(errno);
            return string();
        }
        counted = false;
        waiting = 0;
    }
    // A line that hung up can send nothing more: what it left is taken
    // past the bound, and the attempt tells why the line is gone.
    const bool hungUp = lineState == kLineHungUp;
    const long room = kReceiveBufferLimit - stringStorage::Length(received);
    if (room <= 0 && !hungUp) return string();
    long wanted = waiting > 0 ? waiting : counted ? 1 : kUncountedRead;
    if (!hungUp && wanted > room) wanted = room;
    string bytes;
    bytes.AllocateBuffer(wanted);
    if (bytes.IsEmpty()) return string();
    const ssize_t got = gSerialFunctions.v_read(descriptor, bytes.MutableChar(0), (size_t)wanted);
    if (got < 0) {
        // A read that would have to wait says nothing about the line (and
        // with nothing waiting, it is no failure at all).
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            LoseLine(errno);
        else if (waiting > 0)
            Fail(errno);
        return string();
    }
    if (got == 0) {
        // The wait saw the line hang up and no call failed: a hung-up
        // terminal's own error. A terminal set to return at once (no
        // minimum count, no timer) also reads nothing while it waits for
        // bytes, so only a device that cannot count what waits
        // (/dev/null) has its input ended by an empty read.
        if (hungUp)
            LoseLine(EIO);
        else if (!counted)
            inputEnded = 1;
        return string();
    }
    if (got == wanted) return bytes;
    return left(bytes, (long)got);
}

long SerialControl::TryWrite(const void* bytes, long length)
{
    // A lost line takes nothing more and was reported once: what waits to
    // be sent stays until Close.
    if (!isOpen || lineState == kLineLost) return 0;
    const ssize_t written =
        isFile ? AppendToFile(descriptor, bytes, length) : gSerialFunctions.v_write(descriptor, bytes, (size_t)length);
    if (written >= 0) return (long)written;
    // A full output queue (or a signal) only postpones the write: its bytes
    // stay queued and go out later.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

long SerialControl::WriteData(const void* bytes, long length)
{
    const long taken = TryWrite(bytes, length);
    if (taken >= 0) return taken;
    // Any other failure means the line is gone and would fail every write
    // from now on.
    LoseLine(errno);
    return 0;
}

void SerialControl::Tick()
{
    if (isOpen && breakFlag) gSerialFunctions.v_tcsendbreak(descriptor, 0);
}

extern "C" {

int32_t serialOpen(RuntimeObject* object)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control) return 0;
    if (!SerialBackEndUsable()) return 0;
    if (control->isOpen) return 1;
    SerialPortObject* port = reinterpret_cast<SerialPortObject*>(control->serialPort);
    const string path = port ? string(port->inputDriverName) : SerialDevicePath(control->port);
    const int descriptor = gSerialFunctions.v_open(path.CString(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        control->isOpen = 0;
        control->Fail(errno);
        return 0;
    }
    control->isOpen = 1;
    control->lineState = kLineUp;
    control->descriptor = descriptor;
    struct stat status;
    control->isFile = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    control->inputEnded = 0;
    gSocketFunctions.v_fcntl(descriptor, F_SETFL, O_NONBLOCK);
    if (!control->savedSettings) control->savedSettings = new struct termios();
    gSerialFunctions.v_tcgetattr(descriptor, control->savedSettings);
    StartSerialWake();
    serialReset(object);
    return 1;
}

void serialReset(RuntimeObject* object)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control || !control->isOpen || !control->savedSettings) return;
    struct termios settings = *control->savedSettings;
    SetFlag(settings.c_cflag, HUPCL, !control->leaveDTROnClose);
    SetFlag(control->savedSettings->c_cflag, HUPCL, !control->leaveDTROnClose);
    const int bits = DataBits(control->bits);
    if (RefuseIllegalCombination(bits, control->stop)) return;
    ApplySettings(control, settings, bits);
    if (gSerialFunctions.v_tcsetattr(control->descriptor, TCSANOW, &settings) != 0) {
        control->Fail(errno);
        return;
    }
    if (!ApplyModemLines(control)) return;
    struct termios now;
    memset(&now, 0, sizeof now);
    gSerialFunctions.v_tcgetattr(control->descriptor, &now);
    control->baud = SerialBaudOfSpeed(gSerialFunctions.v_cfgetispeed(&now), control->baud);
}

void serialLeaveDTROnClose(RuntimeObject* object)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control) return;
    control->leaveDTROnClose = 1;
    serialReset(object);
}

void serialXmitWait(RuntimeObject* object)
{
    SerialControl* control = CheckedSerial(object, __LINE__, kSerialPosixSource);
    // A lost line was reported once; a closed port keeps its bytes for the
    // next Open.
    if (!control || !control->isOpen || control->lineState == kLineLost) return;
    const int descriptor = control->descriptor;
    // The buffer is written from an offset and cut once, at the end: cutting
    // it at every write would copy what is left each time.
    const string pending(control->pendingWrite);
    const long length = pending.Length();
    long sent = 0;
    long queued = 0;
    if (!QueuedOutput(descriptor, queued)) {
        control->LoseLine(errno);
        return;
    }
    int64_t movedAt = gStallClock();
    for (;;) {
        bool moved = false;
        if (sent < length) {
            const long taken = control->TryWrite(pending.CString() + sent, length - sent);
            if (taken < 0) {
                const int error = errno;
                KeepUnsent(control, pending, sent);
                control->LoseLine(error);
                return;
            }
            sent += taken;
            moved = taken > 0;
        }
        long now = 0;
        if (!QueuedOutput(descriptor, now)) {
            const int error = errno;
            KeepUnsent(control, pending, sent);
            control->LoseLine(error);
            return;
        }
        if (sent == length && now == 0) break;
        // A line sends what it holds at its own speed: a queue that shrinks
        // is a line at work, however long it takes.
        if (now < queued) moved = true;
        queued = now;
        const int64_t clock = gStallClock();
        if (moved) {
            movedAt = clock;
            if (sent < length) continue;
        }
        const int64_t waited = (clock - movedAt) / 1000;
        if (waited >= kXmitWaitStallMilliseconds) {
            KeepUnsent(control, pending, sent);
            control->Fail(ETIMEDOUT);
            return;
        }
        const long left = kXmitWaitStallMilliseconds - (long)waited;
        if (WaitForLine(descriptor, sent < length, sent < length || left < kDrainLook ? left : kDrainLook)) {
            KeepUnsent(control, pending, sent);
            control->LoseLine(EIO);
            return;
        }
    }
    KeepUnsent(control, pending, sent);
    // What the queue no longer holds may still be in the device itself.
    if (gSerialFunctions.v_tcdrain(descriptor) != 0) control->Fail(errno);
}

int32_t LineStateGetter(RuntimeObject* object, int32_t selector)
{
    SerialControl* control = CheckedSerial(object, __LINE__);
    if (!control) return 0;
    if (!control->isOpen) return 0;
    static const int kLines[] = {TIOCM_DTR, TIOCM_RTS, TIOCM_CTS, TIOCM_CAR, TIOCM_RNG, TIOCM_DSR};
    if (selector < 0 || selector > 5) return 0;
    int lines = 0;
    gSocketFunctions.v_ioctl(control->descriptor, TIOCMGET, &lines);
    return (lines & kLines[selector]) ? 1 : 0;
}

int32_t getSerialPortCount(RuntimeObject*, int32_t)
{
    if (!SerialBackEndUsable()) return 0;
    int32_t count = 0;
    while (DeviceExists(count)) ++count;
    return count;
}

RuntimeObject* getSerialPort(RuntimeObject* system, int32_t index)
{
    if (index < 0 || index >= getSerialPortCount(system, 0)) return nullptr;
    RuntimeObject* object = CreateInstance(SerialPortClass());
    if (!object) return nullptr;
    SerialPortObject* port = reinterpret_cast<SerialPortObject*>(object);
    const string path = SerialDevicePath(index);
    // One record shared by the three names.
    port->name = path.ExtractStringStorage();
    port->inputDriverName = path.ExtractStringStorage();
    port->outputDriverName = path.ExtractStringStorage();
    port->ratedSpeed = 115200;
    port->maximumSpeed = 230400;
    return object;
}

}  // extern "C"

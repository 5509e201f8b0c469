// The Serial and SerialPort classes through their entry points, as compiled
// code calls them, over a pseudo-terminal pair: the Serial object opens the
// terminal side, the test plays the device at the other side. The main
// loop's serial step is called as the main loop calls it.
#include "Common/builtins/TextEncodingClass.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/network/SerialControl.h"
#include "Common/network/SerialPorts.h"
#include "Common/network/SocketCore.h"
#include "Common/network/SocketEntryPoints.h"
#include "Common/network/TCPSocketPosix.h"
#include "tests/Common/network/NetworkTesting.h"
#include "tests/Common/network/PseudoTerminal.h"
#include "support/AlertRecorder.h"
#include "support/CompiledSubclass.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

void OnDataAvailable(RuntimeObject* self)
{
    Log().push_back("DataAvailable");
    (void)self;
}

void OnError(RuntimeObject* self)
{
    Log().push_back("Error " + std::to_string(reinterpret_cast<SerialControl*>(self)->lastErrorCode));
}

CompiledSubclass& SerialSubclass()
{
    static CompiledSubclass* subclass = nullptr;
    if (!subclass) {
        subclass = new CompiledSubclass(SerialControlClass());
        subclass->Handle(SerialHooks[kSerialDataAvailable].hook->eventIndex, (void*)OnDataAvailable);
        subclass->Handle(SerialHooks[kSerialError].hook->eventIndex, (void*)OnError);
    }
    return *subclass;
}

std::string Take(stringStorage* text)
{
    const string owned = OwningString(text);
    return std::string(owned.CString(), (size_t)owned.Length());
}

// Calls `step` until `done` answers true; false when the deadline passed.
bool Until(const std::function<bool()>& done, const std::function<void()>& step = [] {}, double seconds = 30)
{
    const double deadline = nettest::Now() + seconds;
    for (;;) {
        step();
        if (done()) return true;
        if (nettest::Now() > deadline) return false;
        poll(nullptr, 0, 1);
    }
}

SerialControl* AsSerial(RuntimeObject* object)
{
    return reinterpret_cast<SerialControl*>(object);
}

// The bytes waiting to be read on a descriptor.
int Waiting(int descriptor)
{
    int count = 0;
    ioctl(descriptor, FIONREAD, &count);
    return count;
}

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(NetInit(), 0);
        ASSERT_TRUE(SerialBackEndUsable());
        ASSERT_TRUE(mLine.IsOpen());
        mMaster = mLine.device();
        mTerminal = mLine.terminal();
        ASSERT_EQ(tcgetattr(mMaster, &mOriginal), 0);
        mFunctions = gSerialFunctions;
        Log().clear();
    }
    void TearDown() override
    {
        gSerialFunctions = mFunctions;
    }

    // A new Serial object on the terminal side, not yet open.
    RuntimeObject* NewSerial()
    {
        RuntimeObject* serial = SerialSubclass().New();
        mLine.Attach(serial);
        return serial;
    }
    // The terminal side's settings as the device side reads them.
    struct termios Settings()
    {
        struct termios settings;
        EXPECT_EQ(tcgetattr(mMaster, &settings), 0);
        return settings;
    }
    void Send(const std::string& bytes) { ASSERT_EQ(write(mMaster, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
    // What the device side has received so far.
    std::string Received()
    {
        std::string bytes;
        std::vector<char> buffer(4096);
        ssize_t n;
        while ((n = read(mMaster, buffer.data(), buffer.size())) > 0) bytes.append(buffer.data(), (size_t)n);
        return bytes;
    }
    // Waits until the terminal side has `count` bytes to read.
    bool Arrived(RuntimeObject* serial, int count)
    {
        return Until([&] { return Waiting(AsSerial(serial)->descriptor) >= count; });
    }

    PseudoTerminal mLine;
    int mMaster = -1;
    std::string mTerminal;
    struct termios mOriginal;
    SerialFunctions mFunctions;
};

TEST_F(SerialTest, ANewSerialHasItsDefaults)
{
    HeldObject serial(SerialSubclass().New());
    EXPECT_EQ(intGetter(serial, offsetof(SerialControl, baud)), 13);
    EXPECT_EQ(shortGetter(serial, offsetof(SerialControl, bits)), 3);
    EXPECT_EQ(shortGetter(serial, offsetof(SerialControl, stop)), 0);
    EXPECT_EQ(shortGetter(serial, offsetof(SerialControl, parity)), 0);
    EXPECT_EQ(AsSerial(serial)->requestToSend, 1);
    EXPECT_FALSE(SerialError(serial));
    EXPECT_TRUE(SerialEof(serial)) << "closed, nothing received";
    EXPECT_FALSE(LineStateGetter(serial, 0)) << "a closed port has no lines";
    EXPECT_EQ(gSerialList, AsSerial(serial)) << "the newest object heads the list";
}

// The settings the port last applied. A pseudo-terminal keeps 8 data bits
// without parity whatever it is asked (and refuses a later change of
// either), so those two are checked in what was applied and the device
// is handed the rest.
struct termios sApplied;
int ApplyOnPseudoTerminal(int descriptor, int when, const struct termios* settings)
{
    sApplied = *settings;
    struct termios kept = *settings;
    kept.c_cflag = (kept.c_cflag & ~(CSIZE | PARENB)) | CS8;
    return tcsetattr(descriptor, when, &kept);
}

TEST_F(SerialTest, OpenMakesARawTerminalOfTheSettingsAndCloseRestoresIt)
{
    gSerialFunctions.v_tcsetattr = ApplyOnPseudoTerminal;
    const struct {
        const char* what;
        int16_t bits, stop, parity;
        uint8_t xon, cts;
        int32_t baud;
        tcflag_t size;
        bool twoStops, parityOn, odd, software, hardware;
        speed_t speed;
        int32_t baudAfter;
    } cases[] = {
        {"the defaults", 3, 0, 0, 0, 0, 13, CS8, false, false, false, false, false, B57600, (int32_t)B57600},
        {"7 bits, 2 stops, odd, XON", 2, 2, 1, 1, 0, 8, CS7, true, true, true, true, false, B9600, 8},
        {"6 bits, even, CTS", 1, 0, 2, 0, 1, 14, CS6, false, true, false, false, true, B115200, (int32_t)B115200},
        {"5 bits, one and a half stops, XON wins over CTS", 0, 1, 0, 1, 1, 0, CS5, false, false, false, true, false,
         B300, 0},
        {"a speed of the terminal interface", 3, 0, 0, 0, 0, (int32_t)B230400, CS8, false, false, false, false, false,
         B230400, (int32_t)B230400},
        {"a rate the table lacks", 3, 0, 0, 0, 0, 7, CS8, false, false, false, false, false, B57600, (int32_t)B57600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log().clear();
        HeldObject serial(NewSerial());
        SerialControl* control = AsSerial(serial);
        control->bits = c.bits;
        control->stop = c.stop;
        control->parity = c.parity;
        control->xon = c.xon;
        control->cts = c.cts;
        control->baud = c.baud;
        ASSERT_TRUE(serialOpen(serial));
        EXPECT_TRUE(Log().empty()) << "a device without modem lines opens without an error";
        EXPECT_EQ(sApplied.c_cflag & CSIZE, c.size);
        EXPECT_EQ((sApplied.c_cflag & PARENB) != 0, c.parityOn);
        if (c.parityOn) {
            EXPECT_EQ((sApplied.c_cflag & PARODD) != 0, c.odd);
        }
        // The rest as the device side reads it.
        const struct termios s = Settings();
        EXPECT_EQ((s.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ((s.c_iflag & INPCK) != 0, c.parityOn);
        EXPECT_EQ((s.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.software);
        EXPECT_EQ((s.c_cflag & CRTSCTS) != 0, c.hardware);
        EXPECT_EQ(s.c_cflag & (CLOCAL | CREAD | HUPCL), (tcflag_t)(CLOCAL | CREAD | HUPCL));
        EXPECT_EQ(s.c_lflag & (ISIG | ICANON | ECHO | ECHOE), 0u);
        EXPECT_EQ(s.c_oflag & OPOST, 0u);
        EXPECT_EQ(s.c_cc[VMIN], 0);
        EXPECT_EQ(s.c_cc[VTIME], 0);
        EXPECT_EQ(s.c_cc[VSTART], 0x11);
        EXPECT_EQ(s.c_cc[VSTOP], 0x13);
        EXPECT_EQ(cfgetispeed(&s), c.speed);
        EXPECT_EQ(cfgetospeed(&s), c.speed);
        EXPECT_EQ(control->baud, c.baudAfter) << "Baud holds the speed read back";
        // The speed read back passes through Reset unchanged.
        serialReset(serial);
        const struct termios again = Settings();
        EXPECT_EQ(cfgetispeed(&again), c.speed);

        serialClose(serial);
        const struct termios restored = Settings();
        EXPECT_EQ(restored.c_lflag, mOriginal.c_lflag) << "Close gives the device its own settings back";
        EXPECT_EQ(restored.c_iflag, mOriginal.c_iflag);
        EXPECT_EQ(restored.c_oflag, mOriginal.c_oflag);
        EXPECT_EQ(cfgetispeed(&restored), cfgetispeed(&mOriginal));
        EXPECT_EQ(control->savedSettings, nullptr);
        EXPECT_TRUE(SerialEof(serial));
    }

    // LeaveDTROnClose drops HUPCL now and in what Close restores.
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    EXPECT_NE(Settings().c_cflag & HUPCL, 0u);
    serialLeaveDTROnClose(serial);
    EXPECT_EQ(Settings().c_cflag & HUPCL, 0u);
    serialClose(serial);
    EXPECT_EQ(Settings().c_cflag & HUPCL, 0u);
}

TEST_F(SerialTest, IllegalBitsAndStopsRaiseTheirMessages)
{
    UnsupportedFormatExceptionClass();
    const struct {
        int16_t bits, stop;
        const char* message;
    } cases[] = {
        {0, 2, "Illegal combination of properties.  You cannot have 5 bits with 2 stop bits."},
        {3, 1, "Illegal combination of properties.  You cannot have 8 bits with 1.5 stop bits."},
        {1, 1, "Illegal combination of properties.  You cannot have 6 bits with 1.5 stop bits."},
        {2, 1, "Illegal combination of properties.  You cannot have 7 bits with 1.5 stop bits."},
        {0, 1, nullptr},
        {3, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + std::to_string(c.stop));
        RaiseRecorder raises;
        HeldObject serial(NewSerial());
        gSerialFunctions.v_tcsetattr = ApplyOnPseudoTerminal;
        ASSERT_TRUE(serialOpen(serial));
        const struct termios before = Settings();
        AsSerial(serial)->bits = c.bits;
        AsSerial(serial)->stop = c.stop;
        AsSerial(serial)->parity = 2;
        serialReset(serial);
        if (c.message) {
            EXPECT_EQ(raises.messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(Settings().c_cflag, before.c_cflag) << "nothing is applied";
        } else {
            EXPECT_TRUE(raises.raised().empty());
            EXPECT_EQ((Settings().c_cflag & CSTOPB) != 0, c.stop == 2) << "one and a half stops give one";
        }
        EXPECT_TRUE(AsSerial(serial)->isOpen);
    }
}

TEST_F(SerialTest, BytesArrivingInOnePassFireDataAvailableOnce)
{
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    Send("abc");
    Send("def");
    ASSERT_TRUE(Arrived(serial, 6));
    RunFireSerial();
    EXPECT_EQ(Log(), std::vector<std::string>{"DataAvailable"});
    RunFireSerial();
    EXPECT_EQ(Log().size(), 1u) << "no new bytes, no event";

    EXPECT_EQ(Take(serialLookahead(serial, nullptr)), "abcdef");
    EXPECT_EQ(Take(serialLookahead(serial, nullptr)), "abcdef");
    EXPECT_EQ(Take(serialRead(serial, 0, nullptr)), "");
    EXPECT_EQ(Take(serialRead(serial, 3, nullptr)), "abc");
    EXPECT_EQ(Take(serialRead(serial, 10, nullptr)), "def");
    EXPECT_EQ(Take(serialLookahead(serial, nullptr)), "");

    // Read, ReadAll and Flush poll first; the text carries the encoding.
    Send("ghi");
    ASSERT_TRUE(Arrived(serial, 3));
    Log().clear();
    HeldObject latin1(GetEncodingObjectFromCode(kEncodingISOLatin1));
    stringStorage* all = serialReadAll(serial, latin1);
    EXPECT_EQ(string(all).GetEncoding(), kEncodingISOLatin1);
    EXPECT_EQ(Take(all), "ghi");
    EXPECT_EQ(Log(), std::vector<std::string>{"DataAvailable"});
    Send("jkl");
    ASSERT_TRUE(Arrived(serial, 3));
    serialFlush(serial);
    EXPECT_EQ(Take(serialReadAll(serial, nullptr)), "") << "Flush took what had come and dropped it";
    EXPECT_FALSE(SerialEof(serial));
}

TEST_F(SerialTest, WritesGoOutAndWaitWhileTheDeviceIsFull)
{
    HeldObject serial(NewSerial());
    // Write opens a closed port.
    const string hello("hello");
    serialWrite(serial, hello.GetStringStorage());
    EXPECT_TRUE(AsSerial(serial)->isOpen);
    EXPECT_TRUE(Until([&] { return Waiting(mMaster) >= 5; }));
    EXPECT_EQ(Received(), "hello");

    // More than the terminal holds: the rest waits. A write the full device
    // refuses (EAGAIN) is only put off: its bytes stay queued, and no Error
    // fires for it.
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = (char)('a' + i % 23);
    const string bytes = StringFromBytes(big.data(), (long)big.size(), kEncodingUnknown);
    serialWrite(serial, bytes.GetStringStorage());
    ASSERT_NE(AsSerial(serial)->pendingWrite, nullptr);
    // Steps while the device is full, then the device reads.
    for (int step = 0; step < 20; ++step) RunFireSerial();
    ASSERT_NE(AsSerial(serial)->pendingWrite, nullptr) << "the device never filled";
    std::string got;
    ASSERT_TRUE(Until([&] { return got.size() == big.size(); },
                      [&] {
                          got += Received();
                          RunFireSerial();
                      }));
    EXPECT_TRUE(got == big) << "every byte, in order";
    EXPECT_TRUE(Log().empty()) << "a write put off is no error";
    EXPECT_FALSE(SerialError(serial));

    // Close keeps unsent bytes for the next opening.
    serialClose(serial);
    const string later("later");
    AsSerial(serial)->pendingWrite = later.ExtractStringStorage();
    EXPECT_TRUE(SerialEof(serial));
    serialOpen(serial);
    RunFireSerial();
    EXPECT_TRUE(Until([&] { return Waiting(mMaster) >= 5; }));
    EXPECT_EQ(Received(), "later");

    // XmitWait sends what waits and drains the line.
    int drains = 0;
    static int* sDrains;
    sDrains = &drains;
    gSerialFunctions.v_tcdrain = [](int) { return ++*sDrains, 0; };
    AsSerial(serial)->pendingWrite = hello.ExtractStringStorage();
    serialXmitWait(serial);
    EXPECT_EQ(AsSerial(serial)->pendingWrite, nullptr);
    EXPECT_EQ(drains, 1);
    EXPECT_TRUE(Until([&] { return Waiting(mMaster) >= 5; }));
    EXPECT_EQ(Received(), "hello");
    // A Write the terminal took at once leaves nothing waiting here, and
    // XmitWait still waits for the line to send it.
    const string again("again");
    serialWrite(serial, again.GetStringStorage());
    ASSERT_EQ(AsSerial(serial)->pendingWrite, nullptr);
    serialXmitWait(serial);
    EXPECT_EQ(drains, 2);
    EXPECT_TRUE(Until([&] { return Waiting(mMaster) >= 5; }));
    EXPECT_EQ(Received(), "again");
}

// The flood's first `size` bytes (nettest::FloodByte), as a string to write.
string FloodText(long size)
{
    std::string bytes((size_t)size, '\0');
    for (long i = 0; i < size; ++i) bytes[(size_t)i] = nettest::FloodByte(i);
    return StringFromBytes(bytes.data(), size, kEncodingUnknown);
}

// Hangs the line up (closes the device side) after `seconds` unless let go
// first: a wait on the line that the code under test would never end then
// ends, and the test fails instead of hanging.
class HangUpDeadline {
public:
    HangUpDeadline(PseudoTerminal& line, int seconds)
    {
        if (pipe(mRelease) != 0) mRelease[0] = mRelease[1] = -1;
        mThread = std::thread([this, &line, seconds] {
            struct pollfd one = {mRelease[0], POLLIN, 0};
            if (poll(&one, 1, seconds * 1000) != 0) return;
            mFired = true;
            line.CloseDevice();
        });
    }
    // Lets go; true when the deadline had come.
    bool Release()
    {
        if (mThread.joinable()) {
            if (write(mRelease[1], "x", 1) != 1) {}
            mThread.join();
            close(mRelease[0]);
            close(mRelease[1]);
        }
        return mFired;
    }
    ~HangUpDeadline() { Release(); }

private:
    int mRelease[2];
    bool mFired = false;
    std::thread mThread;
};

// Write, XmitWait, Close: how a program ends a transfer. The device reads
// far slower than the port writes, so the system makes the port wait again
// and again: XmitWait returns only once the device took every byte, and
// none of those waits is an error.
TEST_F(SerialTest, XmitWaitReturnsOnceASlowReaderHasTakenEveryByte)
{
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    const long size = 1 << 20;
    const string bytes = FloodText(size);
    // One byte of room more than was sent: a byte too many shows.
    std::vector<char> got((size_t)size + 1);
    size_t count = 0;
    std::thread device([&] { count = ReadSlowly(mMaster, got.data(), got.size(), 16 << 10, 2, 120); });
    serialWrite(serial, bytes.GetStringStorage());
    serialXmitWait(serial);
    const bool leftNothing = AsSerial(serial)->pendingWrite == nullptr;
    serialClose(serial);
    device.join();
    EXPECT_TRUE(leftNothing) << "XmitWait returned with bytes still queued";
    EXPECT_EQ(count, (size_t)size) << "the device got every byte of Write, XmitWait, Close";
    EXPECT_EQ(memcmp(got.data(), bytes.CString(), std::min(count, (size_t)size)), 0) << "in order";
    EXPECT_TRUE(Log().empty()) << "a write put off is no error";
}

// While the device is full XmitWait sleeps until it can write again: a
// device that reads a little every tenth of a second sees a few writes
// for each of its reads, not a loop that tries again and again.
TEST_F(SerialTest, XmitWaitSleepsWhileTheDeviceIsFull)
{
    static long sWrites;
    sWrites = 0;
    gSerialFunctions.v_write = [](int descriptor, const void* bytes, size_t length) {
        ++sWrites;
        return write(descriptor, bytes, length);
    };
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    const long size = 64 << 10;
    const string bytes = FloodText(size);
    std::vector<char> got((size_t)size);
    size_t count = 0;
    std::thread device([&] { count = ReadSlowly(mMaster, got.data(), got.size(), 16 << 10, 50, 60); });
    serialWrite(serial, bytes.GetStringStorage());
    serialXmitWait(serial);
    device.join();
    EXPECT_EQ(count, (size_t)size);
    EXPECT_EQ(AsSerial(serial)->pendingWrite, nullptr);
    EXPECT_LT(sWrites, 200) << "writes tried while the device read " << count << " bytes in 16 KiB reads";
    EXPECT_TRUE(Log().empty());
}

// A device that takes nothing (a peer that never reads) does not hold
// XmitWait for ever: after kXmitWaitStallMilliseconds without a byte taken
// it fires Error with ETIMEDOUT and returns. What was not taken stays
// queued, and the line stays up: later steps send it.
TEST_F(SerialTest, XmitWaitGivesUpOnALineThatTakesNothingAndKeepsTheRest)
{
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    const long size = 256 << 10;
    const string bytes = FloodText(size);
    serialWrite(serial, bytes.GetStringStorage());
    ASSERT_NE(AsSerial(serial)->pendingWrite, nullptr);
    bool rescued;
    {
        // Each look at the clock comes a whole stall after the one before,
        // so the first wait that no byte cuts short is the last.
        static int64_t sNow;
        sNow = 0;
        nettest::SwappedCall<decltype(gStallClock)> clock(
            gStallClock, [] { return sNow += (int64_t)kXmitWaitStallMilliseconds * 1000; });
        HangUpDeadline deadline(mLine, 60);
        serialXmitWait(serial);
        rescued = deadline.Release();
    }
    ASSERT_FALSE(rescued) << "XmitWait waited on until the line hung up";
    EXPECT_EQ(Log(), std::vector<std::string>{"Error " + std::to_string(ETIMEDOUT)});
    EXPECT_EQ(AsSerial(serial)->lineState, kLineUp);
    ASSERT_NE(AsSerial(serial)->pendingWrite, nullptr) << "what the device did not take stays queued";
    std::string got;
    ASSERT_TRUE(Until([&] { return (long)got.size() >= size; },
                      [&] {
                          got += Received();
                          RunFireSerial();
                      }));
    EXPECT_TRUE(got == std::string(bytes.CString(), (size_t)size)) << "every byte, in order";
    EXPECT_EQ(Log().size(), 1u);
}

// A real line sends what its queue holds at its own speed, and may take
// longer than the stall to empty it: a queue that shrinks is a line at
// work, so XmitWait waits for it (here a queue of five bytes that sends
// one at each look, the clock moving on by more than half the stall at
// each), and drains the line once it is empty.
int sQueued;

// The system's ioctl, but for a queue that sends one byte at each look.
int ShrinkingQueue(int descriptor, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request != TIOCOUTQ) return ioctl(descriptor, request, argument);
    *static_cast<int*>(argument) = sQueued > 0 ? sQueued-- : 0;
    return 0;
}

TEST_F(SerialTest, XmitWaitWaitsForAQueueThatShrinksHoweverSlowly)
{
    static int sDrains;
    static int64_t sNow;
    sQueued = 5;
    sDrains = 0;
    sNow = 0;
    nettest::SwappedCall<decltype(gSocketFunctions.v_ioctl)> queue(gSocketFunctions.v_ioctl, ShrinkingQueue);
    nettest::SwappedCall<decltype(gStallClock)> clock(
        gStallClock, [] { return sNow += (int64_t)kXmitWaitStallMilliseconds * 600; });
    gSerialFunctions.v_tcdrain = [](int) { return ++sDrains, 0; };
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    Log().clear();
    serialXmitWait(serial);
    EXPECT_TRUE(Log().empty()) << "a line at work is no stalled line";
    EXPECT_EQ(sQueued, 0) << "the queue emptied first";
    EXPECT_EQ(sDrains, 1);
}

// The device side closing while XmitWait waits for it ends the wait: Error
// fires once, with the system's number for the lost line.
TEST_F(SerialTest, XmitWaitEndsWhenTheLineHangsUp)
{
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    const string bytes = FloodText(1 << 20);
    std::vector<char> got(64 << 10);
    std::thread device([&] {
        ReadSlowly(mMaster, got.data(), got.size(), 16 << 10, 5, 30);
        mLine.CloseDevice();
    });
    serialWrite(serial, bytes.GetStringStorage());
    serialXmitWait(serial);
    device.join();
    EXPECT_EQ(Log(), std::vector<std::string>{"Error " + std::to_string(EIO)});
    EXPECT_EQ(AsSerial(serial)->lineState, kLineLost);
    EXPECT_NE(AsSerial(serial)->pendingWrite, nullptr) << "what was not sent stays queued until Close";
    serialXmitWait(serial);
    EXPECT_EQ(Log().size(), 1u) << "said once";
}

TEST_F(SerialTest, FailuresFireErrorWithTheSystemsNumber)
{
    // A device that is not there.
    HeldObject missing(SerialSubclass().New());
    HeldObject port(CreateInstance(SerialPortClass()));
    const string nowhere("/nonexistent/serial-device");
    stringSetter(port, offsetof(SerialPortObject, inputDriverName), nowhere.GetStringStorage());
    objSetter(missing, offsetof(SerialControl, serialPort), port);
    const string text("x");
    serialWrite(missing, text.GetStringStorage());
    EXPECT_EQ(Log(), std::vector<std::string>{"Error " + std::to_string(ENOENT)});
    EXPECT_FALSE(AsSerial(missing)->isOpen);
    EXPECT_EQ(AsSerial(missing)->pendingWrite, nullptr) << "nothing is queued";

    // Settings the device refuses; a read that fails: the port stays open.
    Log().clear();
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    gSerialFunctions.v_tcsetattr = [](int, int, const struct termios*) { return errno = EIO, -1; };
    serialReset(serial);
    gSerialFunctions.v_read = [](int, void*, size_t) -> ssize_t { return errno = EBADF, -1; };
    Send("zz");
    ASSERT_TRUE(Arrived(serial, 2));
    RunFireSerial();
    EXPECT_EQ(Log(), (std::vector<std::string>{"Error " + std::to_string(EIO), "Error " + std::to_string(EBADF)}));
    EXPECT_TRUE(AsSerial(serial)->isOpen);
    EXPECT_EQ(Take(serialLookahead(serial, nullptr)), "") << "nothing was appended";
}

// A port opened on something that is no terminal stays open after the one
// Error (ENOTTY) of its settings; its polling steps report nothing more. A
// Write right after Open leaves a regular file's unread bytes alone: it goes
// to the file's end, and is read back as anything added to the file is. A
// FIFO the port holds both ends of gives back what was written to it;
// /dev/null gives nothing.
TEST_F(SerialTest, APortOnWhatIsNoTerminalReportsOneErrorAndLosesNoBytes)
{
    ScratchFolder folder;
    const std::string file = folder / "file";
    const std::string fifo = folder / "fifo";
    ASSERT_TRUE(WriteTestFile(file, "file bytes"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string path;
        std::string received;
    } cases[] = {
        {"a regular file", file, "file bytes" "written"},
        {"a FIFO", fifo, "written"},
        {"/dev/null", "/dev/null", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log().clear();
        HeldObject serial(SerialSubclass().New());
        AttachSerialTo(serial, c.path);
        ASSERT_TRUE(serialOpen(serial));
        const string written("written");
        serialWrite(serial, written.GetStringStorage());
        EXPECT_TRUE(Until([&] { return string(AsSerial(serial)->received) == string(c.received.c_str()); },
                          [] { RunFireSerial(); }));
        for (int step = 0; step < 3; ++step) RunFireSerial();
        EXPECT_EQ(Take(serialReadAll(serial, nullptr)), c.received);
        ASSERT_FALSE(Log().empty());
        EXPECT_EQ(Log().front(), "Error " + std::to_string(ENOTTY)) << "the settings, at Open";
        EXPECT_EQ(std::count_if(Log().begin(), Log().end(), [](const std::string& e) { return e.rfind("Error", 0) == 0; }),
                  1)
            << "one Error";
        EXPECT_TRUE(AsSerial(serial)->isOpen);
        EXPECT_EQ(AsSerial(serial)->pendingWrite, nullptr) << "the write was taken";
        // Nothing waits here, but the system holds what was written: such a
        // port cannot be drained, and XmitWait says so.
        Log().clear();
        serialXmitWait(serial);
        EXPECT_EQ(Log(), std::vector<std::string>{"Error " + std::to_string(ENOTTY)}) << "XmitWait";
        serialClose(serial);
    }
    EXPECT_EQ(ReadTestFile(file), "file bytes" "written");
}

TEST_F(SerialTest, ALineThatGoesAwayIsReportedOnceWithTheSystemsNumber)
{
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    RunFireSerial();
    ASSERT_TRUE(Log().empty());
    mLine.CloseDevice();
    RunFireSerial();
    EXPECT_EQ(Log(), std::vector<std::string>{"Error " + std::to_string(EIO)});
    EXPECT_EQ(AsSerial(serial)->lastErrorCode, EIO);
    EXPECT_TRUE(SerialError(serial));
    // Said once: later steps leave the lost line alone.
    RunFireSerial();
    serialTick(serial);
    string text("after the loss");
    serialWrite(serial, text.GetStringStorage());
    serialXmitWait(serial);
    RunFireSerial();
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_TRUE(AsSerial(serial)->isOpen) << "open until Close";
    EXPECT_EQ(Take(serialReadAll(serial, nullptr)), "");
    serialClose(serial);
    EXPECT_TRUE(SerialEof(serial));
}

TEST_F(SerialTest, InputStopsAtTheBoundAndTheLineHoldsTheRest)
{
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    // The terminal's own input translations (carriage returns into line
    // feeds, by default) would change the bytes on their way.
    struct termios raw = Settings();
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP);
    ASSERT_EQ(tcsetattr(mMaster, TCSANOW, &raw), 0);
    // The device writes while it can; the application reads nothing.
    SerialControl* control = AsSerial(serial);
    const auto full = [&] { return stringStorage::Length(control->received) >= kReceiveBufferLimit; };
    const nettest::FloodResult flood =
        nettest::Flood(mMaster, 2 * kReceiveBufferLimit, [] { RunFireSerial(); }, full);
    EXPECT_TRUE(flood.heldBack) << "the device was never held back; it wrote " << flood.written;
    EXPECT_EQ(stringStorage::Length(control->received), kReceiveBufferLimit);
    // Reading lets the rest in, in order.
    std::string got = Take(serialReadAll(serial, nullptr));
    ASSERT_TRUE(Until([&] { return (long)got.size() >= flood.written; },
                      [&] { got += Take(serialReadAll(serial, nullptr)); }));
    EXPECT_EQ((long)got.size(), flood.written);
    EXPECT_TRUE(nettest::IsFloodStart(got)) << "every byte, in order";

    // A line that goes away while the buffer is full is reported all the same.
    Log().clear();
    const nettest::FloodResult again =
        nettest::Flood(mMaster, 2 * kReceiveBufferLimit, [] { RunFireSerial(); }, full);
    ASSERT_TRUE(again.heldBack);
    mLine.CloseDevice();
    RunFireSerial();
    EXPECT_EQ(Log().back(), "Error " + std::to_string(EIO));
    EXPECT_GE(stringStorage::Length(control->received), kReceiveBufferLimit) << "what came stays readable";
}

TEST_F(SerialTest, BreaksRepeatAtEveryPassAndAHoldStopsThePasses)
{
    static int sBreaks;
    sBreaks = 0;
    gSerialFunctions.v_tcsendbreak = [](int, int) { return ++sBreaks, 0; };
    HeldObject serial(NewSerial());
    ASSERT_TRUE(serialOpen(serial));
    serialSetBreak(serial);
    RunFireSerial();
    RunFireSerial();
    serialClearBreak(serial);
    RunFireSerial();
    EXPECT_EQ(sBreaks, 2);

    // While the debugger holds the program nothing is read or fired; the
    // bytes of the hold come in one step afterwards.
    EXPECT_EQ(DebuggerSuspendSerialDispatcher(), 1);
    Send("one");
    Send("two");
    ASSERT_TRUE(Arrived(serial, 6));
    RunFireSerial();
    serialTick(serial);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(DebuggerResumeSerialDispatcher(), 0);
    RunFireSerial();
    EXPECT_EQ(Log(), std::vector<std::string>{"DataAvailable"});
    EXPECT_EQ(Take(serialReadAll(serial, nullptr)), "onetwo");

    AlertRecorder alerts;
    serialSetBreak(nullptr);
    serialWrite(nullptr, nullptr);
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.alerts()[0].file, "Common/SerialPosix");
    EXPECT_EQ(alerts.alerts()[1].file, "Common/runSerial");
    EXPECT_EQ(alerts.alerts()[1].message, "Have no serial control, so cannot write");
}

// Handlers that let Serial objects go while the main loop's step walks
// the list: the walk visits neither a released object nor skips the rest.
RuntimeObject* sVictim;
RuntimeObject* sHeld[3];

void ReleaseTheOther(RuntimeObject* self)
{
    Log().push_back("DataAvailable " + std::to_string(self == sHeld[0] ? 0 : self == sHeld[1] ? 1 : 2));
    if (sVictim) {
        RuntimeObject* victim = sVictim;
        sVictim = nullptr;
        for (RuntimeObject*& held : sHeld)
            if (held == victim) held = nullptr;
        RuntimeUnlockObject(victim);
    }
}

TEST_F(SerialTest, HandlersMayReleaseObjectsDuringThePass)
{
    CompiledSubclass releasing(SerialControlClass());
    releasing.Handle(SerialHooks[kSerialDataAvailable].hook->eventIndex, (void*)ReleaseTheOther);
    // Three ports on three terminals; the newest is polled first.
    PseudoTerminal lines[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(lines[i].IsOpen());
        sHeld[i] = releasing.New();
        lines[i].Attach(sHeld[i]);
        ASSERT_TRUE(serialOpen(sHeld[i]));
        ASSERT_EQ(write(lines[i].device(), "x", 1), 1);
        ASSERT_TRUE(Arrived(sHeld[i], 1));
    }
    // The first visited (2) lets go of the next (1), which is then passed
    // over; 0 is still visited.
    sVictim = sHeld[1];
    RunFireSerial();
    EXPECT_EQ(Log(), (std::vector<std::string>{"DataAvailable 2", "DataAvailable 0"}));
    EXPECT_EQ(sHeld[1], nullptr);
    for (RuntimeObject* held : sHeld) {
        if (held) RuntimeUnlockObject(held);
    }
}

TEST_F(SerialTest, DevicesAreCountedUpToTheFirstGap)
{
    ScratchFolder folder;
    for (const char* name : {"ttyS0", "ttyS1", "ttyS3"}) ASSERT_TRUE(WriteTestFile(folder / name, ""));
    const string saved = gSerialDeviceBase;
    gSerialDeviceBase = string((folder / "ttyS").c_str());
    EXPECT_EQ(getSerialPortCount(nullptr, 0), 2);
    EXPECT_EQ(getSerialPort(nullptr, -1), nullptr);
    EXPECT_EQ(getSerialPort(nullptr, 2), nullptr);
    HeldObject port(getSerialPort(nullptr, 1));
    ASSERT_NE(port.object, nullptr);
    const std::string path = folder / "ttyS1";
    for (int32_t field : {offsetof(SerialPortObject, name), offsetof(SerialPortObject, inputDriverName),
                          offsetof(SerialPortObject, outputDriverName)})
        EXPECT_EQ(Take(stringGetter(port, field)), path);
    EXPECT_EQ(intGetter(port, offsetof(SerialPortObject, ratedSpeed)), 115200);
    EXPECT_EQ(intGetter(port, offsetof(SerialPortObject, maximumSpeed)), 230400);

    // Without a SerialPort, Port picks the device.
    HeldObject serial(SerialSubclass().New());
    AsSerial(serial)->port = 0;
    ASSERT_EQ(unlink((folder / "ttyS0").c_str()), 0);
    ASSERT_EQ(symlink(mTerminal.c_str(), (folder / "ttyS0").c_str()), 0);
    EXPECT_TRUE(serialOpen(serial)) << "Port 0 is " << folder / "ttyS0";
    serialClose(serial);
    gSerialDeviceBase = saved;
}

}  // namespace

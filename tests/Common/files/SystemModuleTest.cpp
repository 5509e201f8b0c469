// The System module: in-process through its entry points (log levels,
// the environment, standard error, network interfaces, the members this
// platform answers with nothing, the screen under X), and from an
// application run by apphost (the command line, the environment, the debug
// log, and a serial line that wakes the main loop).
#include "Common/files/FileClasses.h"
#include "Common/files/SystemEntryPoints.h"
#include "Common/files/SystemLog.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/network/NetworkUtilities.h"
#include "Common/network/SocketControls.h"
#include "support/AddressSpaceExhaustion.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"
#include "tests/Common/files/FileTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <syslog.h>
#include <unistd.h>

namespace {

using namespace filetest;

// One call of the log writer, copied into strings of its own so that it can be examined after the
// call has returned.
struct LoggedEntry {
    std::string ident;
    int priority;
    std::string message;
};
// The writer is a plain function without a context argument, so what it records has to live
// outside the test; the test clears it before logging.
std::vector<LoggedEntry> sLogged;

// Stands in for the real writer. The message is taken by its length, not up to the first NUL, so
// bytes after a NUL are kept.
void RecordLogEntry(const char* ident, int priority, const char* message, long length)
{
    sLogged.push_back({ident, priority, std::string(message, (size_t)length)});
}

// The program arguments and the log writer are globals, so the test swaps them, logs, and puts
// them back before its first assertion. A failure can then not leave gArgv pointing at the local
// array.
TEST(SystemModule, LogLevelsMapToSyslogPrioritiesAndMessagesStayData)
{
    char program[] = "/path/to/program";
    char* argv[] = {program, nullptr};
    const int32_t savedArgc = gArgc;
    char** const savedArgv = gArgv;
    gArgc = 1;
    gArgv = argv;
    gSystemLogWriter = RecordLogEntry;
    sLogged.clear();
    // Levels 1000 to 1007 follow the syslog priorities 0 to 7 in order, so 1002 gives LOG_CRIT,
    // which is 2. Values on either side of that range, here 1008, 42 and -1, fall back to
    // LOG_INFO.
    const struct {
        int32_t level;
        int priority;
    } levels[] = {{1000, LOG_EMERG},  {1001, LOG_ALERT}, {1002, LOG_CRIT},  {1003, LOG_ERR},
                  {1004, LOG_WARNING}, {1005, LOG_NOTICE}, {1006, LOG_INFO}, {1007, LOG_DEBUG},
                  {1008, LOG_INFO},    {42, LOG_INFO},    {-1, LOG_INFO}};
    // The length is given because a C string would end at the NUL: 8 bytes, the NUL and 5 more
    // make 14. The percent sequences would be altered or worse if the message were ever used as a
    // format.
    const string message = Text(std::string("100%s %n\0after", 14));
    for (const auto& l : levels) SystemLogger(nullptr, l.level, message.GetStringStorage());
    SystemLogger(nullptr, 1000, nullptr);
    gSystemLogWriter = WriteToSystemLog;
    gArgc = savedArgc;
    gArgv = savedArgv;

    // This has to stop the test on a mismatch, as the loop below uses the same index for the
    // entries and the table of levels.
    ASSERT_EQ(sLogged.size(), sizeof levels / sizeof levels[0]) << "a nil message logs nothing";
    for (size_t i = 0; i < sLogged.size(); ++i) {
        EXPECT_EQ(sLogged[i].priority, levels[i].priority) << levels[i].level;
        EXPECT_EQ(sLogged[i].ident, "/path/to/program");
        EXPECT_EQ(sLogged[i].message, std::string("100%s %n\0after", 14)) << "the message as it is";
    }
}

TEST(SystemModule, EnvironmentVariablesAreReadAndSet)
{
    const string name = Text("QZ_SYSTEM_MODULE_TEST");
    const string value = Text("some value");
    // Starts from an unset variable, whatever the environment held when the test began.
    unsetenv("QZ_SYSTEM_MODULE_TEST");
    // An unset variable reads as the empty string, just as an empty one does. That is why getenv
    // is asked further down, where the two must be told apart.
    EXPECT_EQ(Take(SystemGetEnvVariable(nullptr, name.GetStringStorage())), "");
    SystemSetEnvVariable(nullptr, name.GetStringStorage(), value.GetStringStorage());
    std::string read;
    EXPECT_EQ(EncodingOf(SystemGetEnvVariable(nullptr, name.GetStringStorage()), &read), kEncodingASCII);
    EXPECT_EQ(read, "some value");
    SystemSetEnvVariable(nullptr, name.GetStringStorage(), nullptr);
    ASSERT_NE(getenv("QZ_SYSTEM_MODULE_TEST"), nullptr) << "an empty value leaves the variable set";
    EXPECT_STREQ(getenv("QZ_SYSTEM_MODULE_TEST"), "");
    EXPECT_EQ(Take(SystemGetEnvVariable(nullptr, nullptr)), "");
    // A nil name has nothing to set; the call merely has to return.
    SystemSetEnvVariable(nullptr, nullptr, value.GetStringStorage());
    unsetenv("QZ_SYSTEM_MODULE_TEST");
}

// Descriptor 2 is pointed at a scratch file while the two calls run, and the file is read
// afterwards. That catches output whether it goes through the C library or straight to the
// descriptor.
TEST(SystemModule, DebugLogWritesTheBytesAndALineFeedToStandardError)
{
    ScratchFolder folder;
    const int file = open((folder / "stderr").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    // Text still buffered for the real standard error has to leave before the descriptor changes,
    // or it would end up in the file.
    fflush(stderr);
    // The copy keeps the real standard error open while descriptor 2 is redirected, so that it can
    // be put back.
    const int saved = dup(2);
    dup2(file, 2);
    const string message = Text(std::string("50% done\0!", 10));
    SystemDebugLogger(nullptr, message.GetStringStorage());
    // A nil message writes nothing, not even a line feed: the file must hold the first message's
    // 10 bytes and one line feed, 11 in all.
    SystemDebugLogger(nullptr, nullptr);
    dup2(saved, 2);
    close(saved);
    close(file);
    EXPECT_EQ(ReadTestFile(folder / "stderr"), std::string("50% done\0!\n", 11));
}

TEST(SystemModule, NetworkInterfacesByIndex)
{
    NetworkInterfaceClass();
    RaiseRecorder raises;
    const long count = GetNetworkInterfaceCount();
    EXPECT_EQ(SystemGetNetworkInterfaceCount(nullptr, 0), count);
    // Valid indices run from -1 to count - 1. With two interfaces those are -1, 0 and 1, so -2 and
    // 2 are the nearest values outside, and each raises once.
    EXPECT_EQ(GetNetworkInterfaceObject(nullptr, -2), nullptr);
    EXPECT_EQ(GetNetworkInterfaceObject(nullptr, (int32_t)count), nullptr);
    EXPECT_EQ(raises.raised(), (std::vector<std::string>{"OutOfBoundsException", "OutOfBoundsException"}));

    // -1 is the default interface, the first; the sockets read the index.
    HeldObject first(GetNetworkInterfaceObject(nullptr, -1));
    ASSERT_NE(first.object, nullptr);
    // The object keeps the -1 it was asked for, while its address, mask and MAC address below are
    // those of interface 0.
    EXPECT_EQ(NetworkInterfaceIndex(first), -1);
    const std::string address = Take(SystemGetIPAddress(first, 0));
    // Addresses differ from machine to machine, so the object's answers are compared with those of
    // the network functions, not with fixed texts.
    EXPECT_EQ(address, Str(DottedAddress(GetLocalIPAddress(0))));
    if (count == 0) {
        EXPECT_EQ(address, "0.0.0.0") << "no interface but the loopback";
    }
    EXPECT_EQ(Take(SystemGetSubnetMask(first, 0)), Str(DottedAddress(GetNetworkInterfaceSubnetMask(0))));
    EXPECT_EQ(Take(SystemGetMACAddress(first, 0)), Str(GetMACAddress(0)));
    if (count > 0) {
        HeldObject last(GetNetworkInterfaceObject(nullptr, (int32_t)count - 1));
        EXPECT_EQ(NetworkInterfaceIndex(last), count - 1);
        EXPECT_NE(Take(SystemGetIPAddress(last, 0)), "0.0.0.0");
    }

    // Made by its constructor, an interface has index 0.
    HeldObject made(CreateInstance(NetworkInterfaceClass()));
    NetworkInterfaceCtor(made);
    EXPECT_EQ(NetworkInterfaceIndex(made), 0);
}

// With no memory left for the interface object, the NilObjectException of
// making it is all the lookup gives: no failed-assertion report follows.
TEST(SystemModule, AnInterfaceWithoutMemoryForItRaisesOnce)
{
    RaiseRecorder raises;
    AlertRecorder alerts;
    // The class description is shared by the whole process, so the enlarged size has to be undone
    // before another interface object is made.
    RuntimeClass* interfaceClass = LookupObjectDefinition(NetworkInterfaceClass());
    const int32_t size = interfaceClass->instanceSize;
    interfaceClass->instanceSize = 64 << 20;  // more than is left once the address space is used up
    RuntimeObject* made;
    {
        // The block ends the exhaustion before the checks run, since they need memory for their
        // own strings and vectors.
        AddressSpaceExhaustion exhaustion;
        made = GetNetworkInterfaceObject(nullptr, -1);
    }
    interfaceClass->instanceSize = size;
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(raises.raised(), std::vector<std::string>{"NilObjectException"});
    EXPECT_EQ(alerts.count(), 0u);
}

TEST(SystemModule, WhatThisPlatformLacksAnswersNothing)
{
    HeldObject system(getSystemObject());
    HeldObject other(getSystemObject());
    EXPECT_NE(system.object, other.object) << "System is a new object at every call";
    // Starting from 99 shows that the call itself stores the zero.
    int32_t result = 99;
    const string code = Text("sysv");
    EXPECT_EQ(systemGestalt(system, code.GetStringStorage(), &result), 0);
    EXPECT_EQ(result, 0);
    // 0 and 31 are the ends of a 32-bit word's bit numbers, -1 and 32 the first values beyond
    // them.
    for (int32_t button : {-1, 0, 31, 32}) EXPECT_EQ(SystemGetPenButton(system, button), 0) << button;
    EXPECT_EQ(SystemGetPenPressure(system, 0), 0.0);
    EXPECT_EQ(SystemGetPenType(system, 0), 0);
    // The value set is not kept: the getter still answers 0.
    systemSetKeyScript(system, 0, 5);
    EXPECT_EQ(systemGetKeyScript(system, 0), 0);
    EXPECT_EQ(systemGetKeyChainCount(system, 0), 0);
    EXPECT_EQ(systemGetDefaultKeyChain(system, 0), nullptr);
    // Here the answer is an object and not nil, so a caller can read its properties; its installed
    // flag is 0.
    HeldObject quicktime(systemGetQTInstallStatus(system, 0));
    ASSERT_NE(quicktime.object, nullptr);
    EXPECT_EQ(QTInstalledGetter(quicktime, 0), 0);
}

// A window of one colour at a known place of the screen, and the pointer.
TEST(SystemModule, PixelReadsTheScreenAndTheMouseIsWhereItWasPut)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The checks run in a child process, which has to end with code 0.
    EXPECT_EXIT(RunGtkChecksInChild([] {
                    // A popup window is not placed by the window manager, so it appears where it
                    // is moved to: x from 40 to 89 and y from 60 to 109. The pixel read at 60, 80
                    // lies 20 in from its left and top edges.
                    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
                    gtk_window_move(GTK_WINDOW(window), 40, 60);
                    gtk_window_set_default_size(GTK_WINDOW(window), 50, 50);
                    // GdkColor has 16 bits for each channel and the pixel 8, so 0x3300, 0x6600 and
                    // 0xCC00 are read back as 0x3366CC.
                    GdkColor colour = {0, 0x3300, 0x6600, 0xCC00};
                    gtk_widget_modify_bg(window, GTK_STATE_NORMAL, &colour);
                    gtk_widget_show(window);
                    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
                    // Showing the window just asks for it; the server paints it later, after
                    // events have been handled. The loop handles those waiting and looks again
                    // every 10 ms, for 30 seconds at most.
                    while (systemPixel(nullptr, 60, 80) != 0x3366CC && g_get_monotonic_time() < deadline) {
                        while (gtk_events_pending()) gtk_main_iteration();
                        g_usleep(10000);
                    }
                    // The loop also ends at its deadline, so the pixel is read once more to tell
                    // success from running out of time.
                    EXPECT_EQ(systemPixel(nullptr, 60, 80), 0x3366CC);
                    EXPECT_EQ(systemPixel(nullptr, -5, -5), 0) << "off the screen reads black";

                    GdkDisplay* display = gdk_display_get_default();
                    gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), 123, 45);
                    // The warp is a request to the server; without waiting for it to be carried
                    // out, the pointer could still be read at its old place.
                    gdk_display_sync(display);
                    EXPECT_EQ(getMouseX(nullptr, 0), 123);
                    EXPECT_EQ(getMouseY(nullptr, 0), 45);
                    EXPECT_EQ(getMouseDown(nullptr, 0), 0);
                    gtk_widget_destroy(window);
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST(SystemModule, AnApplicationAsksTheSystemAndTalksToASerialLine)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    // Set before the start because a program receives its environment then; the application prints
    // this value as its first "variable" line.
    setenv("QZ_SYSTEM_IMAGE", "from the test", 1);
    // The program's own path as it was started, and the arguments joined by
    // blanks without quoting.
    const ProgramResult result = RunProgram(SYSTEM_IMAGE, SYSTEM_IMAGE, {"a", "x y"}, folder.path());
    const std::string commandLine = std::string("[") + SYSTEM_IMAGE + " a x y]";
    unsetenv("QZ_SYSTEM_IMAGE");
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << transcript;
    EXPECT_EQ(result.status, 0) << transcript;
    // The lines are compared in order: the serial line is opened, receives "ping" with one
    // DataAvailable event, and then the device receives "pong".
    EXPECT_EQ(SplitLines(result.out), (std::vector<std::string>{
                                          "a new System object each time: 1",
                                          "command line: " + commandLine,
                                          "variable: [from the test]",
                                          "variable set: [changed value]",
                                          "seen by the C library: changed value",
                                          "set empty: []",
                                          "not set: []",
                                          "command line again: " + commandLine,
                                          "serial open 1",
                                          "serial got: [ping]",
                                          "DataAvailable events: 1",
                                          "device got: pong",
                                          "done",
                                      }))
        << transcript;
    // Searched for instead of compared whole, as libraries may write warnings of their own to
    // standard error. The percent sign and the closing line feed are part of the text that must be
    // found.
    EXPECT_NE(result.err.find("to standard error, 100% as it is\n"), std::string::npos) << transcript;
}

}  // namespace

// The System module ("_SystemClass", reached through the global function
// System, a new instance on every call; no member looks at the instance):
// the mouse and the screen, the command line, environment variables, the
// system log and standard error, the network interfaces and the serial
// ports, and the members that report that this platform has nothing of the
// kind (pen tablet, dial-up, key scripts, Gestalt, key chains, the movie
// library). Also the small class _QuicktimeInstallStatus that System
// returns.
#include <gdk/gdk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>

#include "Common/files/FileClasses.h"
#include "Common/files/MovieLayer.h"
#include "Common/files/SystemEntryPoints.h"
#include "Common/files/SystemLog.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/network/NetworkUtilities.h"
#include "Common/network/SerialPorts.h"
#include "Common/network/SocketEntryPoints.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

// Implements the System module's members and describes them to the runtime. getSystemObject
// creates an instance of SystemClass, whose property and method records point at the functions
// here and at serial port, PPP and network functions declared in other headers. The functions here
// ignore the instance they are given; what lasts between calls is process-wide: the cached command
// line, the environment and the log writer pointer. Mouse and pixel reads go through GDK and give
// 0 without a default display. Log entries pass through SystemLogPriority and then the writer.
#define QZ_ACCESSOR(function) (void*)function, #function

// SystemLogger calls through this pointer without testing it, so a replacement must not be null.
// DebugLog does not use it and writes straight to stderr.
SystemLogWriter gSystemLogWriter = WriteToSystemLog;

int SystemLogPriority(int32_t level)
{
    switch (level) {
    case 1000: return LOG_EMERG;
    case 1001: return LOG_ALERT;
    case 1002: return LOG_CRIT;
    case 1003: return LOG_ERR;
    case 1004: return LOG_WARNING;
    case 1005: return LOG_NOTICE;
    case 1007: return LOG_DEBUG;
    // 1006 and 1008 have no case of their own and land here with every unlisted number, so an
    // unknown level is still logged and not dropped.
    default: return LOG_INFO;
    }
}

void WriteToSystemLog(const char* ident, int priority, const char* message, long length)
{
    // openlog may keep the ident pointer instead of copying the text. Closing the log before
    // returning means ident has to stay valid for this call alone.
    openlog(ident, LOG_PID, LOG_USER);
    // The precision limits the read to length bytes, but a zero byte inside the message ends the
    // entry earlier.
    syslog(priority, "%.*s", (int)length, message);
    closelog();
}

namespace {

// The command line, built on first use and kept for the process.
string& CommandLine()
{
    // A static inside the function is constructed on the first call, so it does not depend on the
    // order in which files initialise their globals.
    static string sCommandLine;
    return sCommandLine;
}

// The pointer on the default display's root window; false without one.
bool PointerState(gint& x, gint& y, GdkModifierType& state)
{
    // Set before the display test, because the getters ignore the result and use these values:
    // without a display the pointer reads as 0, 0 with no button down.
    x = y = 0;
    state = GdkModifierType(0);
    if (!gdk_display_get_default()) return false;
    gdk_window_get_pointer(gdk_get_default_root_window(), &x, &y, &state);
    return true;
}

}  // namespace

extern "C" {

RuntimeObject* getSystemObject()
{
    return CreateInstance(SystemClass());
}

int32_t getMouseX(RuntimeObject*, int32_t)
{
    gint x, y;
    GdkModifierType state;
    PointerState(x, y, state);
    return x;
}

int32_t getMouseY(RuntimeObject*, int32_t)
{
    gint x, y;
    GdkModifierType state;
    PointerState(x, y, state);
    return y;
}

int32_t getMouseDown(RuntimeObject*, int32_t)
{
    gint x, y;
    GdkModifierType state;
    PointerState(x, y, state);
    // Just the first button counts; holding another one reads as not down.
    return (state & GDK_BUTTON1_MASK) ? 1 : 0;
}

// The packed colour (red * 65536 + green * 256 + blue) of a screen pixel.
// A point off the screen reads black.
int32_t systemPixel(RuntimeObject*, int32_t x, int32_t y)
{
    if (!gdk_display_get_default()) return 0;
    GdkPixbuf* pixel = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1, 1);
    if (!pixel) return 0;
    // The pixel starts as zeros, so if the copy below brings nothing back the answer is black and
    // not leftover memory.
    gdk_pixbuf_fill(pixel, 0);
    gdk_pixbuf_get_from_drawable(pixel, gdk_get_default_root_window(), nullptr, x, y, 0, 0, 1, 1);
    const guchar* bytes = gdk_pixbuf_get_pixels(pixel);
    // Bytes 255, 128, 0 give 0xFF8000, which is 16744448. The fourth byte, alpha, is left out.
    const int32_t color = bytes ? (bytes[0] << 16) | (bytes[1] << 8) | bytes[2] : 0;
    g_object_unref(pixel);
    return color;
}

int32_t systemGetKeyScript(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

void systemSetKeyScript(RuntimeObject*, int32_t, int32_t)
{
    QZ_ENTRY_FRAME();
}

int32_t systemGestalt(RuntimeObject*, stringStorage*, int32_t* result)
{
    QZ_ENTRY_FRAME();
    // The caller's result variable gets a defined value even though the call answers false.
    if (result) *result = 0;
    return 0;
}

stringStorage* SystemGetCommandLine(RuntimeObject*)
{
    string& line = CommandLine();
    // Built once there are arguments to join; until then the cache stays empty and the next call
    // tries again.
    if (line.IsEmpty() && gArgc > 0 && gArgv) {
        string built;
        for (int32_t i = 0; i < gArgc && gArgv[i]; ++i) {
            // Arguments are joined by one space and not quoted: "app" and "a b" give "app a b",
            // which no longer shows where each began.
            if (i > 0) built += string(" ");
            built += string(gArgv[i]);
        }
        // Tagged before it is cached, so later calls get the text with its encoding already set.
        built.SetEncoding(GetSystemEncoding());
        line = built;
    }
    return line.ExtractStringStorage();
}

stringStorage* SystemGetEnvVariable(RuntimeObject*, stringStorage* name)
{
    if (stringStorage::Length(name) == 0) return nullptr;
    const char* value = getenv(stringStorage::CString(name));
    // A variable that is set but empty gives nil, just like one that is not set.
    if (!value || !*value) return nullptr;
    return StringFromBytes(value, (long)strlen(value), kEncodingASCII).ExtractStringStorage();
}

void SystemSetEnvVariable(RuntimeObject*, stringStorage* name, stringStorage* value)
{
    if (!name) return;
    // The final 1 replaces a value that already exists. The result is not looked at, so a name
    // setenv refuses, such as one containing "=", changes nothing and raises nothing.
    setenv(stringStorage::CString(name), stringStorage::CString(value), 1);
}

void SystemLogger(RuntimeObject*, int32_t level, stringStorage* message)
{
    if (!message) return;
    // The program's own path labels the entries; the fallback keeps the writer from getting a null
    // ident.
    const char* ident = gArgc > 0 && gArgv && gArgv[0] ? gArgv[0] : "";
    gSystemLogWriter(ident, SystemLogPriority(level), stringStorage::CString(message), message->length);
}

void SystemDebugLogger(RuntimeObject*, stringStorage* message)
{
    if (!message) return;
    // Written by byte count, so a zero byte in the message does not cut it short as it would in
    // SystemLogger's path.
    fwrite(stringStorage::CString(message), 1, (size_t)message->length, stderr);
    fputc('\n', stderr);
    // Flushed at once, so the line is out even if the program ends abruptly right after.
    fflush(stderr);
}

int32_t SystemGetNetworkInterfaceCount(RuntimeObject*, int32_t)
{
    return (int32_t)GetNetworkInterfaceCount();
}

// The tablet never reports: no pressure, no pen, no button.
double SystemGetPenPressure(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0.0;
}

int32_t SystemGetPenType(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t SystemGetPenButton(RuntimeObject*, int32_t index)
{
    QZ_ENTRY_FRAME();
    const uint32_t buttons = 0;
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 or
    // more is undefined. With no bits set, every index answers 0.
    return index >= 0 && index <= 31 && (buttons >> index) & 1 ? 1 : 0;
}

// Key chains do not exist on this platform.
RuntimeObject* systemGetDefaultKeyChain(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void systemSetDefaultKeyChain(RuntimeObject*, int32_t, RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

int32_t systemGetKeyChainCount(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

RuntimeObject* systemGetQTInstallStatus(RuntimeObject*, int32_t)
{
    // Every read of the property makes a new status object.
    return CreateInstance(QTInstallStatusClass());
}

int32_t QTInstalledGetter(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return IsQuicktimeInstalled(0, nullptr) ? 1 : 0;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* QTInstallStatusClass()
{
    static ObjectDefinition definition;
    // The name doubles as the mark that the description is complete.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {5, "Installed", &booleanType, QZ_ACCESSOR(QTInstalledGetter), nullptr, nullptr, 0, 0},
    };
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeObject);
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.className = string("_QuicktimeInstallStatus");
    return &definition;
}

// Values are held as text. The LogLevel numbers must agree with the cases in SystemLogPriority:
// LogLevelError is 1003, which becomes LOG_ERR there.
ObjectConstantTemplate SystemConstants[16] = {
    {0, "PPPNoConnection", 1, "0"},        {0, "PPPConnectionClosing", 1, "3"},
    {0, "PPPConnectionOpening", 1, "4"},   {0, "PPPConnected", 1, "5"},
    {0, "PenTypeNone", 1, "0"},            {0, "PenTypeTip", 1, "1"},
    {0, "PenTypeEraser", 1, "2"},          {0, "LogLevelEmergency", 1, "1000"},
    {0, "LogLevelAlert", 1, "1001"},       {0, "LogLevelCritical", 1, "1002"},
    {0, "LogLevelError", 1, "1003"},       {0, "LogLevelWarning", 1, "1004"},
    {0, "LogLevelNotice", 1, "1005"},      {0, "LogLevelInformation", 1, "1006"},
    {0, "LogLevelDebug", 1, "1007"},       {0, "LogLevelSuccess", 1, "1008"},
};

ObjectDefinition* SystemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Goes into the last field of the KeyScript, KeyChain and KeyChainCount records, and into
    // Gestalt's unavailablePlatforms further down.
    const int32_t na = -9;
    static ObjectInstanceTemplate properties[12] = {
        {4, "SerialPortCount", &integerType, QZ_ACCESSOR(getSerialPortCount), nullptr, nullptr, 0, 0},
        {0, "MouseX", &integerType, QZ_ACCESSOR(getMouseX), nullptr, nullptr, 0, 0},
        {0, "MouseY", &integerType, QZ_ACCESSOR(getMouseY), nullptr, nullptr, 0, 0},
        {0, "MouseDown", &booleanType, QZ_ACCESSOR(getMouseDown), nullptr, nullptr, 0, 0},
        {0, "KeyScript", &integerType, QZ_ACCESSOR(systemGetKeyScript), QZ_ACCESSOR(systemSetKeyScript), 0, na},
        {5, "PPPStatus", &integerType, QZ_ACCESSOR(socketPPPStatus), nullptr, nullptr, 0, 0},
        {1, "Quicktime", nullptr, QZ_ACCESSOR(systemGetQTInstallStatus), nullptr, nullptr, 0, 0},
        {0, "KeyChain", nullptr, QZ_ACCESSOR(systemGetDefaultKeyChain), QZ_ACCESSOR(systemSetDefaultKeyChain), 0,
         na},
        {0, "KeyChainCount", &integerType, QZ_ACCESSOR(systemGetKeyChainCount), nullptr, nullptr, 0, na},
        {0x84, "NetworkInterfaceCount", &integerType, QZ_ACCESSOR(SystemGetNetworkInterfaceCount), nullptr, nullptr,
         0, 0},
        {1, "PenPressure", &doubleType, QZ_ACCESSOR(SystemGetPenPressure), nullptr, nullptr, 0, 0},
        {1, "PenType", &integerType, QZ_ACCESSOR(SystemGetPenType), nullptr, nullptr, 0, 0},
    };
    // These two types come from other class functions, so the table leaves them null. The indexes
    // follow row order, 6 for Quicktime and 7 for KeyChain; a row inserted above them must move
    // both.
    properties[6].type = QTInstallStatusClass();
    properties[7].type = KeyChainClass();
    static ObjectParameterTemplate indexParameter[1] = {{"Index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // The 1 in the "result" row goes with the int32_t pointer through which systemGestalt hands
    // its value back.
    static ObjectParameterTemplate gestaltParameters[2] = {
        {"code", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"result", &integerType, 1, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate pixelParameters[2] = {
        {"x", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate interactionParameter[1] = {
        {"UserInteraction", &booleanType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}}};
    // Kept apart from indexParameter, which has no default: here a call may leave the index out,
    // and -1 is passed.
    static ObjectParameterTemplate interfaceParameter[1] = {
        {"Index", &integerType, 0, 1, {0, 0}, -1, {0, 0, 0, 0}}};
    static ObjectParameterTemplate nameParameter[1] = {{"Name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate logParameters[2] = {
        {"level", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"msg", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate messageParameter[1] = {{"msg", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[11];
    SetUpMethod(methods[0], "SerialPort", indexParameter, 1, SerialPortClass(), QZ_ACCESSOR(getSerialPort), 4);
    SetUpMethod(methods[1], "Gestalt", gestaltParameters, 2, &booleanType, QZ_ACCESSOR(systemGestalt), 4);
    SetUpMethod(methods[2], "CommandLine", nullptr, 0, &stringType, QZ_ACCESSOR(SystemGetCommandLine), 4);
    SetUpMethod(methods[3], "Pixel", pixelParameters, 2, &colourType, QZ_ACCESSOR(systemPixel), 0);
    SetUpMethod(methods[4], "PPPConnect", interactionParameter, 1, nullptr, QZ_ACCESSOR(socketPPPConnect), 4);
    SetUpMethod(methods[5], "PPPDisconnect", nullptr, 0, nullptr, QZ_ACCESSOR(socketPPPDisconnect), 4);
    SetUpMethod(methods[6], "GetNetworkInterface", interfaceParameter, 1, NetworkInterfaceClass(),
                QZ_ACCESSOR(GetNetworkInterfaceObject), 4);
    SetUpMethod(methods[7], "PenButtonPushed", indexParameter, 1, &booleanType, QZ_ACCESSOR(SystemGetPenButton), 0);
    SetUpMethod(methods[8], "EnvironmentVariable", nameParameter, 1, &stringType, QZ_ACCESSOR(SystemGetEnvVariable),
                4);
    // The second implementation slot holds the setter, so one name serves both reading and
    // assigning. SetUpMethod was given the getter alone, and this entry name is typed by hand.
    methods[8].implementations[1].function = (void*)SystemSetEnvVariable;
    methods[8].implementations[1].entryName = "SystemSetEnvVariable";
    SetUpMethod(methods[9], "Log", logParameters, 2, nullptr, QZ_ACCESSOR(SystemLogger), 4);
    SetUpMethod(methods[10], "DebugLog", messageParameter, 1, nullptr, QZ_ACCESSOR(SystemDebugLogger), 4);
    // Index 1 is Gestalt; reordering the methods means changing this index and the 8 used above.
    methods[1].unavailablePlatforms = na;

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeObject);
    // The counts 12, 11 and 16 must match the arrays, since the functions receive bare pointers.
    definition.SetPropertyListHead(FillInstances(properties, 12));
    definition.methods = FillMethods(methods, 11);
    FillConstants(&definition, SystemConstants, 16);
    // Comes last because the test at the top takes a filled name as proof that all the rest is in
    // place.
    definition.className = string("_SystemClass");
    return &definition;
}

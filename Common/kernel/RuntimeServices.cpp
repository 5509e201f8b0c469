// Small services compiled code calls directly: direct array access, numbers
// as digits, string views, the clocks, the loop checkpoint, the application
// object, one step of event handling, fonts and the theme's highlight.
#include "Common/builtins/RuntimeArray.h"
#include "Common/files/MacType.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/RuntimeThread.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/network/RemoteDebugging.h"
#include "Common/network/SocketCore.h"
#include "Universal/ByteOrder.h"
#include "Universal/StringUtils.h"
#include "Universal/Toolbox.h"

#include <gtk/gtk.h>
#include <time.h>

namespace {

uint32_t sLastCheckpoint;
uint32_t sLastCancelPoll;

typedef int32_t (*IntGetSlot)(RuntimeArray* array, int32_t index);
typedef stringStorage* (*StringGetSlot)(RuntimeArray* array, int32_t index);
typedef RuntimeObject* (*ObjectGetSlot)(RuntimeArray* array, int32_t index);
typedef void (*IntInsertSlot)(RuntimeArray* array, int32_t index, int32_t value);
typedef void (*ObjectSetSlot)(RuntimeArray* array, RuntimeObject* value, int32_t index);

// A nil array is the language's nil-object error, never a crash.
bool CheckArray(RuntimeArray* array)
{
    if (array) return true;
    RaiseNilObjectException();
    return false;
}

// The digits of `value`, read unsigned, in base 2 to the `bitsPerDigit`,
// most significant first; the top octal digit holds what bits are left.
stringStorage* Digits(uint32_t value, int bitsPerDigit)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char text[33];  // 32 binary digits at most
    char* p = text + sizeof text;
    *--p = 0;
    const uint32_t mask = (1u << bitsPerDigit) - 1;
    do {
        *--p = kDigits[value & mask];
        value >>= bitsPerDigit;
    } while (value);
    return string(p).ExtractStringStorage();
}

}  // namespace

extern "C" {

int32_t RuntimeDirectReadIntArray(RuntimeArray* array, int32_t index)
{
    QZ_ENTRY_FRAME();
    if (!CheckArray(array)) return 0;
    return reinterpret_cast<IntGetSlot>(array->ops->Get)(array, index);
}

stringStorage* RuntimeDirectReadStringArray(RuntimeArray* array, int32_t index)
{
    QZ_ENTRY_FRAME();
    if (!CheckArray(array)) return nullptr;
    return reinterpret_cast<StringGetSlot>(array->ops->Get)(array, index);
}

RuntimeObject* RuntimeDirectReadObjectArray(RuntimeArray* array, int32_t index)
{
    QZ_ENTRY_FRAME();
    if (!CheckArray(array)) return nullptr;
    return reinterpret_cast<ObjectGetSlot>(array->ops->Get)(array, index);
}

void RuntimeIntArrayAppend(RuntimeArray* array, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!CheckArray(array)) return;
    reinterpret_cast<IntInsertSlot>(array->ops->Insert)(array, RuntimeUBound(array) + 1, value);
}

void RuntimeDirectWriteObjectArray(RuntimeArray* array, int32_t index, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    if (!CheckArray(array)) return;
    reinterpret_cast<ObjectSetSlot>(array->ops->Set)(array, value, index);
}

stringStorage* RuntimeHex(int32_t value)
{
    QZ_ENTRY_FRAME();
    return Digits((uint32_t)value, 4);
}

stringStorage* RuntimeOct(int32_t value)
{
    QZ_ENTRY_FRAME();
    return Digits((uint32_t)value, 3);
}

stringStorage* RuntimeBin(int32_t value)
{
    QZ_ENTRY_FRAME();
    return Digits((uint32_t)value, 1);
}

int32_t RuntimeShortToInteger(int32_t value)
{
    QZ_ENTRY_FRAME();
    return (int16_t)(uint16_t)(value & 0xFFFF);
}

// The views stay valid as long as the caller's own reference to the string.
const unsigned char* StringToPString(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    const string held(text);
    return held.PString();
}

const char* StringToCString(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    const string held(text);
    return held.CString();
}

uint32_t StringToOSType(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    return uhtonl(StringToMacType(string(text)));
}

int32_t ObjectIsa(RuntimeObject* object, ObjectDefinition* definition)
{
    QZ_ENTRY_FRAME();
    return RuntimeObjectIsa(object, LookupObjectDefinition(definition));
}

// No Apple events on this platform.
RuntimeObject* newAppleEventObject()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* getAppleEventTarget()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* newAppleEventTarget()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void lineTrace()
{
    QZ_ENTRY_FRAME();
}

// There is no native window pointer on this platform.
void* WindowToWindowPtr(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void RuntimeBeep()
{
    QZ_ENTRY_FRAME();
    gdk_beep();
}

int32_t getFontCount()
{
    QZ_ENTRY_FRAME();
    return (int32_t)GTKHelper::GetFontCount();
}

stringStorage* getFontName(int32_t index)
{
    QZ_ENTRY_FRAME();
    return GTKHelper::GetFontName(index).ExtractStringStorage();
}

uint32_t getHilightColor()
{
    QZ_ENTRY_FRAME();
    const QZ::RGBColor c = GTKHelper::GetThemeColor(0);
    return (uint32_t)(c.red / 257) << 16 | (uint32_t)(c.green / 257) << 8 | (uint32_t)(c.blue / 257);
}

int32_t IsCMMClick()
{
    QZ_ENTRY_FRAME();
    GdkEvent* event = gtk_get_current_event();
    if (!event) return 0;
    const bool contextClick = event->type == GDK_BUTTON_PRESS && event->button.button == 3;
    gdk_event_free(event);
    return contextClick ? 1 : 0;
}

int32_t RuntimeTicks()
{
    QZ_ENTRY_FRAME();
    return (int32_t)QZ::TickCount();
}

double RuntimeMicroseconds()
{
    QZ_ENTRY_FRAME();
    // Elapsed time: a clock that neither stands still while the program
    // waits nor jumps when the system clock is set.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

void RuntimeBackgroundTask()
{
    QZ_ENTRY_FRAME();
    const uint32_t tick = QZ::TickCount();
    if (tick == sLastCheckpoint) return;
    sLastCheckpoint = tick;
    TriggerBackgroundTasks();
    if (tick < sLastCancelPoll || tick - sLastCancelPoll > 60) {
        CheckCommandStop();
        sLastCancelPoll = tick;
    }
    if (gDebugBuild) {
        NetIdle(true);
        PollPollableList();
    }
    sLastCheckpoint = QZ::TickCount();
}

RuntimeObject* getAppObject()
{
    QZ_ENTRY_FRAME();
    RuntimeLockObject(gApplicationObject);
    return gApplicationObject;
}

int32_t getUserCancelled()
{
    QZ_ENTRY_FRAME();
    return HasCommandStop() ? 1 : 0;
}

void RuntimeDoEvents(RuntimeObject*, int32_t milliseconds)
{
    QZ_ENTRY_FRAME();
    // Event handlers run on the main thread only. A turn of the loop taken
    // here by another thread would run them on that thread's stack and as
    // that thread: a Timer's Action would wait for a semaphore the thread
    // holds (for ever, the thread being stuck under it), or enter a section
    // the thread is inside as if it were the thread entering again. So
    // another thread only sleeps, the other threads running meanwhile, the
    // main thread's loop among them.
    RuntimeThread* current = CurrentThread();
    if (current && current != MainThread()) {
        ThreadSleep(milliseconds > 0 ? milliseconds : 0);
        return;
    }
    ModalEvents(false);
    if (milliseconds >= 0) ThreadSleep(milliseconds);
}

}  // extern "C"

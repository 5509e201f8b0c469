// The language's Thread class (see ThreadClass.h).
#include "Common/kernel/ThreadClass.h"

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeThread.h"
#include "Universal/FailedAssertion.h"

namespace {

ObjectHookTemplate sThreadEvents[] = {
    {0, "Run", nullptr, nullptr, nullptr, 0},
};

ThreadObject* Fields(RuntimeObject* thread)
{
    return reinterpret_cast<ThreadObject*>(thread);
}

// A nil Thread is reported here, after which the property accessors return 0 or do nothing;
// threadRun ignores nil without a report.
bool CheckThread(RuntimeObject* thread)
{
    if (!thread) DisplayRuntimeError(4, "../Common/ClassLib/RuntimeThread", 0, "thread", nullptr);
    return thread != nullptr;
}

// The first code a new thread runs, on its own stack. Its caller's frame
// pointer is 0, so the frame chain ends here: an exception the thread's own
// code leaves unhandled stops at the barrier below and is unhandled.
[[noreturn]] void RunThread()
{
    ThreadStarted();
    RuntimeThread* self = CurrentThread();
    RuntimeObject* thread = self->threadObject;
    // A Thread without code for Run goes straight to the clean-up below.
    if (void* handler = FindObjectCode(thread, sThreadEvents[0].hook))
        CallEventHandlerFromRuntime<void>(handler, thread);
    // This comes before the unlock, which may drop the last reference and destroy the Thread. With
    // running null again, threadRun can start the same Thread another time.
    Fields(thread)->running = nullptr;
    RuntimeUnlockObject(thread);
    self->threadObject = nullptr;
    EndCurrentThread();
}

}  // namespace

long RunningThreadCount()
{
    long count = 0;
    for (RuntimeThread* thread = ThreadListHead(); thread; thread = thread->next) {
        // An entry without a Thread object counts as running: such an entry, an active Thread and
        // a suspended one together give 2.
        if (!thread->threadObject || !Fields(thread->threadObject)->suspended) ++count;
    }
    return count;
}

extern "C" {

void threadRun(RuntimeObject* thread)
{
    if (!thread) return;
    ThreadObject* fields = Fields(thread);
    // A second Run on a started Thread does nothing, also when its own Run event calls it, because
    // running is set before the first switch.
    if (fields->running) return;
    StartThreadDispatcher();
    RuntimeThread* running = CreateRuntimeThread(thread, fields->stackSize, RunThread);
    // This store and the lock below must precede the switch. The new thread may finish before
    // SwitchToThread returns; RunThread has then cleared running and given up the reference, and a
    // later store would leave a stale pointer.
    fields->running = running;
    RuntimeLockObject(thread);  // the running thread's reference
    if (fields->suspended) return;  // it starts when a later switch picks it
    SwitchToThread(running);
}

int32_t ThreadGetStackSize(RuntimeObject* thread, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!CheckThread(thread)) return 0;
    const int32_t size = Fields(thread)->stackSize;
    // A field of 0 or less reads as 16384, while threadRun passes the field on as it stands.
    return size > 0 ? size : kDefaultThreadStackSize;
}

void ThreadSetStackSize(RuntimeObject* thread, int32_t, int32_t size)
{
    if (!CheckThread(thread)) return;
    // threadRun hands the size over once, when it creates the thread, so a change made now could
    // not reach the stack in use.
    if (Fields(thread)->running) {
        RaiseExceptionClass(ThreadRunningExceptionClass());
        return;
    }
    Fields(thread)->stackSize = size > 0 ? size : kDefaultThreadStackSize;
}

int32_t ThreadGetID(RuntimeObject* thread, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!CheckThread(thread)) return 0;
    // The ID is the address of the RuntimeThread, so it can differ from one run to the next. The
    // field offsets asserted in the header leave 4 bytes for the pointer, so the cast loses
    // nothing.
    return (int32_t)(uintptr_t)Fields(thread)->running;
}

int32_t ThreadGetSuspended(RuntimeObject* thread, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!CheckThread(thread)) return 0;
    return Fields(thread)->suspended;
}

void ThreadSetSuspended(RuntimeObject* thread, int32_t, int32_t flag)
{
    QZ_ENTRY_FRAME();
    if (!CheckThread(thread)) return;
    // Only the flag changes, with any nonzero value stored as 1. No switch happens here, so a
    // thread that suspends itself runs on after this call.
    Fields(thread)->suspended = flag != 0;
}

int32_t DebuggerThreadCount()
{
    QZ_ENTRY_FRAME();
    int32_t count = 0;
    // Suspended Threads count here, unlike in RunningThreadCount.
    for (RuntimeThread* thread = ThreadListHead(); thread; thread = thread->next) count += thread->threadObject != nullptr;
    return count;
}

RuntimeObject* DebuggerThreadLookup(int32_t index)
{
    for (RuntimeThread* thread = ThreadListHead(); thread; thread = thread->next) {
        if (!thread->threadObject) continue;
        // Entries without a Thread do not use up an index: index 1 passes over the first Thread
        // found and returns the second. The caller must unlock the result.
        if (index-- == 0) {
            RuntimeLockObject(thread->threadObject);
            return thread->threadObject;
        }
    }
    return nullptr;
}

}  // extern "C"

ObjectDefinition* ThreadClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the mark of a finished definition. It is set after the tables are
    // filled, so later calls return here and the two debugger entries are not added again.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "StackSize", &integerType, (void*)ThreadGetStackSize, "ThreadGetStackSize", (void*)ThreadSetStackSize,
         "ThreadSetStackSize", offsetof(ThreadObject, stackSize), 0},
        {0, "ThreadID", &integerType, (void*)ThreadGetID, "ThreadGetID", nullptr, nullptr,
         offsetof(ThreadObject, running), 0},
    };
    static PropertyMethod methods[] = {
        {"Run", nullptr, nullptr, 0, {{(void*)threadRun, "threadRun", {}}, {}}, kMethodPlain, 0, 0},
    };
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(ThreadObject);
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.methods = FillMethods(methods, 1);
    FillHooks(&definition, sThreadEvents, 1);
    definition.className = string("Thread");
    AddClassRelocEntry("DebuggerThreadCount", (void*)DebuggerThreadCount);
    AddClassRelocEntry("DebuggerThreadLookup", (void*)DebuggerThreadLookup);
    return &definition;
}

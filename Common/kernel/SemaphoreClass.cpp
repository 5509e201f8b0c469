// The language's Semaphore class (see SemaphoreClass.h).
#include "Common/kernel/SemaphoreClass.h"

#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/RuntimeThread.h"

namespace {

SemaphoreObject* Fields(RuntimeObject* semaphore)
{
    return reinterpret_cast<SemaphoreObject*>(semaphore);
}

void ConstructSemaphore(RuntimeObject* semaphore)
{
    Fields(semaphore)->taken = 0;
}

bool Taken(const void* semaphore)
{
    return static_cast<const SemaphoreObject*>(semaphore)->taken != 0;
}

}  // namespace

extern "C" void Semaphore_Signal(RuntimeObject* semaphore)
{
    if (!semaphore) return;
    // Release hands a taken semaphore to the first waiter, still taken: it
    // is never free while a thread waits for it, so nobody passes the line.
    if (Taken(semaphore) && WaitForHandOver(semaphore, Taken)) return;
    Fields(semaphore)->taken = 1;
}

extern "C" void semaphore_release(RuntimeObject* semaphore)
{
    if (!semaphore) return;
    if (!HandOver(semaphore)) Fields(semaphore)->taken = 0;
    YieldToOtherThreads();
}

ObjectDefinition* SemaphoreClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static PropertyMethod methods[] = {
        {"Signal", nullptr, nullptr, 0, {{(void*)Semaphore_Signal, "Semaphore_Signal", {}}, {}}, kMethodPlain, 0, 0},
        {"Release", nullptr, nullptr, 0, {{(void*)semaphore_release, "semaphore_release", {}}, {}}, kMethodPlain, 0,
         0},
    };
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(SemaphoreObject);
    definition.constructor = ConstructSemaphore;
    definition.methods = FillMethods(methods, 2);
    definition.className = string("Semaphore");
    return &definition;
}

// The language's CriticalSection class (see CriticalSectionClass.h).
#include "Common/kernel/CriticalSectionClass.h"

#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/RuntimeThread.h"

namespace {

CriticalSectionObject* Fields(RuntimeObject* section)
{
    return reinterpret_cast<CriticalSectionObject*>(section);
}

bool Entered(const void* section)
{
    return static_cast<const CriticalSectionObject*>(section)->count > 0;
}

}  // namespace

extern "C" void criticalsection_enter(RuntimeObject* object)
{
    if (!object) return;
    CriticalSectionObject* section = Fields(object);
    if (section->count > 0 && section->owner == CurrentThread()) {
        ++section->count;
        return;
    }
    // Another thread owns it (this one cannot come to own it meanwhile).
    WaitWhileHeld(section, Entered);
    section->owner = CurrentThread();
    section->count = 1;
}

extern "C" void criticalsection_leave(RuntimeObject* object)
{
    if (!object) return;
    CriticalSectionObject* section = Fields(object);
    if (section->count > 0 && section->owner == CurrentThread() && --section->count == 0)
        WakeThreadsWaitingFor(section);
}

ObjectDefinition* CriticalSectionClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static PropertyMethod methods[] = {
        {"Enter", nullptr, nullptr, 0, {{(void*)criticalsection_enter, "criticalsection_enter", {}}, {}},
         kMethodPlain, 0, 0},
        {"Leave", nullptr, nullptr, 0, {{(void*)criticalsection_leave, "criticalsection_leave", {}}, {}},
         kMethodPlain, 0, 0},
    };
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(CriticalSectionObject);
    definition.methods = FillMethods(methods, 2);
    definition.className = string("CriticalSection");
    return &definition;
}

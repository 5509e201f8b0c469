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

void Own(CriticalSectionObject* section, RuntimeThread* thread)
{
    section->owner = thread;
    section->count = 1;
    if (thread) ++thread->sectionsOwned;
}

void Disown(CriticalSectionObject* section)
{
    if (section->count > 0 && section->owner) --section->owner->sectionsOwned;
}

// A section that goes away while entered no longer keeps its owner's record.
void FinalizeCriticalSection(RuntimeObject* object)
{
    Disown(Fields(object));
}

}  // namespace

extern "C" void criticalsection_enter(RuntimeObject* object)
{
    if (!object) return;
    CriticalSectionObject* section = Fields(object);
    RuntimeThread* self = CurrentThread();
    if (section->count > 0) {
        if (section->owner == self) {
            ++section->count;
            return;
        }
        // Another thread owns it (this one cannot come to own it
        // meanwhile); its last Leave makes the first waiter the owner. A
        // section whose owner ended without leaving it stays held.
        if (WaitForHandOver(section, Entered)) return;
    }
    Own(section, self);
}

extern "C" void criticalsection_leave(RuntimeObject* object)
{
    if (!object) return;
    CriticalSectionObject* section = Fields(object);
    if (section->count == 0 || section->owner != CurrentThread()) return;
    if (section->count > 1) {
        --section->count;
        return;
    }
    Disown(section);
    section->count = 0;
    if (RuntimeThread* next = HandOver(section)) Own(section, next);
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
    definition.destructor = FinalizeCriticalSection;
    definition.methods = FillMethods(methods, 2);
    definition.className = string("CriticalSection");
    return &definition;
}

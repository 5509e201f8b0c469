// Event handlers of one object: the event code written in a window for one
// of its controls is attached to that control alone (the language's
// _InstallInstanceEventHandler). The object gets its own copy of its
// class's event table the first time; the object model frees it with the
// object.
#include <string.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"

namespace {

const char kControlFile[] = "../Common/runctl";

}  // namespace

extern "C" void RuntimeInstallInstanceEventHandler(RuntimeObject* target, stringStorage* name, void* handler)
{
    if (!target) {
        DisplayRuntimeError(4, kControlFile, 1684, "target", nullptr);
        return;
    }
    const RuntimeClass* cls = target->objectClass;
    if (!cls) {
        DisplayRuntimeError(4, kControlFile, 1685, "target->classPtr", nullptr);
        return;
    }
    const int32_t count = cls->eventCount > 0 ? cls->eventCount : 0;
    if (count == 0) return;
    if (target->eventTable == cls->eventTable) {
        const size_t size = (size_t)count * sizeof(RuntimeTableEntry);
        RuntimeTableEntry* own = static_cast<RuntimeTableEntry*>(::operator new(size));
        memcpy(own, cls->eventTable, size);
        target->eventTable = own;
    }
    const string wanted(name);
    for (int32_t ctr = count - 1; ctr >= 0; --ctr) {
        RuntimeTableEntry& entry = target->eventTable[ctr];
        if (!entry.name || string(entry.name) != wanted) continue;
        if (entry.function)
            DisplayRuntimeError(4, kControlFile, 1710, "NULL == target->eventTable[ctr].vector", nullptr);
        entry.function = handler;
        return;
    }
}

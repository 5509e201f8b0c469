// A subclass of a framework class made the way compiled code makes one, so
// that tests can put their own functions in its event table as compiled
// event handlers.
#pragma once

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeObject.h"

class CompiledSubclass {
public:
    explicit CompiledSubclass(ObjectDefinition* framework, int32_t extraBytes = 0)
    {
        RuntimeClass* base = LookupObjectDefinition(framework);
        mClass = RuntimeNewClass(base, base->methodCount, base->interfaceCount, base->eventCount,
                                 base->staticMethodCount, base->propertyCount);
        mClass->instanceSize = base->instanceSize + extraBytes;
    }
    // Installs `handler` for the framework event `index`.
    void Handle(int32_t index, void* handler) { mClass->eventTable[index].function = handler; }
    RuntimeObject* New() { return RuntimeNewObject(mClass); }
    RuntimeClass* runtimeClass() const { return mClass; }

private:
    RuntimeClass* mClass;
};

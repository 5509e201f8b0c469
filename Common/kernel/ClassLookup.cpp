// Finding a class by name for compiled code and plug-ins: the framework's
// classes first, then the classes and controls plug-ins registered. Hits are
// cached by name; misses are not, so a class registered later is found.
#include "Common/StringMap.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/plugins/LoadedClass.h"

#include <stdlib.h>

namespace {

StringMap<RuntimeClass*>* sClassNameCache;

void DestroyClassNameCache()
{
    delete sClassNameCache;
    sClassNameCache = nullptr;
}

}  // namespace

extern "C" RuntimeClass* RuntimeLookupClass(stringStorage* nameStorage)
{
    if (!sClassNameCache) {
        sClassNameCache = new StringMap<RuntimeClass*>(256);
        atexit(DestroyClassNameCache);
    }
    const string name(nameStorage);
    RuntimeClass* cls = nullptr;
    if (sClassNameCache->GetEntry(name, cls)) return cls;

    ObjectDefinition* definition = getIntrinsicClass(name);
    if (!definition) definition = FindLoadedClassDefinition(name);
    if (!definition) definition = FindLoadedControlDefinition(name);
    if (!definition) return nullptr;
    cls = LookupObjectDefinition(definition);
    if (cls) sClassNameCache->AddEntry(name, cls);
    return cls;
}

// The name-only descriptions that stand for classes whose subsystem is not
// built yet (see Pending.h).
#include "Common/StringMap.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/Pending.h"

namespace {

// Class name -> its one description. Builders may run before main (a
// static initialiser of another subsystem), so the map is made on demand.
StringMap<ObjectDefinition*>* sPendingClasses;

}  // namespace

ObjectDefinition* PendingClassDefinition(const char* className)
{
    if (!sPendingClasses) sPendingClasses = new StringMap<ObjectDefinition*>(256);
    const string name(className);
    ObjectDefinition* definition = nullptr;
    if (!sPendingClasses->GetEntry(name, definition)) {
        // Lives for the process, like every builder's static description.
        definition = new ObjectDefinition;
        definition->className = name;
        sPendingClasses->AddEntry(name, definition);
    }
    return definition;
}

void RegisterPendingClasses(const char* const* classNames, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i) addIntrinsicClass(PendingClassDefinition(classNames[i]));
}

void RegisterPendingModule(const char* moduleName)
{
    ObjectDefinition* definition = PendingClassDefinition(moduleName);
    definition->objectSize = 0;  // a module has no instances
    AddIntrinsicModule(definition);
}

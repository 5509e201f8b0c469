// The Object class description.
#include "Common/kernel/ObjectClass.h"

ObjectDefinition* ObjectClass()
{
    static ObjectDefinition definition;
    // The name doubles as the built mark: it is set last, and later calls return the same filled
    // description.
    if (definition.className.IsEmpty()) {
        definition.nonGUI = 1;
        definition.staticRecords = 1;
        definition.creatable = 1;
        definition.objectSize = sizeof(RuntimeObject);
        definition.className = string("Object");
    }
    return &definition;
}

// The VirtualVolume class: its instance record and the hook that deletes
// the object's volume. The language-visible Root property is not built yet:
// until it is, VirtualVolume objects are made through NewVirtVolObject.
#include "Common/files/FileClasses.h"
#include "Common/files/VirtVolObject.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/VirtualVolumes/VHFS.h"

namespace {

void DestroyVirtVol(RuntimeObject* object)
{
    VirtVolObject* volume = reinterpret_cast<VirtVolObject*>(object);
    delete volume->mVolume;  // closes the volume file
    volume->mVolume = nullptr;
}

}  // namespace

ObjectDefinition* VirtVolClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(VirtVolObject);
    definition.destructor = DestroyVirtVol;
    definition.className = string("VirtualVolume");
    return &definition;
}

RuntimeObject* NewVirtVolObject(VHFSVolume* volume)
{
    if (!volume) return nullptr;
    RuntimeObject* object = CreateInstance(VirtVolClass());
    if (!object) {
        delete volume;
        return nullptr;
    }
    reinterpret_cast<VirtVolObject*>(object)->mVolume = volume;
    return object;
}

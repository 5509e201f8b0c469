// Entry points of the language built-ins that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/builtins/BuiltinClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(readColorRed)
QZ_PENDING(readColorGreen)
QZ_PENDING(readColorBlue)
QZ_PENDING(RuntimeRGB)
QZ_PENDING(memoryGetPtr)
QZ_PENDING(memorySetPtr)
QZ_PENDING(memoryGetUShort)
QZ_PENDING(readColorHue)
QZ_PENDING(readColorSaturation)
QZ_PENDING(readColorValue)
QZ_PENDING(readColorCyan)
QZ_PENDING(readColorMagenta)
QZ_PENDING(readColorYellow)
QZ_PENDING(RuntimeHSV)
QZ_PENDING(RuntimeCMY)
QZ_PENDING(memoryGetSingle)
QZ_PENDING(memorySetSingle)
QZ_PENDING(memoryBlockSetSize)
QZ_PENDING(ConvertPtrToMemoryBlock)
QZ_PENDING(newMemoryBlock)
QZ_PENDING(memoryBlockGetPtr)
QZ_PENDING(memoryBlockGetSize)
QZ_PENDING(PtrToMemoryBlock)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(CollectionElementClass, "CollectionElement")
QZ_PENDING_CLASS(CollectionClass, "Collection")
QZ_PENDING_CLASS(MemoryBlockClass, "MemoryBlock")
QZ_PENDING_CLASS(RandomClass, "Random")
QZ_PENDING_MODULE(InitBitwiseClass, "Bitwise")

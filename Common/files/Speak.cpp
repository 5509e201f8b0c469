// Speak: there is no speech output here; the phrase is made text (so a
// phrase that cannot be raises as any conversion would) and discarded.
#include "Common/builtins/Variant.h"
#include "Common/kernel/RelocEntry.h"

extern "C" void RuntimeSpeak(RuntimeObject* phrase, int32_t)
{
    QZ_ENTRY_FRAME();
    stringStorage* text = variantToString(phrase);
    stringStorage::RemoveReference(text);
}

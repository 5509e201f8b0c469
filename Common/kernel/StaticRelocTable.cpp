// The static entry-point table. Every function is declared here the same way
// (a C function without parameters) only to take its address: the real
// signatures live with the functions, and no call goes through these
// declarations.
#include "Common/kernel/RelocEntry.h"

#define QZ_STATIC_ENTRY(Name) extern "C" void Name();
#include "Common/kernel/StaticEntryPoints.inc"
#undef QZ_STATIC_ENTRY

#define QZ_STATIC_ENTRY(Name) {#Name, (void*)&Name, {0, 0}},
const RelocEntry sStaticRelocTable[kStaticRelocEntryCount] = {
#include "Common/kernel/StaticEntryPoints.inc"
};
#undef QZ_STATIC_ENTRY

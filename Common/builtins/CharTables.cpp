/*
 * Provides lookup tables indexed by byte value, for case, collation and character class, and a
 * reusable scratch buffer. The tables are built once, on the first call of EnsureCharTables, and
 * reached through global pointers into one block. Code that reads those pointers must have called
 * it first. The scratch buffer is separate state that grows on demand and is shared by all its
 * users.
 */
#include "Common/builtins/CharTables.h"

#include <ctype.h>
#include <string.h>

#include "Universal/MemoryAllocator.h"

const unsigned char* gLeadByteTable;
const unsigned char* gUpperCaseTable;
const unsigned char* gLowerCaseTable;
const unsigned char* gInverseCollationTable;
const unsigned char* gCollationTable;
const unsigned char* gCharClassTable;
unsigned char gDoubleByteScript;

IntMap<CharTables*> sCharTableCache;

namespace {

CharTables* sCurrentTables;  // the block built by EnsureCharTables
bool sTablesBuilt;

void* sScratch;
unsigned long sScratchCapacity;

void FillSingleByteTables(CharTables* tables)
{
    for (int c = 0; c < 256; ++c) {
        tables->upperCase[c] = (unsigned char)toupper(c);
        tables->lowerCase[c] = (unsigned char)tolower(c);
        tables->collation[c] = (unsigned char)c;
    }
    tables->charClass[(unsigned char)' '] |= kBlankClass;
    tables->charClass[(unsigned char)'\t'] |= kBlankClass;
    // Has to follow the loop above, which sets the collation this inverts.
    for (int i = 0; i < 256; ++i) tables->inverseCollation[tables->collation[i]] = (unsigned char)i;
}

}  // namespace

// The globals point into this object, so it must stay alive while they are in use.
void CharTables::Apply()
{
    gLeadByteTable = leadByte;
    gUpperCaseTable = upperCase;
    gLowerCaseTable = lowerCase;
    gInverseCollationTable = inverseCollation;
    gCollationTable = collation;
    gCharClassTable = charClass;
    gDoubleByteScript = doubleByte;
}

bool EnsureCharTables()
{
    if (!sTablesBuilt) {
        sCurrentTables = static_cast<CharTables*>(OSalloc(sizeof(CharTables), kMemFullFatal));
        memset(sCurrentTables, 0, sizeof(CharTables));
        // Apply copies the zeroed doubleByte flag into the global tested below. Filling the tables
        // afterwards still works, since the pointers refer to the same block.
        sCurrentTables->Apply();
        sTablesBuilt = true;
        if (!gDoubleByteScript) FillSingleByteTables(sCurrentTables);
    }
    return gDoubleByteScript != 0;
}

void SwapCollationOrder(unsigned char a, unsigned char b)
{
    EnsureCharTables();
    unsigned char saved = sCurrentTables->collation[a];
    sCurrentTables->collation[a] = sCurrentTables->collation[b];
    sCurrentTables->collation[b] = saved;
}

// The result stays valid until a larger request replaces the block. A first request for 1000 bytes
// allocates 1256, so one for 1200 reuses it. Without `keep` the old content may be lost.
void* GetScratchBuffer(unsigned long size, bool keep)
{
    if (size <= sScratchCapacity) return sScratch;
    // Beyond what a long can count the allocator cannot serve; the fatal
    // handling ends the program as for any other request it cannot meet.
    unsigned long capacity = size > 0x7FFFFFFFUL - 256 ? 0x7FFFFFFFUL : size + 256;
    if (keep && sScratch) {
        void* block = OSalloc((long)capacity, kMemFullFatal);
        memcpy(block, sScratch, sScratchCapacity);
        OSfree(sScratch);
        sScratch = block;
    } else {
        if (sScratch) OSfree(sScratch);
        sScratch = OSalloc((long)capacity, kMemFullFatal);
    }
    sScratchCapacity = capacity;
    return sScratch;
}

bool IsCharDBCS(unsigned char byte)
{
    // The order matters: the call sets gLeadByteTable before it is read.
    return EnsureCharTables() && gLeadByteTable[byte] != 0;
}

bool IsCharDBCS(unsigned char byte, unsigned long /*encoding*/)
{
    return IsCharDBCS(byte);
}

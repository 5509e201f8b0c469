/* A test image that uses MemoryBlocks the way compiled code does: it makes
 * blocks with NewMemoryBlock and with New (the class found by name and its
 * constructor), writes and reads typed values in both byte orders (the
 * LittleEndian property through the generic Boolean accessors at offset
 * 33), steps outside a block with a write and with a read, wraps a Ptr
 * (and a nil one, whose reads and writes raise),
 * changes sizes, compares and slices. Every check reports through the
 * host's HostCheck; the host prints the exceptions no handler takes. */
#include "qzimage.h"
#include "qzobjects.h"

/* Drives one 8-byte block, m, through typed writes that later checks read back, then through
   accesses beyond its ends, then sets it beside blocks over foreign memory and blocks made by
   class name. The steps share m and depend on their order: its byte order is switched to
   big-endian early and stays so, and later writes reuse the same offsets. Objects and strings
   handed back are unlocked here once their check is done. */
RuntimeClass* RuntimeLookupClass(void*);
RuntimeObject* newMemoryBlock(int);
void memoryBlockNewConstructor(RuntimeObject*, int);
int memoryBlockGetSize(RuntimeObject*);
void memoryBlockSetSize(RuntimeObject*, int);
void* memoryBlockGetPtr(RuntimeObject*);
RuntimeObject* PtrToMemoryBlock(void*);
int memoryGetLong(RuntimeObject*, int);
void memorySetLong(RuntimeObject*, int, int);
int memoryGetShort(RuntimeObject*, int);
int memoryGetUShort(RuntimeObject*, int);
void memorySetShort(RuntimeObject*, int, int);
int memoryGetByte(RuntimeObject*, int);
void memorySetByte(RuntimeObject*, int, int);
double memoryGetSingle(RuntimeObject*, int);
void memorySetSingle(RuntimeObject*, int, double);
double memoryGetDouble(RuntimeObject*, int);
void memorySetDouble(RuntimeObject*, int, double);
RuntimeObject* memoryGetPtr(RuntimeObject*, int);
void memorySetPtr(RuntimeObject*, int, RuntimeObject*);
int memoryGetColor(RuntimeObject*, int, int);
void memorySetColor(RuntimeObject*, int, int, int);
void memorySetString(RuntimeObject*, int, int, void*);
void* memoryGetCString(RuntimeObject*, int);
int MemoryBlockCompareOperator(RuntimeObject*, RuntimeObject*);
RuntimeObject* MemoryBlockLeftB(RuntimeObject*, int);
RuntimeObject* MemoryBlockMidB2(RuntimeObject*, int);
int boolGetter(RuntimeObject*, int);
void boolSetter(RuntimeObject*, int, int);
int RuntimeStringCompare(void*, void*);
void RuntimeUnlockString(void*);

void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);

QZ_STRING(kMemoryBlock, "MemoryBlock");
QZ_STRING(kAB, "ab");

/* Reads single bytes, which have no byte order, so it shows how the block really lies in memory
   whatever its LittleEndian setting. The block must hold at least four bytes. */
static int Bytes4(RuntimeObject* m, int a, int b, int c, int d) {
  return memoryGetByte(m, 0) == a && memoryGetByte(m, 1) == b && memoryGetByte(m, 2) == c &&
         memoryGetByte(m, 3) == d;
}

void ImageMain(void) {
  RuntimeObject* m = newMemoryBlock(8);
  RuntimeObject* other;
  RuntimeObject* wrapped;
  RuntimeObject* slice;
  unsigned char foreign[16];
  void* text;
  int i;

  HostNote("byte orders");
  HostCheck(m != 0 && memoryBlockGetSize(m) == 8 && boolGetter(m, 33) == 1, "a new little-endian block");
  /* Little-endian puts the low byte first: 04 03 02 01. */
  memorySetLong(m, 0, 0x01020304);
  HostCheck(Bytes4(m, 4, 3, 2, 1), "a Long stored little-endian");
  /* Clearing the flag moves no bytes. 04 03 02 01 stays in place and only its reading changes, to
     0x04030201. */
  boolSetter(m, 33, 0);
  HostCheck(memoryGetLong(m, 0) == 0x04030201, "the same bytes read big-endian");
  memorySetLong(m, 0, 0x01020304);
  HostCheck(Bytes4(m, 1, 2, 3, 4), "a Long stored big-endian");
  /* FF FF is the same in both byte orders, so this tests only the sign: 65535 unsigned, -1 signed. */
  memorySetShort(m, 4, -1);
  HostCheck(memoryGetUShort(m, 4) == 65535 && memoryGetShort(m, 4) == -1, "Short and UShort of FF FF");
  /* 1.5 is 3F C0 00 00 as a Single and is held exactly, so comparing with == works. */
  memorySetSingle(m, 0, 1.5);
  HostCheck(memoryGetSingle(m, 0) == 1.5 && memoryGetByte(m, 0) == 0x3F, "a big-endian Single");
  memorySetDouble(m, 0, -2.5);
  HostCheck(memoryGetDouble(m, 0) == -2.5 && memoryGetByte(m, 0) == 0xC0, "a big-endian Double");
  /* The third argument is the width in bits; 24 bits lie as 12 34 56. */
  memorySetColor(m, 0, 24, 0x123456);
  HostCheck(memoryGetByte(m, 0) == 0x12 && memoryGetColor(m, 0, 24) == 0x123456, "a 24-bit colour, red first");
  /* Two characters are written into four bytes. The colour left a nonzero byte at offset 2, so the
     zero found there must come from the padding. */
  memorySetString(m, 0, 4, QZ_STR(kAB));
  text = memoryGetCString(m, 0);
  HostCheck(RuntimeStringCompare(text, QZ_STR(kAB)) == 0 && Bytes4(m, 'a', 'b', 0, 0), "StringValue pads with zeros");
  RuntimeUnlockString(text);

  HostNote("outside the block");
  /* A Long at 5 needs bytes 5 to 8, but the block ends at 7. Big-endian 7 begins with 00, so even
     a partial write would destroy this 55. */
  memorySetByte(m, 5, 0x55);
  memorySetLong(m, 5, 7);
  HostCheck(memoryGetByte(m, 5) == 0x55, "a write past the end stores nothing");
  HostCheck(memoryGetLong(m, -1) == 0, "a read before the start gives 0");

  HostNote("a Ptr");
  /* Cleared first, so that the 0D found later can only come from the write. */
  for (i = 0; i < 16; ++i) foreign[i] = 0;
  wrapped = PtrToMemoryBlock(foreign);
  HostCheck(memoryBlockGetSize(wrapped) == 0 && memoryBlockGetPtr(wrapped) == foreign, "a block on a Ptr");
  /* Offsets 12 to 15 are the last four bytes of foreign, and size 0 means no limit is applied, so
     a larger offset would overwrite the stack. 0D comes first because the new block is
     little-endian, unlike m. */
  memorySetLong(wrapped, 12, 0x0A0B0C0D);
  HostCheck(foreign[12] == 0x0D, "written without limit");
  memorySetPtr(m, 0, wrapped);
  other = memoryGetPtr(m, 0);
  HostCheck(other != 0 && memoryBlockGetPtr(other) == foreign, "a Ptr read back as a block");
  RuntimeUnlockObject(other);
  RuntimeUnlockObject(wrapped);
  wrapped = PtrToMemoryBlock(0);
  HostCheck(memoryGetLong(wrapped, 0) == 0, "a read through a nil Ptr gives 0");
  /* No check follows, as there is no memory to look at; the step shows only in what the host
     prints. */
  memorySetLong(wrapped, 4, 1);
  RuntimeUnlockObject(wrapped);

  HostNote("sizes, comparison and slices");
  other = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kMemoryBlock)));
  memoryBlockNewConstructor(other, 2);
  memorySetByte(other, 0, 1);
  memorySetByte(other, 1, 2);
  memoryBlockSetSize(other, 3);
  HostCheck(memoryBlockGetSize(other) == 3 && memoryGetByte(other, 2) == 0, "grown with a zero");
  /* The slice is an object of its own with its own reference. Its two bytes match the start of
     other, so the shorter block sorts first. */
  slice = MemoryBlockLeftB(other, 2);
  HostCheck(MemoryBlockCompareOperator(slice, other) == -1, "01 02 before 01 02 00");
  RuntimeUnlockObject(slice);
  HostCheck(MemoryBlockMidB2(other, 5) == 0, "a slice past the end is nil");
  memoryBlockSetSize(other, 0);
  HostCheck(memoryBlockGetSize(other) == 3, "size 0 refused");
  RuntimeUnlockObject(other);
  other = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kMemoryBlock)));
  memoryBlockNewConstructor(other, 0);
  RuntimeUnlockObject(other);
  RuntimeUnlockObject(m);
  HostDone();
}

// The language's MemoryBlock: a run of bytes with typed reads and writes at
// byte offsets in a selectable byte order. A block either owns its bytes or
// wraps a foreign pointer whose length is unknown (size 0): such a block is
// read and written without limit, every other one only inside its size.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

class ObjectDefinition;

struct MemoryBlockObject {
    RuntimeObject header;
    int32_t size;          // 0: wraps a foreign pointer of unknown length
    uint8_t* data;
    uint8_t owns;          // the bytes came from OSalloclen(size) and go with the block
    uint8_t littleEndian;  // 1: multi-byte values little-endian; 0: big-endian
};
static_assert(sizeof(MemoryBlockObject) == 36, "a MemoryBlock instance is 36 bytes");
static_assert(offsetof(MemoryBlockObject, size) == 24 && offsetof(MemoryBlockObject, data) == 28 &&
                  offsetof(MemoryBlockObject, owns) == 32 && offsetof(MemoryBlockObject, littleEndian) == 33,
              "MemoryBlock fields: images read LittleEndian at offset 33");

ObjectDefinition* MemoryBlockClass();

extern "C" {
int32_t memoryGetLong(RuntimeObject* block, int32_t offset);
void memorySetLong(RuntimeObject* block, int32_t offset, int32_t value);
RuntimeObject* memoryGetPtr(RuntimeObject* block, int32_t offset);
void memorySetPtr(RuntimeObject* block, int32_t offset, RuntimeObject* value);
int32_t memoryGetShort(RuntimeObject* block, int32_t offset);
int32_t memoryGetUShort(RuntimeObject* block, int32_t offset);
void memorySetShort(RuntimeObject* block, int32_t offset, int32_t value);
int32_t memoryGetByte(RuntimeObject* block, int32_t offset);
void memorySetByte(RuntimeObject* block, int32_t offset, int32_t value);
stringStorage* memoryGetPString(RuntimeObject* block, int32_t offset);
void memorySetPString(RuntimeObject* block, int32_t offset, stringStorage* text);
stringStorage* memoryGetCString(RuntimeObject* block, int32_t offset);
void memorySetCString(RuntimeObject* block, int32_t offset, stringStorage* text);
double memoryGetSingle(RuntimeObject* block, int32_t offset);
void memorySetSingle(RuntimeObject* block, int32_t offset, double value);
double memoryGetDouble(RuntimeObject* block, int32_t offset);
void memorySetDouble(RuntimeObject* block, int32_t offset, double value);
stringStorage* memoryGetString(RuntimeObject* block, int32_t offset, int32_t length);
void memorySetString(RuntimeObject* block, int32_t offset, int32_t length, stringStorage* text);
int32_t memoryGetBoolean(RuntimeObject* block, int32_t offset);
void memorySetBoolean(RuntimeObject* block, int32_t offset, int32_t value);
int32_t memoryGetColor(RuntimeObject* block, int32_t offset, int32_t bits);
void memorySetColor(RuntimeObject* block, int32_t offset, int32_t bits, int32_t color);

RuntimeObject* newMemoryBlock(int32_t size);
void memoryBlockNewConstructor(RuntimeObject* block, int32_t size);
int32_t memoryBlockGetSize(RuntimeObject* block);
void memoryBlockSetSize(RuntimeObject* block, int32_t size);
void* memoryBlockGetPtr(RuntimeObject* block);
void ConvertPtrToMemoryBlock(RuntimeObject* block, void* ptr);
RuntimeObject* PtrToMemoryBlock(void* ptr);
stringStorage* MemoryBlockToStringOperator(RuntimeObject* block);
void MemoryBlockFromStringOperator(RuntimeObject* block, stringStorage* text);
RuntimeObject* MemoryBlockAddOperator(RuntimeObject* a, RuntimeObject* b);
int32_t MemoryBlockCompareOperator(RuntimeObject* a, RuntimeObject* b);
RuntimeObject* MemoryBlockLeftB(RuntimeObject* block, int32_t n);
RuntimeObject* MemoryBlockMidB2(RuntimeObject* block, int32_t offset);
RuntimeObject* MemoryBlockMidB3(RuntimeObject* block, int32_t offset, int32_t length);
RuntimeObject* MemoryBlockRightB(RuntimeObject* block, int32_t n);
}

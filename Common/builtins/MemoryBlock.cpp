/*
 * Implements the typed accessors, conversions, operators and slices of a block of bytes, and
 * builds the class definition that lists them. Fixed-width values go through ReadAs and WriteAs to
 * Read and Write, which check the range with Inside and then copy in the block's byte order; the
 * text accessors check with Inside and copy the bytes as they stand. Owned storage comes from
 * NewBytes and is attached by TakeBytes, which first releases the old bytes under their old size.
 * Code that builds on a block's present content must therefore copy it before calling TakeBytes.
 */
#include "Common/builtins/MemoryBlock.h"

#include "Common/builtins/BuiltinClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/QZString.h"

#include <stdio.h>
#include <string.h>

namespace {

const char kMemoryBlockFile[] = "../Common/MemoryBlock";

// The host's byte order in the terms of LittleEndian (1: little-endian);
// a value is stored unchanged when the block's order equals it.
uint8_t sHostLittleEndian = 1;

// The cast checks nothing: the object must already be a MemoryBlock.
MemoryBlockObject* Block(RuntimeObject* object)
{
    return reinterpret_cast<MemoryBlockObject*>(object);
}

// Whether `width` bytes at `offset` lie inside the block; raises
// OutOfBoundsException when they do not. A block of size 0 wraps a foreign
// pointer whose length nobody knows: it is read and written without limit,
// unless that pointer is nil (NilObjectException: there are no bytes).
bool Inside(const MemoryBlockObject* m, int32_t offset, int64_t width)
{
    // This test comes before the size test because a wrapped nil pointer also has size 0 and would
    // otherwise pass as unlimited.
    if (!m->data) {
        RaiseNilObjectException();
        return false;
    }
    // Negative offsets pass here too, so bytes before a wrapped address can be reached.
    if (m->size == 0) return true;
    // The sum is taken in 64 bits so that an offset near the 32-bit limit cannot wrap to a small
    // number. With size 8, a 4-byte value fits at offset 4 (4 + 4 = 8) but raises at offset 5.
    if (offset < 0 || (int64_t)offset + width > m->size) {
        RaiseOutOfBoundsException();
        return false;
    }
    return true;
}

// Copies a multi-byte value between the host and the block: the host's
// bytes, reversed when the block's order is not the host's.
void CopyInOrder(const MemoryBlockObject* m, uint8_t* to, const uint8_t* from, int width)
{
    if (m->littleEndian == sHostLittleEndian) {
        memcpy(to, from, (size_t)width);
    } else {
        // On a little-endian host 0x01020304 lies in memory as 04 03 02 01, and a big-endian block
        // receives 01 02 03 04. The two ranges must not overlap.
        for (int i = 0; i < width; ++i) to[i] = from[width - 1 - i];
    }
}

// `width` bytes at `offset` into `value`, or false (after raising) when
// they lie outside the block.
bool Read(RuntimeObject* block, int32_t offset, void* value, int width)
{
    const MemoryBlockObject* m = Block(block);
    // On failure value is left untouched, so callers set it to 0 beforehand and may then ignore
    // the result.
    if (!Inside(m, offset, width)) return false;
    CopyInOrder(m, static_cast<uint8_t*>(value), m->data + offset, width);
    return true;
}

// Counterpart of Read: when the range check fails, the exception is raised and the block keeps its
// bytes.
void Write(RuntimeObject* block, int32_t offset, const void* value, int width)
{
    const MemoryBlockObject* m = Block(block);
    if (Inside(m, offset, width)) CopyInOrder(m, m->data + offset, static_cast<const uint8_t*>(value), width);
}

// A value of type T at `offset`; 0 when it lies outside the block.
template <typename T>
T ReadAs(RuntimeObject* block, int32_t offset)
{
    // This zero is what the caller gets when Read raises. The copy goes byte by byte or through
    // memcpy, so the offset need not be aligned for T.
    T value = 0;
    Read(block, offset, &value, sizeof value);
    return value;
}

// The width written is sizeof(T), so callers name T explicitly instead of letting the argument's
// type decide it.
template <typename T>
void WriteAs(RuntimeObject* block, int32_t offset, T value)
{
    Write(block, offset, &value, sizeof value);
}

// Zeroed bytes from the allocator's nil-on-failure policy; nil when the size
// is not positive or memory runs out.
uint8_t* NewBytes(long size)
{
    if (size <= 0) return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(OSalloclen(size, kMemFullReturnNil));
    if (bytes) memset(bytes, 0, (size_t)size);
    return bytes;
}

// OSfreelen needs the size the bytes were allocated with, so this must run before m->size changes.
// A wrapped pointer is dropped without being freed. The size field is left for the caller to set.
void FreeBytes(MemoryBlockObject* m)
{
    if (m->owns && m->data) OSfreelen(m->data, m->size);
    m->data = nullptr;
    m->owns = 0;
}

// The bytes must come from NewBytes with this same size, since FreeBytes later hands that size
// back to the allocator. Ownership passes to the block.
void TakeBytes(MemoryBlockObject* m, uint8_t* bytes, int32_t size)
{
    FreeBytes(m);
    m->data = bytes;
    m->size = size;
    m->owns = 1;
}

// A new block owning `size` zero bytes in the given byte order, or nil (the
// object's creation raised when memory ran out for it).
RuntimeObject* NewOwningBlock(long size, uint8_t littleEndian)
{
    // The bytes come first, so a size of 0 or less, or a failed allocation, returns nil without
    // creating an object or raising.
    uint8_t* bytes = NewBytes(size);
    if (!bytes) return nullptr;
    RuntimeObject* block = CreateInstance(MemoryBlockClass());
    if (!block) {
        // No block owns the bytes yet, so they are released here.
        OSfreelen(bytes, size);
        return nullptr;
    }
    TakeBytes(Block(block), bytes, (int32_t)size);
    // Set after creation, because the constructor has put 1 there.
    Block(block)->littleEndian = littleEndian;
    return block;
}

void ConstructMemoryBlock(RuntimeObject* object)
{
    sHostLittleEndian = 1;
    // A new block matches the host's order, so its values are stored unchanged until LittleEndian
    // is set to 0.
    Block(object)->littleEndian = 1;
}

void DestroyMemoryBlock(RuntimeObject* object)
{
    // Bytes behind a wrapped pointer survive the block, because FreeBytes looks at owns.
    FreeBytes(Block(object));
}

stringStorage* TextOf(const uint8_t* bytes, long n, unsigned long encoding)
{
    string text;
    text.ConstructFromBuffer(bytes, n);
    // With kEncodingUnknown no encoding is set on the text here.
    if (encoding != kEncodingUnknown) text.SetEncoding(encoding);
    return text.ExtractStringStorage();
}

// 16-bit colours keep five bits a channel: red in bits 10-14, green 5-9,
// blue 0-4.
int32_t ColorFrom16(uint16_t word)
{
    // Each channel moves to the top five bits of its byte and the low three stay 0: 0x7C00 becomes
    // 0xF80000, and 0x7FFF becomes 0xF8F8F8 rather than full white.
    return (((word >> 10) & 31) << 19) | (((word >> 5) & 31) << 11) | ((word & 31) << 3);
}

uint16_t ColorTo16(int32_t color)
{
    // The low three bits of each channel are cut off, not rounded: 0xFFFFFF is stored as 0x7FFF
    // and reads back as 0xF8F8F8, while 0x070707 becomes 0.
    return (uint16_t)((((color >> 19) & 31) << 10) | (((color >> 11) & 31) << 5) | ((color >> 3) & 31));
}

}  // namespace

extern "C" int32_t memoryGetLong(RuntimeObject* block, int32_t offset)
{
    return ReadAs<int32_t>(block, offset);
}

extern "C" void memorySetLong(RuntimeObject* block, int32_t offset, int32_t value)
{
    WriteAs<int32_t>(block, offset, value);
}

extern "C" RuntimeObject* memoryGetPtr(RuntimeObject* block, int32_t offset)
{
    // The stored address is read in the block's byte order, like a number. A stored nil and a
    // failed range check both give nil; another address comes back in a new block of size 0 that
    // does not own what it points to.
    void* address = ReadAs<void*>(block, offset);
    return address ? PtrToMemoryBlock(address) : nullptr;
}

extern "C" void memorySetPtr(RuntimeObject* block, int32_t offset, RuntimeObject* value)
{
    // Stores the address of the other block's bytes, not a copy. That address goes stale when the
    // other block is resized, converted or destroyed.
    WriteAs<void*>(block, offset, value ? Block(value)->data : nullptr);
}

extern "C" int32_t memoryGetShort(RuntimeObject* block, int32_t offset)
{
    // Going through int16_t extends the sign: bytes FF FF read as -1 here and as 65535 in
    // memoryGetUShort.
    return ReadAs<int16_t>(block, offset);
}

extern "C" int32_t memoryGetUShort(RuntimeObject* block, int32_t offset)
{
    return ReadAs<uint16_t>(block, offset);
}

extern "C" void memorySetShort(RuntimeObject* block, int32_t offset, int32_t value)
{
    // Serves both Short and UShort, as only the low 16 bits are kept: -1 and 65535 store the same
    // bytes.
    WriteAs<uint16_t>(block, offset, (uint16_t)value);
}

extern "C" int32_t memoryGetByte(RuntimeObject* block, int32_t offset)
{
    // The result is unsigned, from 0 to 255.
    return ReadAs<uint8_t>(block, offset);
}

extern "C" void memorySetByte(RuntimeObject* block, int32_t offset, int32_t value)
{
    // Keeps the low eight bits: 256 stores 0 and -1 stores 255.
    WriteAs<uint8_t>(block, offset, (uint8_t)value);
}

extern "C" int32_t memoryGetBoolean(RuntimeObject* block, int32_t offset)
{
    // Any nonzero byte counts as true, though memorySetBoolean writes just 0 or 1.
    return ReadAs<uint8_t>(block, offset) != 0;
}

extern "C" void memorySetBoolean(RuntimeObject* block, int32_t offset, int32_t value)
{
    WriteAs<uint8_t>(block, offset, value ? 1 : 0);
}

extern "C" double memoryGetSingle(RuntimeObject* block, int32_t offset)
{
    return ReadAs<float>(block, offset);
}

extern "C" void memorySetSingle(RuntimeObject* block, int32_t offset, double value)
{
    // The value is narrowed to four bytes, so 0.1 reads back as about 0.100000001.
    WriteAs<float>(block, offset, (float)value);
}

extern "C" double memoryGetDouble(RuntimeObject* block, int32_t offset)
{
    return ReadAs<double>(block, offset);
}

extern "C" void memorySetDouble(RuntimeObject* block, int32_t offset, double value)
{
    WriteAs<double>(block, offset, value);
}

extern "C" stringStorage* memoryGetPString(RuntimeObject* block, int32_t offset)
{
    const MemoryBlockObject* m = Block(block);
    // The length byte must be inside the block before it can be read; the second check then covers
    // it and the text together. In a block of size 4, a length byte of 5 at offset 0 needs 6 bytes
    // and raises.
    if (!Inside(m, offset, 1)) return nullptr;
    const uint8_t n = m->data[offset];
    if (!Inside(m, offset, 1 + (int64_t)n)) return nullptr;
    return TextOf(m->data + offset + 1, n, kEncodingASCII);
}

extern "C" void memorySetPString(RuntimeObject* block, int32_t offset, stringStorage* text)
{
    const MemoryBlockObject* m = Block(block);
    const long n = stringStorage::Length(text);
    // The extra byte is the length byte. Checking the whole range first means a text that does not
    // fit changes nothing.
    if (!Inside(m, offset, n + 1)) return;
    m->data[offset] = (uint8_t)n;
    // The characters start at buffer + 1. The test on n keeps text from being dereferenced when
    // its length is 0.
    if (n > 0) memcpy(m->data + offset + 1, text->buffer + 1, (size_t)n);
}

extern "C" stringStorage* memoryGetCString(RuntimeObject* block, int32_t offset)
{
    const MemoryBlockObject* m = Block(block);
    if (!Inside(m, offset, 1)) return nullptr;
    // With no known size there is no limit to search within, so strlen runs to the first zero byte
    // and the caller must make sure there is one.
    if (m->size == 0) {
        const char* from = reinterpret_cast<const char*>(m->data + offset);
        return TextOf(m->data + offset, (long)strlen(from), kEncodingASCII);
    }
    // In a block of known size the text must end inside it.
    const void* nul = memchr(m->data + offset, 0, (size_t)(m->size - offset));
    if (!nul) {
        RaiseOutOfBoundsException();
        return nullptr;
    }
    // The length is the distance to the zero byte, which is not part of the text.
    return TextOf(m->data + offset, static_cast<const uint8_t*>(nul) - (m->data + offset), kEncodingASCII);
}

extern "C" void memorySetCString(RuntimeObject* block, int32_t offset, stringStorage* text)
{
    const MemoryBlockObject* m = Block(block);
    const long n = stringStorage::Length(text);
    // The extra byte is for the closing zero.
    if (!Inside(m, offset, n + 1)) return;
    if (n > 0) memcpy(m->data + offset, text->buffer + 1, (size_t)n);
    // Bytes after this zero keep their old content, so a shorter text leaves the tail of a longer
    // one behind it.
    m->data[offset + n] = 0;
}

// A negative length takes no bytes.
extern "C" stringStorage* memoryGetString(RuntimeObject* block, int32_t offset, int32_t length)
{
    const MemoryBlockObject* m = Block(block);
    if (length < 0) length = 0;
    // A length of 0 at an offset equal to the size still passes and gives an empty text; one byte
    // further on raises.
    if (!Inside(m, offset, length)) return nullptr;
    return TextOf(m->data + offset, length, kEncodingUnknown);
}

extern "C" void memorySetString(RuntimeObject* block, int32_t offset, int32_t length, stringStorage* text)
{
    const MemoryBlockObject* m = Block(block);
    if (length < 0) length = 0;
    if (!Inside(m, offset, length)) return;
    const long n = stringStorage::Length(text);
    // The field is exactly length bytes wide. With length 6, a 3-byte text is followed by 3 zeros
    // and an 8-byte text is cut to 6.
    const long copied = n < length ? n : length;
    if (copied > 0) memcpy(m->data + offset, text->buffer + 1, (size_t)copied);
    // A text that fills the field gets no closing zero, so memoryGetCString would read on past it.
    memset(m->data + offset + copied, 0, (size_t)(length - copied));
}

extern "C" int32_t memoryGetColor(RuntimeObject* block, int32_t offset, int32_t bits)
{
    switch (bits) {
    case 16:
        return ColorFrom16(ReadAs<uint16_t>(block, offset));
    case 24:
    case 32: {
        int32_t color = 0;
        // A 24-bit colour takes 3 bytes and a 32-bit one 4. Just those bytes are reversed for a
        // big-endian block, so on a little-endian host they land in the low end of color either
        // way.
        Read(block, offset, &color, bits / 8);
        // Drops the top byte of a 32-bit value, which is not part of the colour.
        return color & 0xFFFFFF;
    }
    // Other depths give 0 without touching the block or raising.
    default:
        return 0;
    }
}

extern "C" void memorySetColor(RuntimeObject* block, int32_t offset, int32_t bits, int32_t color)
{
    switch (bits) {
    case 16:
        WriteAs<uint16_t>(block, offset, ColorTo16(color));
        break;
    case 24:
    case 32:
        // The low three bytes of the word are blue, green, red.
        Write(block, offset, &color, bits / 8);
        break;
    // Other depths write nothing and raise nothing.
    default:
        break;
    }
}

extern "C" RuntimeObject* newMemoryBlock(int32_t size)
{
    // A size of 0 or less gives nil here, where memoryBlockNewConstructor raises an exception.
    return NewOwningBlock(size, 1);
}

extern "C" void memoryBlockNewConstructor(RuntimeObject* block, int32_t size)
{
    // NewBytes returns nil both for size 0 and when memory runs out; after this clamp, size > 0
    // tells the two apart.
    if (size < 0) size = 0;
    uint8_t* bytes = NewBytes(size);
    if (bytes) {
        TakeBytes(Block(block), bytes, size);
    } else if (size > 0) {
        RaiseExceptionClass(OutOfMemoryExceptionClass());
    } else {
        // The size after the clamp: the text always reads with 0.
        char message[80];
        snprintf(message, sizeof message, "You cannot call new MemoryBlock and pass in %ld as a parameter",
                 (long)size);
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(), string(message), 0);
    }
}

extern "C" int32_t memoryBlockGetSize(RuntimeObject* block)
{
    // A wrapped pointer reports 0, as its length is unknown.
    return Block(block)->size;
}

// Moves the content to new storage, so addresses taken earlier with memoryBlockGetPtr or stored by
// memorySetPtr no longer point to this block's bytes.
extern "C" void memoryBlockSetSize(RuntimeObject* block, int32_t size)
{
    MemoryBlockObject* m = Block(block);
    // This also lets a wrapped pointer be set to 0 without raising.
    if (size == m->size) return;
    if (size <= 0) {
        RaiseOutOfBoundsException();
        return;
    }
    uint8_t* bytes = NewBytes(size);
    // The old bytes are still in place here, so a failed allocation leaves the block as it was.
    if (!bytes) {
        RaiseExceptionClass(OutOfMemoryExceptionClass());
        return;
    }
    // Nothing is read through a foreign pointer: its length is unknown.
    const int32_t kept = m->size < size ? m->size : size;
    // Growing from 8 to 12 keeps 8 bytes and leaves the last 4 at the zeros from NewBytes;
    // shrinking cuts the end. A wrapped pointer keeps 0 bytes and becomes an owned block of zeros.
    if (kept > 0) memcpy(bytes, m->data, (size_t)kept);
    // Must follow the copy, since it frees the bytes being copied from.
    TakeBytes(m, bytes, size);
}

extern "C" void* memoryBlockGetPtr(RuntimeObject* block)
{
    // The block keeps ownership; the caller must not free this address.
    return Block(block)->data;
}

extern "C" void ConvertPtrToMemoryBlock(RuntimeObject* block, void* ptr)
{
    if (!block) {
        DisplayRuntimeError(4, kMemoryBlockFile, 308, "self", nullptr);
        return;
    }
    MemoryBlockObject* m = Block(block);
    // Must come before size is set to 0, because the release needs the old size. It also clears
    // owns, so the foreign memory is not freed with the block.
    FreeBytes(m);
    m->size = 0;
    // A nil ptr is accepted; later accesses through Inside then raise NilObjectException.
    m->data = static_cast<uint8_t*>(ptr);
}

extern "C" RuntimeObject* PtrToMemoryBlock(void* ptr)
{
    // No block when its creation raised (memory ran out): the report of a
    // nil block would only follow the exception.
    RuntimeObject* block = CreateInstance(MemoryBlockClass());
    if (block) ConvertPtrToMemoryBlock(block, ptr);
    return block;
}

extern "C" stringStorage* MemoryBlockToStringOperator(RuntimeObject* block)
{
    const MemoryBlockObject* m = Block(block);
    // A wrapped pointer gives an empty text, since its size is 0. Byte order plays no part.
    return TextOf(m->data, m->size, kEncodingUnknown);
}

extern "C" void MemoryBlockFromStringOperator(RuntimeObject* block, stringStorage* text)
{
    const long n = stringStorage::Length(text);
    uint8_t* bytes = NewBytes(n);
    if (!bytes) {
        RaiseExceptionClass(OutOfMemoryExceptionClass());
        return;
    }
    memcpy(bytes, text->buffer + 1, (size_t)n);
    // Attached after the copy; if the allocation fails, the block keeps its former bytes.
    TakeBytes(Block(block), bytes, (int32_t)n);
}

extern "C" RuntimeObject* MemoryBlockAddOperator(RuntimeObject* a, RuntimeObject* b)
{
    // A nil operand adds nothing, and neither does a wrapped pointer, whose size is 0. When both
    // add nothing the result is nil.
    const int32_t sizeA = a ? Block(a)->size : 0;
    const int32_t sizeB = b ? Block(b)->size : 0;
    const int64_t total = (int64_t)sizeA + sizeB;
    // The size field holds 32 bits, so a longer sum cannot be represented and gives nil.
    if (total > 0x7fffffff) return nullptr;
    // The sum is little-endian whatever order its operands have; their bytes are joined as they
    // stand.
    RuntimeObject* sum = NewOwningBlock((long)total, 1);
    if (!sum) return nullptr;
    if (sizeA > 0) memcpy(Block(sum)->data, Block(a)->data, (size_t)sizeA);
    if (sizeB > 0) memcpy(Block(sum)->data + sizeA, Block(b)->data, (size_t)sizeB);
    return sum;
}

extern "C" int32_t MemoryBlockCompareOperator(RuntimeObject* a, RuntimeObject* b)
{
    if (a == b) return 0;
    // Nil sorts before any block, and two nils were already found equal above.
    if (!a) return -1;
    if (!b) return 1;
    const MemoryBlockObject* x = Block(a);
    const MemoryBlockObject* y = Block(b);
    if (x->size > 0 && y->size > 0) {
        const int32_t shorter = x->size < y->size ? x->size : y->size;
        for (int32_t i = 0; i < shorter; ++i) {
            // Bytes compare as unsigned, so 0x80 comes after 0x7F. The result is the difference,
            // not just -1 or 1: callers should test its sign.
            if (x->data[i] != y->data[i]) return (int32_t)x->data[i] - (int32_t)y->data[i];
        }
    }
    // Reached when the shared bytes are equal or one size is 0; the shorter block then comes
    // first.
    return x->size > y->size ? 1 : x->size < y->size ? -1 : 0;
}

extern "C" RuntimeObject* MemoryBlockMidB3(RuntimeObject* block, int32_t offset, int32_t length)
{
    const MemoryBlockObject* m = Block(block);
    int64_t start = offset;
    int64_t n = length;
    if (start < 0) {
        // The part before the block counts against the length: offset -2 with length 5 gives bytes
        // 0 to 2.
        n += start;
        start = 0;
    }
    // A wrapped pointer ends here as well, since its size is 0.
    if (start >= m->size) return nullptr;
    // With size 10, offset 8 and length 5 give the last 2 bytes.
    if (start + n > m->size) n = m->size - start;
    if (n <= 0) return nullptr;
    // The slice is a copy that keeps the byte order, so numbers in it read the same as in the
    // source.
    RuntimeObject* slice = NewOwningBlock((long)n, m->littleEndian);
    if (slice) memcpy(Block(slice)->data, m->data + start, (size_t)n);
    return slice;
}

extern "C" RuntimeObject* MemoryBlockLeftB(RuntimeObject* block, int32_t n)
{
    // More bytes than the block has gives a copy of the whole block; 0 or fewer gives nil.
    return MemoryBlockMidB3(block, 0, n);
}

extern "C" RuntimeObject* MemoryBlockMidB2(RuntimeObject* block, int32_t offset)
{
    // A negative offset works out to the whole block: size 10 and offset -2 ask for 12 bytes, and
    // MidB3 takes 2 off again.
    return MemoryBlockMidB3(block, offset, (int32_t)((int64_t)Block(block)->size - offset));
}

extern "C" RuntimeObject* MemoryBlockRightB(RuntimeObject* block, int32_t n)
{
    // Asking for more than there is gives the whole block: size 10 and n 12 start at -2, which
    // MidB3 turns into 10 bytes from 0.
    return MemoryBlockMidB3(block, (int32_t)((int64_t)Block(block)->size - n), n);
}

ObjectDefinition* MemoryBlockClass()
{
    static ObjectDefinition definition;
    // The name is filled in last, so a non-empty one means the definition is complete and later
    // calls return it at once.
    if (!definition.className.IsEmpty()) return &definition;
    const int32_t kConsole = 4;
    static ObjectInstanceTemplate properties[] = {
        {kConsole, "LittleEndian", &booleanType, (void*)boolGetter, "boolGetter", (void*)boolSetter, "boolSetter",
         offsetof(MemoryBlockObject, littleEndian), 0},
    };
    // The parameter arrays are static because the method table is set up with pointers to them and
    // must stay valid after this call.
    static ObjectParameterTemplate offset[1] = {};
    offset[0].name = "offset";
    offset[0].parameterType = &integerType;
    static ObjectParameterTemplate offsetLength[2] = {};
    offsetLength[0] = offset[0];
    offsetLength[1].name = "length";
    offsetLength[1].parameterType = &integerType;
    static ObjectParameterTemplate offsetBits[2] = {};
    offsetBits[0] = offset[0];
    offsetBits[1].name = "bits";
    offsetBits[1].parameterType = &integerType;
    static ObjectParameterTemplate bytes[1] = {};
    bytes[0].name = "bytes";
    bytes[0].parameterType = &integerType;
    static ObjectParameterTemplate text[1] = {};
    text[0].name = "value";
    text[0].parameterType = &stringType;
    static ObjectParameterTemplate other[1] = {};
    other[0].name = "value";
    // Points back at the definition being built, so the operators take another MemoryBlock.
    other[0].parameterType = &definition;
    static ObjectParameterTemplate pointer[1] = {};
    pointer[0].name = "value";
    pointer[0].parameterType = &externalPtrType;

    // {name, parameters, count, result, getter, its entry, setter, its entry, flag word}
    struct Row {
        const char* name;
        ObjectParameterTemplate* parameters;
        int32_t count;
        PropertyType* result;
        void* getter;
        const char* getterName;
        void* setter;
        const char* setterName;
        int32_t flags;
    };
    // The order matters: kCarrying below picks rows by index, so a row inserted or moved means
    // renumbering it.
    const Row rows[] = {
        {"Long", offset, 1, &integerType, (void*)memoryGetLong, "memoryGetLong", (void*)memorySetLong,
         "memorySetLong", kConsole},
        {"Ptr", offset, 1, &definition, (void*)memoryGetPtr, "memoryGetPtr", (void*)memorySetPtr, "memorySetPtr",
         kConsole},
        {"Short", offset, 1, &integerType, (void*)memoryGetShort, "memoryGetShort", (void*)memorySetShort,
         "memorySetShort", kConsole},
        {"UShort", offset, 1, &integerType, (void*)memoryGetUShort, "memoryGetUShort", (void*)memorySetShort,
         "memorySetShort", kConsole},
        {"Byte", offset, 1, &integerType, (void*)memoryGetByte, "memoryGetByte", (void*)memorySetByte,
         "memorySetByte", kConsole},
        {"PString", offset, 1, &stringType, (void*)memoryGetPString, "memoryGetPString", (void*)memorySetPString,
         "memorySetPString", kConsole},
        {"CString", offset, 1, &stringType, (void*)memoryGetCString, "memoryGetCString", (void*)memorySetCString,
         "memorySetCString", kConsole},
        {"SingleValue", offset, 1, &doubleType, (void*)memoryGetSingle, "memoryGetSingle", (void*)memorySetSingle,
         "memorySetSingle", kConsole},
        {"DoubleValue", offset, 1, &doubleType, (void*)memoryGetDouble, "memoryGetDouble", (void*)memorySetDouble,
         "memorySetDouble", kConsole},
        {"Size", nullptr, 0, &integerType, (void*)memoryBlockGetSize, "memoryBlockGetSize",
         (void*)memoryBlockSetSize, "memoryBlockSetSize", kConsole},
        {"StringValue", offsetLength, 2, &stringType, (void*)memoryGetString, "memoryGetString",
         (void*)memorySetString, "memorySetString", kConsole},
        {"BooleanValue", offset, 1, &booleanType, (void*)memoryGetBoolean, "memoryGetBoolean",
         (void*)memorySetBoolean, "memorySetBoolean", kConsole},
        {"ColorValue", offsetBits, 2, &colourType, (void*)memoryGetColor, "memoryGetColor", (void*)memorySetColor,
         "memorySetColor", kConsole},
        {"MemoryBlock", bytes, 1, nullptr, (void*)memoryBlockNewConstructor, "memoryBlockNewConstructor", nullptr,
         nullptr, 0},
        {"Operator_Convert", nullptr, 0, &stringType, (void*)MemoryBlockToStringOperator,
         "MemoryBlockToStringOperator", nullptr, nullptr, 0},
        {"Operator_Convert", text, 1, nullptr, (void*)MemoryBlockFromStringOperator, "MemoryBlockFromStringOperator",
         nullptr, nullptr, 0},
        {"Operator_Add", other, 1, &definition, (void*)MemoryBlockAddOperator, "MemoryBlockAddOperator", nullptr,
         nullptr, 0},
        {"Operator_Compare", other, 1, &integerType, (void*)MemoryBlockCompareOperator, "MemoryBlockCompareOperator",
         nullptr, nullptr, 0},
        {"Operator_Convert", nullptr, 0, &externalPtrType, (void*)memoryBlockGetPtr, "memoryBlockGetPtr", nullptr,
         nullptr, 0},
        {"Operator_Convert", pointer, 1, nullptr, (void*)ConvertPtrToMemoryBlock, "ConvertPtrToMemoryBlock", nullptr,
         nullptr, 0},
        {"LeftB", bytes, 1, &definition, (void*)MemoryBlockLeftB, "MemoryBlockLeftB", nullptr, nullptr, 0},
        {"MidB", offset, 1, &definition, (void*)MemoryBlockMidB2, "MemoryBlockMidB2", nullptr, nullptr, 0},
        {"MidB", offsetLength, 2, &definition, (void*)MemoryBlockMidB3, "MemoryBlockMidB3", nullptr, nullptr, 0},
        {"RightB", bytes, 1, &definition, (void*)MemoryBlockRightB, "MemoryBlockRightB", nullptr, nullptr, 0},
    };
    const int kMethods = sizeof(rows) / sizeof(rows[0]);
    static PropertyMethod methods[kMethods];
    for (int i = 0; i < kMethods; ++i) {
        const Row& row = rows[i];
        SetUpMethod(methods[i], row.name, row.parameters, row.count, row.result, row.getter, row.getterName,
                    row.flags);
        // SetUpMethod is given the getter; the setter goes into the second implementation here and
        // is null for constructors, operators and slices.
        methods[i].implementations[1].function = row.setter;
        methods[i].implementations[1].entryName = row.setterName;
    }
    // Carried by the constructor, the operators and the slices; never read.
    static const int kCarrying[] = {13, 14, 15, 16, 17, 20, 21, 22, 23};
    // Rows 18 and 19, the conversions to and from a raw pointer, are left out of the list.
    for (int i : kCarrying) methods[i].implementations[1].attributes[0] = 4;

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(MemoryBlockObject);
    definition.constructor = ConstructMemoryBlock;
    definition.destructor = DestroyMemoryBlock;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, kMethods);
    definition.className = string("MemoryBlock");
    return &definition;
}

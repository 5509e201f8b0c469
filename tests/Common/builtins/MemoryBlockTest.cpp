// MemoryBlocks as compiled code uses them: every typed accessor in both byte
// orders, the bounds of reads and writes (a block wrapping a foreign pointer
// has none), size changes, conversions from and to String and Ptr,
// comparison, concatenation and slices, and the constructor's failures.
#include "Common/builtins/MemoryBlock.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/QZString.h"

#include "support/AddressSpaceExhaustion.h"
#include "support/AlertRecorder.h"
#include "support/HeldObject.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// 64 << 20 is 67,108,864 bytes. It serves as a requested block size and, in one test, as the
// instance size of the MemoryBlock class, so either the bytes or the object itself can be made to
// fail.
const int32_t kLarge = 64 << 20;  // more than memory gives once the address space is used up

// Gives direct sight of the fields data, size, owns and littleEndian. The cast checks nothing, so
// the argument must really be a MemoryBlock and not nil.
MemoryBlockObject* M(RuntimeObject* block)
{
    return reinterpret_cast<MemoryBlockObject*>(block);
}

// Copies the bytes out, so the result can be compared after the block has changed. It trusts the
// size field: a block wrapping a foreign pointer has size 0 and comes out empty, whatever its
// pointer reaches.
Bytes BytesOf(RuntimeObject* block)
{
    return Bytes(M(block)->data, M(block)->data + M(block)->size);
}

// Goes through the same creation and byte setter that the tests exercise. `bytes` must not be
// empty, because newMemoryBlock(0) answers nil. The callers put the new block in a HeldObject.
RuntimeObject* BlockOf(const Bytes& bytes)
{
    RuntimeObject* block = newMemoryBlock((int32_t)bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) memorySetByte(block, (int32_t)i, bytes[i]);
    return block;
}

// Uses up one reference to the record, so a caller that merely borrows a record has to add a
// reference first, as Construction does with an exception's message. The length is passed on
// explicitly, so a text with a NUL inside, such as "xb\0", arrives whole.
std::string Take(stringStorage* record)
{
    const string text = OwningString(record);
    return std::string(text.CString(), (size_t)text.Length());
}

// Uses up the reference just as Take does. A test that wants both text and encoding therefore
// calls the getter twice, once for each helper.
unsigned long EncodingOf(stringStorage* record)
{
    const string text = OwningString(record);
    return text.GetEncoding();
}

// Sets the order through boolSetter, with 33 selecting the property, instead of writing the field.
// SizeChanges then sees the effect in littleEndian.
void SetLittleEndian(RuntimeObject* block, bool little)
{
    boolSetter(block, 33, little ? 1 : 0);
}

// One typed value written at offset 1 of a 10-byte block, with the bytes it
// leaves in little-endian order; big-endian order stores them reversed.
struct TypedCase {
    const char* accessor;
    // The number of bytes the write changes; `little` must hold at least this many, since the test
    // indexes it from 0 to width - 1.
    int width;
    void (*write)(RuntimeObject*, int32_t);
    // Compares inside the callback because the getters return different types; the table needs
    // just one function type this way.
    bool (*readsBack)(RuntimeObject*, int32_t);
    Bytes little;
};

// Several rows pass more than the type can hold. 0x18234 as a Short keeps its low 16 bits, 0x8234,
// stored as 34 82 and read back negative. 0x1FE as a Byte keeps 0xFE. 0.1 as a Single comes back
// as (double)0.1f, which is not equal to 0.1. The 16-bit color packs 31, 16 and 1 into 31 << 10 |
// 16 << 5 | 1 = 0x7E01, and reading multiplies each channel by 8, giving 0xF88008.
const TypedCase kTyped[] = {
    {"Long", 4, [](RuntimeObject* b, int32_t o) { memorySetLong(b, o, 0x01020304); },
     [](RuntimeObject* b, int32_t o) { return memoryGetLong(b, o) == 0x01020304; }, {4, 3, 2, 1}},
    {"Long negative", 4, [](RuntimeObject* b, int32_t o) { memorySetLong(b, o, -2); },
     [](RuntimeObject* b, int32_t o) { return memoryGetLong(b, o) == -2; }, {0xFE, 0xFF, 0xFF, 0xFF}},
    {"Short", 2, [](RuntimeObject* b, int32_t o) { memorySetShort(b, o, 0x18234); },
     [](RuntimeObject* b, int32_t o) { return memoryGetShort(b, o) == (int16_t)0x8234; }, {0x34, 0x82}},
    {"UShort", 2, [](RuntimeObject* b, int32_t o) { memorySetShort(b, o, -1); },
     [](RuntimeObject* b, int32_t o) { return memoryGetUShort(b, o) == 65535 && memoryGetShort(b, o) == -1; },
     {0xFF, 0xFF}},
    {"Byte", 1, [](RuntimeObject* b, int32_t o) { memorySetByte(b, o, 0x1FE); },
     [](RuntimeObject* b, int32_t o) { return memoryGetByte(b, o) == 0xFE; }, {0xFE}},
    {"BooleanValue", 1, [](RuntimeObject* b, int32_t o) { memorySetBoolean(b, o, 1); },
     [](RuntimeObject* b, int32_t o) { return memoryGetBoolean(b, o) == 1; }, {1}},
    {"SingleValue", 4, [](RuntimeObject* b, int32_t o) { memorySetSingle(b, o, 1.5); },
     [](RuntimeObject* b, int32_t o) { return memoryGetSingle(b, o) == 1.5; }, {0, 0, 0xC0, 0x3F}},
    {"SingleValue narrowed", 4, [](RuntimeObject* b, int32_t o) { memorySetSingle(b, o, 0.1); },
     [](RuntimeObject* b, int32_t o) { return memoryGetSingle(b, o) == (double)0.1f; }, {0xCD, 0xCC, 0xCC, 0x3D}},
    {"DoubleValue", 8, [](RuntimeObject* b, int32_t o) { memorySetDouble(b, o, -2.5); },
     [](RuntimeObject* b, int32_t o) { return memoryGetDouble(b, o) == -2.5; }, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
    {"ColorValue 32", 4, [](RuntimeObject* b, int32_t o) { memorySetColor(b, o, 32, 0x123456); },
     [](RuntimeObject* b, int32_t o) { return memoryGetColor(b, o, 32) == 0x123456; }, {0x56, 0x34, 0x12, 0}},
    {"ColorValue 24", 3, [](RuntimeObject* b, int32_t o) { memorySetColor(b, o, 24, 0x123456); },
     [](RuntimeObject* b, int32_t o) { return memoryGetColor(b, o, 24) == 0x123456; }, {0x56, 0x34, 0x12}},
    // Five bits a channel: 0xF8, 0x80, 0x08 keep 31, 16, 1.
    {"ColorValue 16", 2, [](RuntimeObject* b, int32_t o) { memorySetColor(b, o, 16, 0xFF8408); },
     [](RuntimeObject* b, int32_t o) { return memoryGetColor(b, o, 16) == 0xF88008; }, {0x01, 0x7E}},
};

TEST(MemoryBlockTest, TypedValuesInBothByteOrders)
{
    RaiseRecorder raises;
    for (const TypedCase& k : kTyped) {
        for (bool little : {true, false}) {
            // A new block for each order starts with ten zero bytes, so anything written outside
            // the expected range shows up in the comparison.
            HeldObject block(newMemoryBlock(10));
            SetLittleEndian(block, little);
            // Offset 1 is unaligned for the wider types and leaves a byte free on either side:
            // even the 8-byte Double covers 1 to 8, and bytes 0 and 9 must stay zero.
            k.write(block, 1);
            Bytes expected(10, 0);
            // For the Long 0x01020304 the little-endian bytes 4, 3, 2, 1 go to offsets 1 to 4;
            // big-endian takes index 3 - i and expects 1, 2, 3, 4.
            for (int i = 0; i < k.width; ++i) expected[1 + i] = little ? k.little[i] : k.little[k.width - 1 - i];
            EXPECT_EQ(BytesOf(block), expected) << k.accessor << (little ? " little" : " big");
            EXPECT_TRUE(k.readsBack(block, 1)) << k.accessor << (little ? " little" : " big");
        }
    }
    EXPECT_TRUE(raises.raised().empty());
}

TEST(MemoryBlockTest, ValuesReadFromGivenBytes)
{
    HeldObject block(BlockOf({0xFF, 0x7F, 0x80, 0x00, 0x02}));
    // FF 7F is 0x7FFF in little-endian order, so each five-bit channel is 31, and 31 * 8 is 0xF8.
    EXPECT_EQ(memoryGetColor(block, 0, 16), 0xF8F8F8) << "the word 0x7FFF";
    // Bytes 1 to 4 are 7F 80 00 02, the word 0x0200807F; dropping its top byte 02 leaves 0x00807F.
    EXPECT_EQ(memoryGetColor(block, 1, 32), 0x00807F) << "the high byte is ignored";
    EXPECT_EQ(memoryGetBoolean(block, 4), 1) << "any byte but 0 is true";
    EXPECT_EQ(memoryGetColor(block, 0, 8), 0) << "other bit counts read black";
    memorySetColor(block, 0, 15, 0xFFFFFF);
    EXPECT_EQ(BytesOf(block), (Bytes{0xFF, 0x7F, 0x80, 0x00, 0x02})) << "and write nothing";
    // The stored bytes stay where they are; the order only changes how later accesses put them
    // together.
    SetLittleEndian(block, false);
    EXPECT_EQ(memoryGetColor(block, 2, 24), 0x800002) << "red, green, blue when big-endian";
    // The cast is needed because 0xFF7F8000 is above the largest int32_t, while the getter returns
    // the same bits as a negative number.
    EXPECT_EQ(memoryGetLong(block, 0), (int32_t)0xFF7F8000);
}

TEST(MemoryBlockTest, Texts)
{
    HeldObject block(newMemoryBlock(8));
    const string ab("ab");
    memorySetString(block, 0, 4, ab.GetStringStorage());
    EXPECT_EQ(BytesOf(block), (Bytes{'a', 'b', 0, 0, 0, 0, 0, 0})) << "a shorter text is followed by zeros";
    // The length given limits the write as well: only 'x' of "xyz" is stored, and the 'b' from the
    // previous write survives at offset 1.
    memorySetString(block, 0, 1, string("xyz").GetStringStorage());
    EXPECT_EQ(Take(memoryGetString(block, 0, 3)), std::string("xb\0", 3)) << "exactly `length` bytes";
    EXPECT_EQ(EncodingOf(memoryGetString(block, 0, 2)), kEncodingUnknown);

    // The length byte 3 goes to offset 2 and the text to offsets 3 to 5, with no terminator after
    // it.
    memorySetPString(block, 2, string("hey").GetStringStorage());
    EXPECT_EQ(BytesOf(block), (Bytes{'x', 'b', 3, 'h', 'e', 'y', 0, 0}));
    EXPECT_EQ(Take(memoryGetPString(block, 2)), "hey");
    EXPECT_EQ(EncodingOf(memoryGetPString(block, 2)), kEncodingASCII);

    // 'o' and 'k' replace the "ey" at offsets 4 and 5, and the terminator goes to offset 6. The
    // 'h' at offset 3 stays, which is why the next read from there gives "hok".
    memorySetCString(block, 4, string("ok").GetStringStorage());
    EXPECT_EQ(BytesOf(block), (Bytes{'x', 'b', 3, 'h', 'o', 'k', 0, 0}));
    EXPECT_EQ(Take(memoryGetCString(block, 3)), "hok");
    EXPECT_EQ(EncodingOf(memoryGetCString(block, 3)), kEncodingASCII);
    // Offset 6 holds the terminator itself. An empty text is a null record here, not a record of
    // length 0.
    EXPECT_EQ(memoryGetCString(block, 6), nullptr) << "an empty text";
}

// Every typed access with the width of bytes it touches; a read checks
// that it gives nothing.
struct Access {
    const char* what;
    // For the text "abc" used by the tests, a PString takes 4 bytes (length byte and three
    // characters) and a CString also 4 (three characters and the NUL). A width that is too large
    // or small would move the boundary offsets computed from it.
    int width;
    // The text is used by the string writes; the other rows ignore it.
    void (*call)(RuntimeObject*, int32_t, const string&);
};
// A row that reads must have "read" in its name and a row that writes must not, because the bounds
// test tells them apart by that word. The reads expect zero or nil, so they are meant for offsets
// where the access fails.
const Access kAccesses[] = {
    {"Long", 4, [](RuntimeObject* b, int32_t o, const string&) { memorySetLong(b, o, 9); }},
    {"Long read", 4, [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetLong(b, o), 0); }},
    {"Short", 2, [](RuntimeObject* b, int32_t o, const string&) { memorySetShort(b, o, 9); }},
    {"Short read", 2, [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetShort(b, o), 0); }},
    {"UShort read", 2, [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetUShort(b, o), 0); }},
    {"Byte", 1, [](RuntimeObject* b, int32_t o, const string&) { memorySetByte(b, o, 9); }},
    {"Byte read", 1, [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetByte(b, o), 0); }},
    {"BooleanValue", 1, [](RuntimeObject* b, int32_t o, const string&) { memorySetBoolean(b, o, 1); }},
    {"BooleanValue read", 1,
     [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetBoolean(b, o), 0); }},
    {"SingleValue", 4, [](RuntimeObject* b, int32_t o, const string&) { memorySetSingle(b, o, 9); }},
    {"SingleValue read", 4,
     [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetSingle(b, o), 0); }},
    {"DoubleValue", 8, [](RuntimeObject* b, int32_t o, const string&) { memorySetDouble(b, o, 9); }},
    {"DoubleValue read", 8,
     [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetDouble(b, o), 0); }},
    {"Ptr", 4, [](RuntimeObject* b, int32_t o, const string&) { memorySetPtr(b, o, b); }},
    {"Ptr read", 4, [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetPtr(b, o), nullptr); }},
    {"ColorValue 16", 2, [](RuntimeObject* b, int32_t o, const string&) { memorySetColor(b, o, 16, -1); }},
    {"ColorValue 24", 3, [](RuntimeObject* b, int32_t o, const string&) { memorySetColor(b, o, 24, -1); }},
    {"ColorValue 32 read", 4,
     [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetColor(b, o, 32), 0); }},
    {"PString", 4, [](RuntimeObject* b, int32_t o, const string& t) { memorySetPString(b, o, t.GetStringStorage()); }},
    {"CString", 4, [](RuntimeObject* b, int32_t o, const string& t) { memorySetCString(b, o, t.GetStringStorage()); }},
    {"StringValue", 3,
     [](RuntimeObject* b, int32_t o, const string& t) { memorySetString(b, o, 3, t.GetStringStorage()); }},
    {"StringValue read", 3,
     [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetString(b, o, 3), nullptr); }},
    {"PString read", 4, [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetPString(b, o), nullptr); }},
    {"CString read", 4, [](RuntimeObject* b, int32_t o, const string&) { EXPECT_EQ(memoryGetCString(b, o), nullptr); }},
};

// Offsets just outside a 6-byte block for each width (no DoubleValue fits): reads and writes
// raise OutOfBoundsException; writes leave every byte as it was and reads
// give nothing.
TEST(MemoryBlockTest, ReadsAndWritesOutsideAKnownSizeRaise)
{
    RaiseRecorder raises;
    HeldObject block(BlockOf({1, 2, 3, 4, 5, 6}));
    const Bytes before = BytesOf(block);
    const string text("abc");
    for (const Access& a : kAccesses) {
        // The second offset is the first one that no longer fits: a Long at 6 - 4 + 1 = 3 would
        // touch bytes 3 to 6, one past the end. For DoubleValue the formula gives 6 - 8 + 1 = -1,
        // so both passes use the same offset.
        for (int32_t offset : {-1, 6 - a.width + 1}) {
            // Cleared for each offset, so the comparison below also proves that one access raises
            // once and not twice.
            raises.clear();
            a.call(block, offset, text);
            EXPECT_EQ(raises.raised(), std::vector<std::string>{"OutOfBoundsException"}) << a.what << " at "
                                                                                          << offset;
        }
        // Reads are left out because their callbacks insist on a zero result, which the nonzero
        // bytes inside the block would not give. Widths above 6 have no fitting offset;
        // DoubleValue would get 6 - 8 = -2.
        if (std::string(a.what).find("read") != std::string::npos || a.width > 6) continue;
        raises.clear();
        a.call(block, 6 - a.width, text);
        EXPECT_TRUE(raises.raised().empty()) << a.what << ": the last offset that fits is inside";
        // The write that fitted has changed the block, so the bytes 1 to 6 are put back for the
        // next row.
        memcpy(M(block)->data, before.data(), before.size());
    }
    EXPECT_EQ(BytesOf(block), before);
}

TEST(MemoryBlockTest, TextReadsEndInsideAKnownSize)
{
    RaiseRecorder raises;
    // Two Pascal strings share this block: length 2 at offset 0 fits, while length 9 at offset 3
    // would need bytes 4 to 12 and the block ends at 5.
    HeldObject block(BlockOf({2, 'a', 'b', 9, 'c', 'd'}));
    EXPECT_EQ(Take(memoryGetPString(block, 0)), "ab");
    EXPECT_EQ(memoryGetPString(block, 3), nullptr) << "a length byte pointing past the end";
    EXPECT_EQ(memoryGetCString(block, 4), nullptr) << "no NUL before the end";
    // Two names for three reads: the first read, which fits, must not raise.
    EXPECT_EQ(raises.raised(), (std::vector<std::string>{"OutOfBoundsException", "OutOfBoundsException"}));
}

TEST(MemoryBlockTest, ABlockFromAPtrHasNoLimit)
{
    RaiseRecorder raises;
    // Large enough for what follows: the Long covers bytes 40 to 43 and "far" with its terminator
    // 50 to 53. The block cannot check this, so the test has to keep its offsets inside the array.
    uint8_t foreign[64] = {};
    HeldObject block(PtrToMemoryBlock(foreign));
    // Size 0 together with a pointer that is not nil stands for an unknown length, and accesses
    // then skip the bounds check.
    EXPECT_EQ(memoryBlockGetSize(block), 0);
    EXPECT_EQ(memoryBlockGetPtr(block), foreign);
    memorySetLong(block, 40, 0x11223344);
    memorySetCString(block, 50, string("far").GetStringStorage());
    // The low byte comes first, so a block made from a Ptr starts out little-endian.
    EXPECT_EQ(foreign[40], 0x44);
    EXPECT_EQ(memoryGetLong(block, 40), 0x11223344);
    EXPECT_EQ(Take(memoryGetCString(block, 50)), "far");
    EXPECT_TRUE(raises.raised().empty());

    // A Ptr stored in a block reads back as a new block on the same bytes;
    // a zero address as nil.
    HeldObject holder(newMemoryBlock(8));
    // What is stored is the address of the block's bytes, not of the block object, in the last
    // four bytes of the holder.
    memorySetPtr(holder, 4, block);
    HeldObject read(memoryGetPtr(holder, 4));
    ASSERT_NE(read.object, nullptr);
    EXPECT_EQ(memoryBlockGetPtr(read), foreign);
    // Only the address went through the holder, so the block read back has an unknown length too.
    EXPECT_EQ(memoryBlockGetSize(read), 0);
    memorySetPtr(holder, 4, nullptr);
    EXPECT_EQ(memoryGetPtr(holder, 4), nullptr);

    // Resizing gives the block bytes of its own; nothing is read through
    // the foreign pointer.
    memoryBlockSetSize(block, 4);
    EXPECT_EQ(BytesOf(block), (Bytes{0, 0, 0, 0}));
    EXPECT_NE(memoryBlockGetPtr(block), foreign);
    EXPECT_EQ(M(block)->owns, 1);
}

TEST(MemoryBlockTest, ABlockFromANilPtrRaisesNilObjectExceptionOnEveryTypedAccess)
{
    RaiseRecorder raises;
    HeldObject made(PtrToMemoryBlock(nullptr));
    HeldObject converted(newMemoryBlock(4));
    // The second way to such a block: an existing block of four bytes gives them up and ends with
    // size 0 and a nil pointer, like the one made directly.
    ConvertPtrToMemoryBlock(converted, nullptr);
    const string text("abc");
    // Both blocks are borrowed as plain pointers; the HeldObjects above keep them alive through
    // the loop.
    for (RuntimeObject* block : {made.object, converted.object}) {
        EXPECT_EQ(memoryBlockGetSize(block), 0);
        EXPECT_EQ(memoryBlockGetPtr(block), nullptr);
        for (const Access& a : kAccesses) {
            // Offset 16 gives the same exception as 0. Size 0 means no known bounds, so the nil
            // pointer is what decides, and OutOfBoundsException would be the wrong answer.
            for (int32_t offset : {0, 16}) {
                raises.clear();
                a.call(block, offset, text);
                EXPECT_EQ(raises.raised(), std::vector<std::string>{"NilObjectException"}) << a.what << " at "
                                                                                         << offset;
            }
        }
    }
    // What needs no bytes still works.
    raises.clear();
    EXPECT_EQ(Take(MemoryBlockToStringOperator(made)), "");
    EXPECT_EQ(MemoryBlockLeftB(made, 4), nullptr);
    EXPECT_EQ(MemoryBlockCompareOperator(made, converted), 0);
    // Resizing is the way out of the nil state: the block gets two zero bytes of its own and can
    // be read normally afterwards.
    memoryBlockSetSize(made, 2);
    EXPECT_EQ(BytesOf(made), (Bytes{0, 0}));
    EXPECT_TRUE(raises.raised().empty());
}

TEST(MemoryBlockTest, SizeChanges)
{
    RaiseRecorder raises;
    HeldObject block(BlockOf({1, 2, 3}));
    // Blocks start little-endian, so the other order is chosen here to show that a resize does not
    // reset it.
    SetLittleEndian(block, false);
    memoryBlockSetSize(block, 5);
    EXPECT_EQ(BytesOf(block), (Bytes{1, 2, 3, 0, 0})) << "growing keeps the bytes and zeroes the rest";
    memoryBlockSetSize(block, 2);
    EXPECT_EQ(BytesOf(block), (Bytes{1, 2}));
    EXPECT_EQ(M(block)->littleEndian, 0) << "the byte order stays";
    // An unchanged address shows that the buffer was not replaced; comparing the bytes alone could
    // not tell.
    uint8_t* data = M(block)->data;
    memoryBlockSetSize(block, 2);
    EXPECT_EQ(M(block)->data, data) << "the same size changes nothing";
    EXPECT_TRUE(raises.raised().empty());
    // Zero is refused on resize as well, so a size of 0 stays reserved for blocks without known
    // bounds. Both calls raise and leave the two bytes alone.
    memoryBlockSetSize(block, 0);
    memoryBlockSetSize(block, -3);
    EXPECT_EQ(raises.raised(), (std::vector<std::string>{"OutOfBoundsException", "OutOfBoundsException"}));
    EXPECT_EQ(BytesOf(block), (Bytes{1, 2}));
    raises.clear();
    {
        // The scope ends before the checks, so that they can allocate again. The order inside
        // matters as well: the old bytes may be given up only once the new buffer exists.
        AddressSpaceExhaustion exhaustion;
        memoryBlockSetSize(block, kLarge);
    }
    EXPECT_EQ(raises.raised(), std::vector<std::string>{"OutOfMemoryException"});
    EXPECT_EQ(BytesOf(block), (Bytes{1, 2})) << "nothing changes when memory runs out";
}

// Holds one lock on the exception it points to. Whoever has looked at it unlocks it and sets the
// pointer back to null, or the next exception could be confused with an old one.
RuntimeExceptionObject* gLastRaised;
// Keeps at most one exception: the lock on the earlier one is given back before the new one takes
// its place. The lock lets the test read the message and error number after the raising call has
// returned.
void KeepLastRaised(RuntimeObject* exception)
{
    if (gLastRaised) RuntimeUnlockObject(&gLastRaised->header);
    RuntimeLockObject(exception);
    gLastRaised = reinterpret_cast<RuntimeExceptionObject*>(exception);
}

TEST(MemoryBlockTest, Construction)
{
    RaiseRecorder raises;
    UnsupportedFormatExceptionClass();
    SetExceptionMonitor(KeepLastRaised);
    // A negative size ends like zero, with the same class and the same message, although the text
    // speaks only of 0.
    for (int32_t size : {0, -5}) {
        // The object is created without its constructor, which the test then calls by hand. The
        // byte order is already little-endian at this point, so it does not depend on the
        // constructor succeeding.
        HeldObject block(CreateInstance(MemoryBlockClass()));
        EXPECT_EQ(M(block)->littleEndian, 1);
        memoryBlockNewConstructor(block, size);
        ASSERT_NE(gLastRaised, nullptr);
        EXPECT_EQ(RaiseRecorder::ClassNameOf(&gLastRaised->header), "UnsupportedFormatException");
        // The exception keeps its own reference to the message. Take uses one up, so one is added
        // first; otherwise unlocking the exception below would release the text a second time.
        EXPECT_EQ(Take(gLastRaised->message ? (stringStorage::AddReference(gLastRaised->message), gLastRaised->message)
                                            : nullptr),
                  "You cannot call new MemoryBlock and pass in 0 as a parameter")
            << size;
        EXPECT_EQ(gLastRaised->errorNumber, 0);
        EXPECT_EQ(memoryBlockGetSize(block), 0);
        RuntimeUnlockObject(&gLastRaised->header);
        gLastRaised = nullptr;
    }
    // Created while memory is still available, so the failure below concerns the bytes and not the
    // object.
    HeldObject block(CreateInstance(MemoryBlockClass()));
    {
        AddressSpaceExhaustion exhaustion;
        memoryBlockNewConstructor(block, kLarge);
    }
    ASSERT_NE(gLastRaised, nullptr);
    EXPECT_EQ(RaiseRecorder::ClassNameOf(&gLastRaised->header), "OutOfMemoryException");
    RuntimeUnlockObject(&gLastRaised->header);
    gLastRaised = nullptr;
    // The monitor is process-wide state and would keep locking exceptions raised by later tests.
    SetExceptionMonitor(nullptr);

    // The block whose construction failed for lack of memory can be constructed again, so the
    // failure must leave it in a usable state.
    memoryBlockNewConstructor(block, 3);
    EXPECT_EQ(BytesOf(block), (Bytes{0, 0, 0}));
    EXPECT_EQ(M(block)->owns, 1);
    // Unlike the constructor, this function reports a bad size by answering nil. The list of
    // unhandled exceptions below has no entry for these calls.
    EXPECT_EQ(newMemoryBlock(0), nullptr);
    EXPECT_EQ(newMemoryBlock(-1), nullptr);
    {
        AddressSpaceExhaustion exhaustion;
        EXPECT_EQ(newMemoryBlock(kLarge), nullptr) << "nil, not an exception";
    }
    EXPECT_EQ(raises.unhandled(), (std::vector<std::string>{"UnsupportedFormatException", "UnsupportedFormatException",
                                                            "OutOfMemoryException"}));

    AlertRecorder alerts;
    // A nil block is reported as an alert, which the recorder matches by its path, its number and
    // the text "self".
    ConvertPtrToMemoryBlock(nullptr, nullptr);
    EXPECT_TRUE(alerts.firedOnce("../Common/MemoryBlock", 308, "self"));
}

// With no memory left for a new MemoryBlock object, its creation raises
// NilObjectException and the operation answers nil at once: no crash and no
// report of a nil block after the exception.
TEST(MemoryBlockTest, AnOperationWithoutMemoryForItsNewBlockRaisesOnceAndAnswersNil)
{
    RaiseRecorder raises;
    AlertRecorder alerts;
    HeldObject a(newMemoryBlock(2)), b(newMemoryBlock(2)), pointers(newMemoryBlock(4));
    // Puts the address in as a plain 32-bit number, the width a Ptr takes in a block. It is not
    // zero, so memoryGetPtr has to create a block for it and meets the lack of memory.
    memorySetLong(pointers, 0, (int32_t)(uintptr_t)M(a)->data);

    // Blocks as large as memory cannot give once the address space is used
    // up.
    RuntimeClass* blockClass = LookupObjectDefinition(MemoryBlockClass());
    const int32_t blockSize = blockClass->instanceSize;
    // Makes the object itself too big to create, where a large size argument would make only its
    // bytes fail. The class definition is shared, so the old size must be put back before another
    // block is created.
    blockClass->instanceSize = kLarge;
    std::vector<RuntimeObject*> made;
    {
        AddressSpaceExhaustion exhaustion;
        made.push_back(newMemoryBlock(4));
        made.push_back(MemoryBlockAddOperator(a, b));
        made.push_back(MemoryBlockMidB3(a, 0, 1));
        made.push_back(PtrToMemoryBlock(M(a)->data));
        made.push_back(memoryGetPtr(pointers, 0));
    }
    blockClass->instanceSize = blockSize;
    // Five operations give five nils and exactly five exceptions. Carrying on with the nil block
    // after raising would add an alert or a second exception.
    EXPECT_EQ(made, std::vector<RuntimeObject*>(5, nullptr));
    EXPECT_EQ(raises.raised(), std::vector<std::string>(5, "NilObjectException"));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST(MemoryBlockTest, StringConversions)
{
    RaiseRecorder raises;
    // No constructor runs: the conversion itself gives the block its size and its own copy of the
    // text's bytes.
    HeldObject block(CreateInstance(MemoryBlockClass()));
    MemoryBlockFromStringOperator(block, string("hello").GetStringStorage());
    EXPECT_EQ(BytesOf(block), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(M(block)->owns, 1);
    EXPECT_EQ(Take(MemoryBlockToStringOperator(block)), "hello");
    EXPECT_EQ(EncodingOf(MemoryBlockToStringOperator(block)), kEncodingUnknown);
    // A nil record is the empty text. The old bytes must outlive the failed conversion, so they
    // cannot be freed before the new ones are there.
    MemoryBlockFromStringOperator(block, nullptr);
    EXPECT_EQ(raises.raised(), std::vector<std::string>{"OutOfMemoryException"})
        << "zero bytes cannot be allocated";
    EXPECT_EQ(BytesOf(block), (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

TEST(MemoryBlockTest, CompareAndAdd)
{
    HeldObject a(BlockOf({1, 2})), b(BlockOf({1, 2, 3})), five(BlockOf({5})), two(BlockOf({2}));
    uint8_t foreign[4] = {9, 9, 9, 9};
    HeldObject wrapped(PtrToMemoryBlock(foreign));
    // {a, b, result}
    const struct {
        RuntimeObject* a;
        RuntimeObject* b;
        int32_t result;
    } cases[] = {
        {a, b, -1}, {b, a, 1}, {five, two, 3}, {two, five, -3}, {a, a, 0},
        {nullptr, a, -1}, {a, nullptr, 1}, {nullptr, nullptr, 0},
        {wrapped, a, -1},  // no bytes are compared against an unknown length
    };
    for (const auto& k : cases) EXPECT_EQ(MemoryBlockCompareOperator(k.a, k.b), k.result);

    // The left operand is made big-endian, so the check of the sum shows that the order is not
    // inherited from it.
    SetLittleEndian(a, false);
    HeldObject sum(MemoryBlockAddOperator(a, b));
    EXPECT_EQ(BytesOf(sum), (Bytes{1, 2, 1, 2, 3}));
    EXPECT_EQ(M(sum)->littleEndian, 1) << "a sum is little-endian";
    // A nil operand adds no bytes, so the sum is a copy of the other one.
    HeldObject one(MemoryBlockAddOperator(nullptr, five));
    EXPECT_EQ(BytesOf(one), (Bytes{5}));
    EXPECT_EQ(MemoryBlockAddOperator(nullptr, wrapped), nullptr) << "nothing to add";
}

TEST(MemoryBlockTest, Slices)
{
    HeldObject block(BlockOf({10, 11, 12, 13, 14}));
    // `shortBlock` stays little-endian, so the order check at the end of the loop covers slices of
    // both kinds.
    SetLittleEndian(block, false);
    HeldObject shortBlock(BlockOf({1, 2}));
    // {block, kind, offset or count, length, bytes; empty: nil}
    enum Kind { kLeft, kMid2, kMid3, kRight };
    // A start before the block still uses up length: -2 with length 4 covers -2 to 1, and only
    // bytes 0 and 1 exist, giving {10, 11}. With offset 2 and length 0x7fffffff the sum does not
    // fit an int32_t, so the length has to be cut to the three bytes left without adding the two
    // first. Left and right counts beyond the size give the whole block.
    const struct {
        RuntimeObject* block;
        Kind kind;
        int32_t a;
        // Used by kMid3 alone; the other rows fill in 0.
        int32_t b;
        Bytes bytes;
    } cases[] = {
        {shortBlock, kLeft, 3, 0, {1, 2}},
        {shortBlock, kMid2, 5, 0, {}},
        {block, kLeft, 2, 0, {10, 11}},
        {block, kLeft, 0, 0, {}},
        {block, kMid2, 3, 0, {13, 14}},
        {block, kMid3, 1, 3, {11, 12, 13}},
        {block, kMid3, -2, 4, {10, 11}},
        {block, kMid3, 4, 100, {14}},
        {block, kMid3, 5, 1, {}},
        {block, kMid3, 1, -1, {}},
        {block, kMid3, 2, 0x7fffffff, {12, 13, 14}},
        {block, kRight, 2, 0, {13, 14}},
        {block, kRight, 9, 0, {10, 11, 12, 13, 14}},
    };
    for (const auto& k : cases) {
        RuntimeObject* slice = k.kind == kLeft   ? MemoryBlockLeftB(k.block, k.a)
                               : k.kind == kMid2 ? MemoryBlockMidB2(k.block, k.a)
                               : k.kind == kMid3 ? MemoryBlockMidB3(k.block, k.a, k.b)
                                                 : MemoryBlockRightB(k.block, k.a);
        // Holds the result before any check, so the slice is released even when an ASSERT leaves
        // the test early; it also has to accept nil.
        HeldObject held(slice);
        if (k.bytes.empty()) {
            EXPECT_EQ(slice, nullptr) << k.kind << " " << k.a << " " << k.b;
            continue;
        }
        ASSERT_NE(slice, nullptr) << k.kind << " " << k.a << " " << k.b;
        EXPECT_EQ(BytesOf(slice), k.bytes) << k.kind << " " << k.a << " " << k.b;
        EXPECT_EQ(M(slice)->littleEndian, M(k.block)->littleEndian) << "a slice keeps the byte order";
    }
}

}  // namespace

#include "Universal/MemoryAllocator.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <new>

#include "Common/framework/Pane.h"
#include "Universal/ByteStrings.h"
#include "support/AddressSpaceExhaustion.h"
#include "support/AlertRecorder.h"

#ifndef __cpp_sized_deallocation
// The allocator defines the sized forms for code built with them; this
// compiler does not declare them unless asked.
void operator delete(void*, size_t) noexcept;
void operator delete[](void*, size_t) noexcept;
void operator delete(void*, size_t, std::align_val_t) noexcept;
void operator delete[](void*, size_t, std::align_val_t) noexcept;
#endif

#ifdef QZ_SANITIZE
// Small blocks are plain malloc blocks in this build: there are no chunks
// and no free lists to look at, and released blocks must not be read.
#define SKIP_WITHOUT_CHUNKS() GTEST_SKIP() << "no chunks or free lists in the sanitizer build"
#else
#define SKIP_WITHOUT_CHUNKS() (void)0
#endif

namespace {

const long kLarge = 64L << 20;  // more than any malloc can give once space is used up

// Hides where a pointer came from, so that the compiler neither drops an
// allocation nor objects to reading a header in front of (or after) a block.
template <class T>
T* Opaque(T* pointer)
{
    asm("" : "+r"(pointer));
    return pointer;
}

BlockHeader* HeaderOf(void* pointer) { return static_cast<BlockHeader*>(Opaque(pointer)) - 1; }

void* volatile gKept;  // keeps a result the compiler could otherwise drop

struct alignas(64) OverAligned {
    char bytes[100];
};

// Says on standard error that it was told to give up its surface.
class ReportingPane : public Pane {
public:
    ReportingPane() : Pane(QZ::Rect{0, 0, 10, 10}) {}
    void ResetDrawingSurface() override { fputs("surface reset\n", stderr); }
};

// Allocated by a static constructor, before main and in no particular order
// with other files' constructors.
void* const gAllocatedBeforeMain = ::operator new(10);

}  // namespace

TEST(MemoryAllocator, ServesStaticConstructors)
{
    ASSERT_NE(nullptr, gAllocatedBeforeMain);
    EXPECT_EQ(10u, HeaderOf(gAllocatedBeforeMain)->size);
    EXPECT_EQ(0xDEADBEEFu, HeaderOf(gAllocatedBeforeMain)->guard);
}

TEST(MemoryAllocator, SmallRequestsAreCountedLargeOnesAreNot)
{
    const struct { long size; bool small; } cases[] = {{1, true},   {4, true},    {5, true},
                                                       {252, true}, {253, false}, {4000, false}};
    for (const auto& c : cases) {
        const int32_t before = gTotalAllocLen;
        void* block = OSalloclen(c.size, kMemFullFatal);
        ASSERT_NE(nullptr, block) << c.size;
        memset(block, 0xA5, (size_t)c.size);
        EXPECT_EQ(before + (c.small ? c.size : 0), gTotalAllocLen) << c.size;
        OSfreelen(block, c.size);
        EXPECT_EQ(before, gTotalAllocLen) << c.size;
    }
}

TEST(MemoryAllocator, NothingForEmptyOrNegativeSizes)
{
    const int32_t before = gTotalAllocLen;
    EXPECT_EQ(nullptr, OSalloclen(0, kMemFullFatal));
    EXPECT_EQ(nullptr, OSalloclen(-8, kMemFullFatal));
    OSfreelen(nullptr, 8);
    char byte;
    OSfreelen(&byte, 0);  // a size of 0 releases nothing
    OSfreelen(&byte, -4);
    EXPECT_EQ(before, gTotalAllocLen);
}

TEST(MemoryAllocator, ReleasedBlockIsReusedOnlyByItsClass)
{
    SKIP_WITHOUT_CHUNKS();
    void* first = OSalloclen(100, kMemFullFatal);  // class 25
    void* second = OSalloclen(97, kMemFullFatal);  // class 25 too
    OSfreelen(first, 100);
    OSfreelen(second, 97);
    void* other = OSalloclen(104, kMemFullFatal);  // class 26
    EXPECT_NE(second, other);
    EXPECT_NE(first, other);
    EXPECT_EQ(second, OSalloclen(98, kMemFullFatal));  // last released, first reused
    EXPECT_EQ(first, OSalloclen(99, kMemFullFatal));
    OSfreelen(first, 99);
    OSfreelen(second, 98);
    OSfreelen(other, 104);
}

// Blocks a test holds, linked through their first word, newest first.
struct HeldBlocks {
    explicit HeldBlocks(long blockSize) : size(blockSize) {}
    void Hold(void* block)
    {
        *static_cast<void**>(block) = newest;
        newest = block;
    }
    // Gives the blocks back oldest first: the free list then hands them out
    // newest first, never as a run of blocks that follow each other.
    ~HeldBlocks()
    {
        void* oldest = nullptr;
        while (newest) {
            void* next = *static_cast<void**>(newest);
            *static_cast<void**>(newest) = oldest;
            oldest = newest;
            newest = next;
        }
        while (oldest) {
            void* next = *static_cast<void**>(oldest);
            OSfreelen(oldest, size);
            oldest = next;
        }
    }
    const long size;
    void* newest = nullptr;
};

// Takes blocks of `size` bytes until a whole chunk of them comes in a row,
// each cut right after the one before: the free list of that size is empty
// then (whatever earlier tests gave back), and the next block starts a new
// chunk. Blocks given back in the order they were cut come out of the free
// list in a row too, but each of them still holds the link to the next one
// (the block the next request returns), which a block cut from a chunk
// holds only by chance.
void DrainUntilAWholeChunk(HeldBlocks& held)
{
    const long perChunk = 8192 / held.size;
    char* previous = nullptr;
    void* previousLink = nullptr;
    long run = 0;
    for (long taken = 0; run < perChunk && taken < 1000000; ++taken) {
        char* block = static_cast<char*>(OSalloclen(held.size, kMemFullFatal));
        const bool cut = previous && block == previous + held.size && previousLink != block;
        run = cut ? run + 1 : 1;
        previousLink = *static_cast<void**>(Opaque(static_cast<void*>(block)));
        held.Hold(block);
        previous = block;
    }
    ASSERT_EQ(run, perChunk);
}

TEST(MemoryAllocator, ChunksHold8192BytesAndABlockThatDoesNotFitStartsANewOne)
{
    SKIP_WITHOUT_CHUNKS();
    // Empty the free lists of the two sizes used below, so every further
    // block is cut from a chunk; the 252-byte blocks come last and fill
    // their chunk but for 128 bytes, so the next block starts a new one.
    HeldBlocks held128(128), held252(252);
    DrainUntilAWholeChunk(held128);
    DrainUntilAWholeChunk(held252);

    // 32 blocks of 252 bytes fill 8064 bytes of the chunk; the 33rd does not
    // fit in the 128 left, so it starts a new chunk, and a 128-byte block
    // that would have fitted in the old one follows it there.
    char* blocks[34];
    for (int i = 0; i < 33; ++i) blocks[i] = static_cast<char*>(OSalloclen(252, kMemFullFatal));
    blocks[33] = static_cast<char*>(OSalloclen(128, kMemFullFatal));
    for (int i = 1; i < 32; ++i) EXPECT_EQ(blocks[0] + 252 * i, blocks[i]) << i;
    EXPECT_NE(blocks[0] + 252 * 32, blocks[32]);
    EXPECT_EQ(blocks[32] + 252, blocks[33]);

    for (int i = 0; i < 33; ++i) held252.Hold(blocks[i]);
    held128.Hold(blocks[33]);
}

TEST(MemoryAllocator, OperatorNewWritesAGuardedHeader)
{
    const int32_t before = gTotalAllocLen;
    void* empty = ::operator new(0);
    void* other = ::operator new(0);
    ASSERT_NE(nullptr, empty);
    EXPECT_NE(empty, other);
    EXPECT_EQ(0u, HeaderOf(empty)->size);
    EXPECT_EQ(0xDEADBEEFu, HeaderOf(empty)->guard);
    EXPECT_EQ(before + 16, gTotalAllocLen);  // two 8-byte blocks of headers only

    char* big = static_cast<char*>(::operator new(244));
    EXPECT_EQ(244u, HeaderOf(big)->size);
    EXPECT_EQ(before + 16 + 252, gTotalAllocLen);
    char* bigger = static_cast<char*>(::operator new(245));  // 253 with the header: not counted
    EXPECT_EQ(before + 16 + 252, gTotalAllocLen);

    ::operator delete(empty);
    ::operator delete(other);
    ::operator delete(big);
    ::operator delete(bigger);
    ::operator delete(nullptr);
    EXPECT_EQ(before, gTotalAllocLen);
}

TEST(MemoryAllocator, ReleaseStampsTheGuard)
{
    SKIP_WITHOUT_CHUNKS();  // reads the header of a released block
    void* block = ::operator new(20);
    void* released = Opaque(block);
    ::operator delete(block);
    EXPECT_EQ(0xDEADDEADu, HeaderOf(released)->guard);
}

TEST(MemoryAllocator, EveryFormOfNewAndDeleteUsesTheGuardedAllocator)
{
    const int32_t before = gTotalAllocLen;
    struct Form {
        const char* name;
        void* (*make)();
        void (*release)(void*);
        size_t alignment;
    };
    const Form forms[] = {
        {"new", [] { return static_cast<void*>(new int(1)); },
         [](void* p) { delete static_cast<int*>(p); }, 4},
        {"new[]", [] { return static_cast<void*>(new int[3]); },
         [](void* p) { delete[] static_cast<int*>(p); }, 4},
        {"nothrow new", [] { return static_cast<void*>(new (std::nothrow) int(2)); },
         [](void* p) { ::operator delete(p, std::nothrow); }, 4},
        {"nothrow new[]", [] { return static_cast<void*>(new (std::nothrow) char[10]); },
         [](void* p) { ::operator delete[](p, std::nothrow); }, 4},
        {"sized delete", [] { return ::operator new(12); },
         [](void* p) { ::operator delete(p, (size_t)12); }, 4},
        {"sized delete[]", [] { return ::operator new[](12); },
         [](void* p) { ::operator delete[](p, (size_t)12); }, 4},
        {"aligned new", [] { return static_cast<void*>(new OverAligned); },
         [](void* p) { delete static_cast<OverAligned*>(p); }, 64},
        {"aligned new[]", [] { return static_cast<void*>(new OverAligned[2]); },
         [](void* p) { delete[] static_cast<OverAligned*>(p); }, 64},
        {"aligned nothrow", [] { return ::operator new(40, std::align_val_t(32), std::nothrow); },
         [](void* p) { ::operator delete(p, std::align_val_t(32), std::nothrow); }, 32},
        {"aligned nothrow[]", [] { return ::operator new[](40, std::align_val_t(16), std::nothrow); },
         [](void* p) { ::operator delete[](p, std::align_val_t(16), std::nothrow); }, 16},
        {"aligned sized", [] { return ::operator new(1000, std::align_val_t(128)); },
         [](void* p) { ::operator delete(p, (size_t)1000, std::align_val_t(128)); }, 128},
        {"aligned sized[]", [] { return ::operator new[](8, std::align_val_t(8)); },
         [](void* p) { ::operator delete[](p, (size_t)8, std::align_val_t(8)); }, 8},
    };
    for (const Form& form : forms) {
        void* p = form.make();
        ASSERT_NE(nullptr, p) << form.name;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % form.alignment) << form.name;
        EXPECT_EQ(0xDEADBEEFu, HeaderOf(p)->guard) << form.name;
        form.release(p);
        EXPECT_EQ(before, gTotalAllocLen) << form.name;
    }
}

TEST(MemoryAllocator, DamagedGuardIsReportedAndTheBlockLeaked)
{
    char* block = static_cast<char*>(::operator new(24));
    HeaderOf(block)->guard = 0x12345678;
    const int32_t before = gTotalAllocLen;
    {
        AlertRecorder alerts;
        ::operator delete(block);
        EXPECT_TRUE(alerts.firedOnce("../Common/dump", 99, "0", "overwrote start of block"));
    }
    EXPECT_EQ(before, gTotalAllocLen);  // not released
#ifndef QZ_SANITIZE
    void* next = ::operator new(24);
    EXPECT_NE(block, next);  // not listed for reuse
    ::operator delete(next);
#endif
}

TEST(MemoryAllocator, DoubleReleaseIsReportedAndNotListedTwice)
{
    SKIP_WITHOUT_CHUNKS();  // the second release reads a released block
    void* allocated = ::operator new(36);
    void* block = Opaque(allocated);
    ::operator delete(allocated);
    const int32_t before = gTotalAllocLen;
    {
        AlertRecorder alerts;
        ::operator delete(block);
        EXPECT_TRUE(alerts.firedOnce("../Common/dump", 99, "0", "overwrote start of block"));
    }
    EXPECT_EQ(before, gTotalAllocLen);
    void* first = ::operator new(36);
    void* second = ::operator new(36);
    EXPECT_EQ(block, first);
    EXPECT_NE(first, second);
    ::operator delete(first);
    ::operator delete(second);
}

TEST(MemoryAllocator, CriticalSectionFlagIsSetOnFirstUse)
{
    deleteMemoryCriticalSection();
    EXPECT_FALSE(gMemoryCriticalSectionSetUp);
    OSfreelen(OSalloclen(16, kMemFullFatal), 16);
    EXPECT_TRUE(gMemoryCriticalSectionSetUp);
    deleteMemoryCriticalSection();
    initializeMemoryCriticalSection();
    EXPECT_TRUE(gMemoryCriticalSectionSetUp);
}

TEST(MemoryAllocator, ResizingKeepsTheFirstBytesAcrossSmallAndLargeBlocks)
{
    const struct { long from, to; } cases[] = {{8, 40}, {40, 8}, {100, 252}, {200, 300}, {300, 100},
                                               {300, 5000}, {5000, 300}};
    const int32_t before = gTotalAllocLen;
    for (const auto& c : cases) {
        auto* block = static_cast<unsigned char*>(OSalloclen(c.from, kMemFullFatal));
        for (long i = 0; i < c.from; ++i) block[i] = (unsigned char)(i * 7);
        auto* resized = static_cast<unsigned char*>(OSrealloclen(block, c.from, c.to, kMemFullFatal));
        ASSERT_NE(nullptr, resized);
        for (long i = 0; i < c.from && i < c.to; ++i) ASSERT_EQ((unsigned char)(i * 7), resized[i]) << c.from;
        EXPECT_GE(OSusablelen(resized, c.to), c.to);
        if (c.to <= kLargestSmallBlock) {
            EXPECT_EQ(c.to, OSusablelen(resized, c.to));
        }
        OSfreelen(resized, c.to);
    }
    EXPECT_EQ(before, gTotalAllocLen);

    void* large = OSalloclen(1000, kMemFullFatal);
    {
        AddressSpaceExhaustion exhaustion;
        EXPECT_EQ(nullptr, OSrealloclen(large, 1000, kLarge, kMemFullReturnNil));
    }
    OSfreelen(large, 1000);  // left as it was
}

TEST(MemoryAllocator, OutOfMemoryGivesNilWhenAskedFor)
{
    void *viaAlloc, *viaAllocLen, *viaNothrow, *viaAlignedNothrow;
    const int32_t before = gTotalAllocLen;
    {
        AddressSpaceExhaustion exhaustion;
        viaAlloc = OSalloc(kLarge, kMemFullReturnNil);
        viaAllocLen = OSalloclen(kLarge, kMemFullReturnNil);
        viaNothrow = new (std::nothrow) char[kLarge];
        viaAlignedNothrow = ::operator new(kLarge, std::align_val_t(16), std::nothrow);
    }
    EXPECT_EQ(nullptr, viaAlloc);
    EXPECT_EQ(nullptr, viaAllocLen);
    EXPECT_EQ(nullptr, viaNothrow);
    EXPECT_EQ(nullptr, viaAlignedNothrow);
    EXPECT_EQ(nullptr, OSalloc(-1, kMemFullReturnNil));
    const volatile size_t huge = (size_t)-16;
    EXPECT_EQ(nullptr, ::operator new(huge, std::nothrow));
    EXPECT_EQ(nullptr, ::operator new(huge, std::align_val_t(64), std::nothrow));
    EXPECT_EQ(before, gTotalAllocLen);
}

TEST(MemoryAllocator, FailedChunkRequestGivesNilAndIsRetriedLater)
{
    SKIP_WITHOUT_CHUNKS();
    // Given back as HeldBlocks does: blocks of whole chunks released newest
    // first would come out of the free list as runs, as if cut from a chunk.
    HeldBlocks held(252);
    void* last = nullptr;
    int32_t beforeFailure = 0, afterFailure = 0;
    {
        AddressSpaceExhaustion exhaustion;
        exhaustion.DrainMalloc();
        // Use up class 63's free list and the current chunk.
        for (int i = 0; i < 1000000; ++i) {
            beforeFailure = gTotalAllocLen;
            last = OSalloclen(252, kMemFullReturnNil);
            if (!last) break;
            held.Hold(last);
        }
        afterFailure = gTotalAllocLen;
    }
    EXPECT_EQ(nullptr, last);
    EXPECT_EQ(beforeFailure, afterFailure);  // a refused request is not counted
    void* again = OSalloclen(252, kMemFullReturnNil);  // a new chunk
    EXPECT_NE(nullptr, again);
    held.Hold(again);
}

TEST(MemoryAllocatorDeathTest, RunningOutOfMemoryEndsTheProgramWithStatus1)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* name;
        void (*act)();
    };
    static char* sSource;
    sSource = static_cast<char*>(malloc(1 << 20));
    memset(sSource, 'x', 1 << 20);
    sSource[(1 << 20) - 1] = '\0';
    const Case cases[] = {
        {"OSalloc", [] { OSalloc(kLarge, kMemFullFatal); }},
        {"OSalloclen", [] { OSalloclen(kLarge, kMemFullFatal); }},
        {"new[]", [] { gKept = new char[kLarge]; }},
        {"aligned new", [] { gKept = ::operator new(kLarge, std::align_val_t(32)); }},
        {"umemmove", [] { umemmove(sSource, sSource + 1, (1 << 20) - 1); }},
        {"OSstrdup", [] { OSstrdup(sSource); }},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                ReportingPane pane;
                Pane::currentPane = &pane;
                AddressSpaceExhaustion exhaustion;
                c.act();
                fputs("survived\n", stderr);
            },
            ::testing::ExitedWithCode(1), "surface reset")
            << c.name;
    }
    // A size beyond what a block can describe fails without asking malloc.
    static volatile size_t sHuge = (size_t)-16;
    EXPECT_EXIT(gKept = ::operator new(sHuge), ::testing::ExitedWithCode(1), "") << "huge new";
    free(sSource);
}

TEST(MemoryAllocatorDeathTest, SanitizerSeesOverflowsOfSmallBlocks)
{
#ifndef QZ_SANITIZE
    GTEST_SKIP() << "needs the sanitizer build";
#else
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            char* block = Opaque(new char[16]);
            static_cast<volatile char*>(block)[16] = 1;
            delete[] block;
        },
        "heap-buffer-overflow");
    EXPECT_DEATH(
        {
            int* block = new int(5);
            int* same = Opaque(block);
            delete block;
            gKept = reinterpret_cast<void*>((intptr_t)*same);
        },
        "heap-use-after-free");
#endif
}

// The scan of compiled code for handler markers, and the barrier frames that
// bound the walk. (The walk itself runs end to end in ExceptionImageTest.)
#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/HandlerSearch.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Marker(uint32_t kind, uint8_t jump = 0xE9, int16_t variable = -8)
{
    Bytes bytes(13, 0);
    bytes[0] = jump;
    bytes[1] = jump == 0xE9 ? 14 : 11;
    std::memcpy(&bytes[5], &kind, 4);
    std::memcpy(&bytes[11], &variable, 2);
    return bytes;
}

const Bytes kHandlerCode = {0x8B, 0xA5, 0xFC, 0xFF, 0xFF, 0xFF};  // mov -4(%ebp), %esp
const Bytes kHandler = Marker(kHandlerMarkerKind) + kHandlerCode;
const Bytes kNestedStart = Marker(kNestedRegionStart);
const Bytes kNestedEnd = Marker(kNestedRegionEnd);
const Bytes kLeaveRet = {0xC9, 0xC3};
const Bytes kPopRet = {0x5D, 0xC3};
const Bytes kAddEsp = {0x83, 0xC4, 0x04};

// Offset of the marker found, or -1.
long Scan(const Bytes& code)
{
    const uint8_t* found = FindHandlerMarker(code.data(), code.data() + code.size());
    return found ? found - code.data() : -1;
}

TEST(HandlerSearch, ScanFindsTheHandlerOfTheCallSitesRegion)
{
    const struct {
        const char* what;
        Bytes code;
        long expected;
    } cases[] = {
        {"handler right after the call", kHandler, 0},
        {"after other code", kAddEsp + kHandler, 3},
        {"short jump form accepted", Marker(kHandlerMarkerKind, 0xEB) + kHandlerCode, 0},
        {"leave; ret ends the function", kAddEsp + kLeaveRet + kHandler, -1},
        {"pop ebp; ret ends the function", kPopRet + kHandler, -1},
        {"C9 or 5D alone is no epilogue", Bytes{0xC9, 0x5D, 0x90} + kHandler, 3},
        {"nested region's handler skipped", kNestedStart + kHandler + kNestedEnd + kHandler,
         13 + 19 + 13},
        {"two nested levels", kNestedStart + kNestedStart + kHandler + kNestedEnd + kHandler + kNestedEnd + kHandler,
         13 + 13 + 19 + 13 + 19 + 13},
        {"still nested: no handler", kNestedStart + kHandler + kLeaveRet, -1},
        {"an end without start does not go below 0", kNestedEnd + kHandler, 13},
        // Ordinary jumps are stepped over whole, epilogue bytes in their
        // displacement included.
        {"near jump skipped", Bytes{0xE9, 0xC9, 0xC3, 0x00, 0x00} + kHandler, 5},
        {"short jump skipped", Bytes{0xEB, 0xC9, 0xC3} + kHandler, 3},
        {"empty code", Bytes{}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Scan(c.code)) << c.what;
}

// Code that ends at a page with no access behind it: any read past the end
// faults.
class CodeAtPageEnd {
public:
    CodeAtPageEnd()
    {
        mPage = (size_t)sysconf(_SC_PAGESIZE);
        void* block = mmap(nullptr, 2 * mPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(MAP_FAILED, block);
        mBlock = static_cast<uint8_t*>(block);
        mprotect(mBlock + mPage, mPage, PROT_NONE);
    }
    ~CodeAtPageEnd() { munmap(mBlock, 2 * mPage); }

    long Scan(const Bytes& code)
    {
        uint8_t* end = mBlock + mPage;
        uint8_t* start = end - code.size();
        std::memcpy(start, code.data(), code.size());
        const uint8_t* found = FindHandlerMarker(start, end);
        return found ? found - start : -1;
    }

private:
    size_t mPage;
    uint8_t* mBlock;
};

TEST(HandlerSearch, ScanNeverReadsPastTheEndOfTheCode)
{
    CodeAtPageEnd code;
    const Bytes marker = Marker(kHandlerMarkerKind);
    // A marker cut anywhere, down to its jump byte alone, is no handler;
    // nor is a whole marker with no handler code after it.
    for (size_t length = 1; length <= marker.size(); ++length)
        EXPECT_EQ(-1, code.Scan(kAddEsp + Bytes(marker.begin(), marker.begin() + length))) << length;
    EXPECT_EQ(3, code.Scan(kAddEsp + marker + Bytes{0x8B}));
    EXPECT_EQ(-1, code.Scan(Bytes{0x90, 0xC9}));
    EXPECT_EQ(-1, code.Scan(Bytes{0x90, 0xE9, 0x00, 0x00}));
}

TEST(HandlerSearch, BarrierIsTheLowestRecordedFrameAboveAndLeavesInAnyOrder)
{
    ASSERT_EQ(0u, FindCompiledCodeBarrierAbove(0));
    auto* outer = new CompiledCodeBarrier(reinterpret_cast<void*>(0x9000));
    auto* inner = new CompiledCodeBarrier(reinterpret_cast<void*>(0x5000));
    // Another thread's stack, entered after the two above.
    auto* other = new CompiledCodeBarrier(reinterpret_cast<void*>(0x30000));
    EXPECT_EQ(0x5000u, FindCompiledCodeBarrierAbove(0x4000));
    EXPECT_EQ(0x9000u, FindCompiledCodeBarrierAbove(0x5000));
    EXPECT_EQ(0x30000u, FindCompiledCodeBarrierAbove(0x20000));
    EXPECT_EQ(0u, FindCompiledCodeBarrierAbove(0x30000));

    delete inner;  // leaves while newer and older ones stay
    EXPECT_EQ(0x9000u, FindCompiledCodeBarrierAbove(0x4000));
    delete outer;
    EXPECT_EQ(0x30000u, FindCompiledCodeBarrierAbove(0x4000));
    delete other;
    EXPECT_EQ(0u, FindCompiledCodeBarrierAbove(0x4000));
}

uintptr_t gBarrierSeen;
uintptr_t gCallersFrame;

// Stands in for compiled code: what the walk meets from here.
__attribute__((noinline)) int CalledBack(int value)
{
    uintptr_t frame = (uintptr_t)__builtin_frame_address(0);
    gBarrierSeen = FindCompiledCodeBarrierAbove(frame);
    gCallersFrame = *reinterpret_cast<uintptr_t*>(frame);
    return value + 1;
}

TEST(HandlerSearch, CallCompiledCodeMakesItsOwnFrameTheBarrierWhileTheCallLasts)
{
    gBarrierSeen = gCallersFrame = 0;
    EXPECT_EQ(42, CallCompiledCode(CalledBack, 41));
    // The called function's saved frame pointer is the barrier: the walk
    // from inside it reaches the barrier in one step.
    EXPECT_NE(0u, gBarrierSeen);
    EXPECT_EQ(gCallersFrame, gBarrierSeen);
    EXPECT_EQ(0u, FindCompiledCodeBarrierAbove((uintptr_t)__builtin_frame_address(0)));
}

TEST(HandlerSearch, WithoutALoadedImageNothingIsDelivered)
{
    CallCompiledCode(+[]() { EXPECT_FALSE(DeliverToCompiledHandler(nullptr)); });
}

}  // namespace

// The search for a compiled handler (see HandlerSearch.h).
#include "Common/kernel/HandlerSearch.h"

#include <string.h>

#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/ProgramLoader.h"

namespace {

const uintptr_t kLargestFrame = 4096;

uint32_t ReadCodeWord(const uint8_t* at)
{
    uint32_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

const uint8_t* FindHandlerMarker(const uint8_t* code, const uint8_t* end)
{
    if (!code || !end) return nullptr;
    long depth = 0;
    const uint8_t* p = code;
    while (p < end) {
        const uint8_t byte = *p;
        if ((byte == 0xC9 || byte == 0x5D) && end - p >= 2 && p[1] == 0xC3) return nullptr;
        if (byte != 0xE9 && byte != 0xEB) {
            ++p;
            continue;
        }
        // The kind lies 5 bytes on; where it would reach past the code, no
        // marker can start here or later.
        if (end - p < (ptrdiff_t)offsetof(HandlerMarker, zero)) return nullptr;
        switch (ReadCodeWord(p + offsetof(HandlerMarker, kind))) {
        case kHandlerMarkerKind:
            if (depth == 0) return end - p > (ptrdiff_t)sizeof(HandlerMarker) ? p : nullptr;
            ++p;
            break;
        case kNestedRegionStart:
            ++depth;
            ++p;
            break;
        case kNestedRegionEnd:
            if (depth > 0) --depth;
            ++p;
            break;
        default:
            p += byte == 0xEB ? 2 : 5;  // an ordinary jump
            break;
        }
    }
    return nullptr;
}

// Reads and rewrites frames of other functions, which the address checker
// would take for stray accesses.
__attribute__((noinline, no_sanitize("address"))) bool DeliverToCompiledHandler(RuntimeObject* exception)
{
    const uint8_t* codeStart = static_cast<const uint8_t*>(GetX86CodeSectionBaseAddress());
    if (!codeStart) return false;
    const uint8_t* codeEnd = codeStart + GetX86CodeSectionSize();

    uintptr_t frame = (uintptr_t)__builtin_frame_address(0);
    const uintptr_t barrier = FindCompiledCodeBarrierAbove(frame);
    if (!barrier) return false;

    while (frame && frame < barrier && (frame & 3) == 0) {
        uintptr_t* slots = reinterpret_cast<uintptr_t*>(frame);
        const uintptr_t next = slots[0];
        // A frame that does not lie above this one (an equal one would loop
        // for ever), lies far above it or beyond the barrier is no frame.
        if (next <= frame || next - frame > kLargestFrame || next > barrier) return false;
        const uint8_t* returnAddress = reinterpret_cast<const uint8_t*>(slots[1]);
        if (returnAddress >= codeStart && returnAddress < codeEnd) {
            if (const uint8_t* marker = FindHandlerMarker(returnAddress, codeEnd)) {
                int16_t variableOffset;
                memcpy(&variableOffset, marker + offsetof(HandlerMarker, variableOffset), sizeof variableOffset);
                if (variableOffset != 0) {
                    *reinterpret_cast<RuntimeObject**>(next + (intptr_t)variableOffset) = exception;
                    RuntimeLockObject(exception);
                }
                slots[1] = (uintptr_t)(marker + sizeof(HandlerMarker));
                return true;
            }
        }
        frame = next;
    }
    return false;
}

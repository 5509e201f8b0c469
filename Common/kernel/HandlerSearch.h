// How a raised language exception reaches its handler in compiled code.
//
// The compiler places a marker after the code of every protected region: a
// jump over the marker's data, the marker's kind and the frame offset of the
// variable that receives the exception, followed by the handler's code. The
// search walks the chain of frame pointers up from the raise and scans the
// compiled code after each return address for such a marker. When it finds
// one it stores the exception in the handler's variable and redirects that
// frame's return address to the handler; the functions in between then
// return normally, one after the other, and the last return lands in the
// handler. Runtime code that raises therefore just returns after the raise.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

// The marker as compiled code carries it (13 bytes, unaligned), followed
// directly by the handler's code. The layout is a contract with images.
struct __attribute__((packed)) HandlerMarker {
    uint8_t jump;            // 0xE9 (near jump); 0xEB is accepted too
    int32_t distance;        // so that ordinary execution skips the marker
    uint32_t kind;           // kHandlerMarkerKind, kNestedRegionStart, kNestedRegionEnd
    uint16_t zero;
    int16_t variableOffset;  // from the handler function's frame pointer; 0: none
};
static_assert(sizeof(HandlerMarker) == 13, "a handler marker is 13 bytes");
static_assert(offsetof(HandlerMarker, distance) == 1 && offsetof(HandlerMarker, kind) == 5 &&
                  offsetof(HandlerMarker, zero) == 9 && offsetof(HandlerMarker, variableOffset) == 11,
              "handler marker field offsets");

enum : uint32_t {
    kHandlerMarkerKind = 0x411,
    kNestedRegionStart = 0x412,  // a protected region that begins after the call site
    kNestedRegionEnd = 0x413,
};

// Scans the code from `code` (a return address) for the handler of the
// region that holds the call site: stops at the function's epilogue (0xC9
// or 0x5D followed by 0xC3) and skips handlers of regions nested after the
// call site. Never reads at or beyond `end`; a marker that does not fit
// before `end` with at least one byte of handler code is no handler. Null
// when there is none.
const uint8_t* FindHandlerMarker(const uint8_t* code, const uint8_t* end);

// Walks the frames up from its caller towards the innermost recorded barrier
// (CompiledCodeBarrier.h), scanning only return addresses that lie in the
// loaded image's code section; frames of the runtime in between are walked
// through. On finding a handler: stores the exception in the handler's
// variable (with one reference), redirects the return and answers true. A
// broken chain (a frame pointer of 0, not above the previous one, more than
// 4096 bytes above it, or past the barrier), no barrier at all, or no
// handler answers false and changes nothing.
bool DeliverToCompiledHandler(RuntimeObject* exception);

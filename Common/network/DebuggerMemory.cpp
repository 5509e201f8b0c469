#include "Common/network/DebuggerMemory.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Common/builtins/RuntimeArray.h"

namespace {

// Bytes moved through the pipe at a time: well below what it holds.
const size_t kChunk = 4096;
// The longest text shown or taken from a string variable.
const long kLongestString = 16L << 20;
// More dimensions than any array has: such a record is no array.
const int32_t kMostDimensions = 256;

// A pipe of the process's own. The kernel copies through it from and to
// the program's memory and reports an address it cannot use (EFAULT)
// instead of faulting; the calls go to the kernel directly, so that no
// wrapper looks at the addresses first.
int sPipe[2] = {-1, -1};

bool PipeReady()
{
    if (sPipe[0] >= 0) return true;
    return pipe2(sPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

long RawWrite(int fd, const void* bytes, size_t count)
{
    return syscall(SYS_write, fd, bytes, count);
}

long RawRead(int fd, void* bytes, size_t count)
{
    return syscall(SYS_read, fd, bytes, count);
}

// Empties the pipe after a transfer that stopped half-way.
void Drain()
{
    unsigned char scratch[256];
    while (RawRead(sPipe[0], scratch, sizeof scratch) > 0) {
    }
}

// Moves `count` (at most kChunk) bytes from `from` to `to` through the
// pipe; false, with the pipe empty again, when either side faults.
bool Transfer(const void* from, void* to, size_t count)
{
    if (RawWrite(sPipe[1], from, count) != (long)count) {
        Drain();
        return false;
    }
    if (RawRead(sPipe[0], to, count) != (long)count) {
        Drain();
        return false;
    }
    return true;
}

}  // namespace

bool ReadTargetMemory(uintptr_t address, void* out, size_t count)
{
    if (count == 0) return true;
    if (!PipeReady() || address == 0 || address + count < address) return false;
    unsigned char* to = static_cast<unsigned char*>(out);
    for (size_t done = 0; done < count; done += kChunk) {
        const size_t piece = count - done < kChunk ? count - done : kChunk;
        if (!Transfer(reinterpret_cast<const void*>(address + done), to + done, piece)) return false;
    }
    return true;
}

bool WriteTargetMemory(uintptr_t address, const void* bytes, size_t count)
{
    unsigned char original[64];
    if (count == 0) return true;
    if (count > sizeof original) return false;
    if (!ReadTargetMemory(address, original, count)) return false;
    // Storing the bytes that are there already shows whether the range may
    // be written; where it may not, nothing has changed.
    void* target = reinterpret_cast<void*>(address);
    if (!Transfer(original, target, count)) return false;
    return Transfer(bytes, target, count);
}

bool IsLiveObject(const RuntimeObject* object)
{
    if (!object) return false;
    for (const RuntimeObject* live = GetActiveObjectListHead(); live; live = live->older) {
        if (live == object) return true;
    }
    return false;
}

bool ReadStringRecord(const stringStorage* record, string& out)
{
    stringStorage header;
    if (!ReadTargetMemory((uintptr_t)record, &header, sizeof header)) return false;
    if (header.refCount < 1 || header.length < 0 || header.length > kLongestString || !header.buffer ||
        header.bufferSize < header.length + 2)
        return false;
    // The text ends with a NUL where the record says it does.
    unsigned char end;
    if (!ReadTargetMemory((uintptr_t)header.buffer + 1 + (uintptr_t)header.length, &end, 1) || end != 0)
        return false;
    string text;
    if (header.length > 0) {
        text.AllocateBuffer(header.length);
        if (text.IsEmpty() ||
            !ReadTargetMemory((uintptr_t)header.buffer + 1, text.MutableChar(0), (size_t)header.length))
            return false;
    }
    text.SetEncoding(header.encoding);
    out = text;
    return true;
}

bool IsArrayRecord(const RuntimeArray* array)
{
    // A view is shorter than an array: what it is decides how much to read.
    ArrayCastWrapper view;
    if (!ReadTargetMemory((uintptr_t)array, &view, sizeof view) || view.refCount < 1) return false;
    if (IsArrayCastWrapper(reinterpret_cast<const RuntimeArray*>(&view))) {
        // A view's target is a plain array, never another view.
        ArrayCastWrapper target;
        return ReadTargetMemory((uintptr_t)view.target, &target, sizeof target) &&
               !IsArrayCastWrapper(reinterpret_cast<const RuntimeArray*>(&target)) && IsArrayRecord(view.target);
    }
    RuntimeArray head;
    if (!ReadTargetMemory((uintptr_t)array, &head, sizeof head)) return false;
    bool known = false;
    for (int32_t type = kArrayInteger; type <= kArrayObject && !known; ++type)
        known = head.ops == ArrayOpsFor(type, true) || head.ops == ArrayOpsFor(type, false);
    if (!known || head.dimensions < 1 || head.dimensions > kMostDimensions) return false;
    int32_t bounds[kMostDimensions];
    return ReadTargetMemory((uintptr_t)array + sizeof head, bounds, sizeof(int32_t) * (size_t)head.dimensions);
}

/*
 * Builds small machine-code functions at run time, one for each import name passed to Add. Add
 * copies a template into mapped memory and patches in the address of the name and the distance to
 * ReportUnboundImport; Seal then switches the pages from writable to executable. A trap that is
 * called reports its name and returns 0 to the caller.
 */
#include "Common/kernel/UnboundImportTraps.h"

#include "Common/kernel/Pending.h"

#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// push ebp; mov ebp, esp; sub esp, 4; push <name>; call ReportUnboundImport;
// leave; ret. A standard frame keeps the frame-pointer chain intact through
// the trap, and the stack stays 16-byte aligned at the call.
const size_t kTrapSize = 20;
const size_t kNameAt = 7;
const size_t kCallAt = 12;
const unsigned char kTrapTemplate[kTrapSize] = {
    0x55, 0x89, 0xE5, 0x83, 0xEC, 0x04, 0x68, 0, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0xC9, 0xC3, 0x90, 0x90,
};

void StoreWord(unsigned char* at, uint32_t value) { memcpy(at, &value, 4); }

}  // namespace

extern "C" unsigned long long ReportUnboundImport(const char* name)
{
    char message[kUnavailableMessageSize];
    FormatUnavailableMessage(name, message);
    DisplayRuntimeError(4, "../Common/loaderX86", 0, "0", message);
    return 0;
}

UnboundImportTraps::UnboundImportTraps(size_t capacity)
    : mCapacity(capacity), mCount(0), mCode(nullptr), mMappedSize(0)
{
}

void* UnboundImportTraps::Add(const char* name)
{
    if (mCount >= mCapacity) return nullptr;
    if (!mCode) {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        // Rounded up to whole pages: 300 traps need 6000 bytes, which becomes 8192 with 4096-byte
        // pages.
        mMappedSize = (mCapacity * kTrapSize + page - 1) / page * page;
        void* memory = mmap(nullptr, mMappedSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            mCapacity = 0;
            return nullptr;
        }
        mCode = (unsigned char*)memory;
    }
    const size_t length = strlen(name);
    // Not freed: the trap's push instruction holds this address for as long as the trap can run.
    char* copy = new char[length + 1];
    memcpy(copy, name, length + 1);

    unsigned char* trap = mCode + mCount++ * kTrapSize;
    memcpy(trap, kTrapTemplate, kTrapSize);
    StoreWord(trap + kNameAt, (uint32_t)(uintptr_t)copy);
    // A relative call counts from the end of its operand, here 12 + 4 = 16 bytes into the trap.
    StoreWord(trap + kCallAt,
              (uint32_t)((uintptr_t)&ReportUnboundImport - (uintptr_t)(trap + kCallAt + 4)));
    return trap;
}

bool UnboundImportTraps::Seal()
{
    if (!mCode) return true;
    // Full from now on, as Add would write to pages that are no longer writable.
    mCapacity = mCount;
    return mprotect(mCode, mMappedSize, PROT_READ | PROT_EXEC) == 0;
}

// Keeps the input a fuzz target is running where tools/run-fuzzers.sh can
// find it after killing the target, so that an input that never finishes is
// kept like any other finding. libFuzzer's own limit per input relies on an
// alarm signal, which the emulator does not always deliver while the target
// runs, and libFuzzer saves nothing when it is killed from outside.
//
// Every target is linked with --wrap=LLVMFuzzerTestOneInput: libFuzzer calls
// the function below, which copies the input into a file shared with the
// runner (named by QZ_FUZZ_INPUT_FILE; without it nothing is recorded) and
// then runs the target's own function. The file is mapped, so an input
// costs a copy of its bytes and no system call. Its layout, little-endian:
//   bytes 0-3   "QZFI"
//   bytes 4-7   how many inputs were started (the runner watches it move)
//   bytes 8-11  the length of the input being run
//   bytes 16-   the input
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const size_t kHeader = 16;

struct Recording {
    int fd = -1;
    uint8_t* map = nullptr;
    size_t mapped = 0;
    bool tried = false;
};
Recording sRecording;

// Room for an input of `size` bytes; false when the file cannot take it
// (the input then runs unrecorded).
bool MakeRoom(size_t size)
{
    if (sRecording.map && kHeader + size <= sRecording.mapped) return true;
    size_t want = sRecording.mapped ? sRecording.mapped : 1 << 20;
    while (want < kHeader + size) want *= 2;
    if (ftruncate(sRecording.fd, (off_t)want) != 0) return false;
    void* map = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_SHARED, sRecording.fd, 0);
    if (map == MAP_FAILED) return false;
    uint32_t started = 0;
    if (sRecording.map) {
        memcpy(&started, sRecording.map + 4, 4);
        munmap(sRecording.map, sRecording.mapped);
    }
    sRecording.map = static_cast<uint8_t*>(map);
    sRecording.mapped = want;
    memcpy(sRecording.map, "QZFI", 4);
    memcpy(sRecording.map + 4, &started, 4);
    return true;
}

void Record(const uint8_t* data, size_t size)
{
    if (!sRecording.tried) {
        sRecording.tried = true;
        const char* path = getenv("QZ_FUZZ_INPUT_FILE");
        if (path && *path) sRecording.fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    if (sRecording.fd < 0 || size > 0x7FFFFFF0 || !MakeRoom(size)) return;
    // The bytes before their length, the length before the count: whatever
    // moment the target is killed at, the count names an input whose bytes
    // are all there.
    if (size) memcpy(sRecording.map + kHeader, data, size);
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    const uint32_t length = (uint32_t)size;
    memcpy(sRecording.map + 8, &length, 4);
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    uint32_t started;
    memcpy(&started, sRecording.map + 4, 4);
    ++started;
    memcpy(sRecording.map + 4, &started, 4);
}

}  // namespace

extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Record(data, size);
    return __real_LLVMFuzzerTestOneInput(data, size);
}

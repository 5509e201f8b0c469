/*
 * Finds out how a 32-bit program is started on this machine by trying one: a tiny executable is
 * built in memory, written to a temporary file and run in a child process. The answer is kept for
 * the life of the process and decides between an empty prefix and the emulator's words. The same
 * prefix goes in front of the arguments gtest keeps for starting the test binary again.
 */
#include "support/Run32.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The smallest 32-bit x86 executable: one loadable segment whose code is
// exit(42) through int 0x80. Written out and started once per process to
// ask the kernel; nothing of the C library is involved.
const unsigned char kProbeCode[] = {
    0xB8, 0x01, 0x00, 0x00, 0x00,  // mov eax, 1 (exit)
    0xBB, 0x2A, 0x00, 0x00, 0x00,  // mov ebx, 42
    0xCD, 0x80,                    // int 0x80
};
constexpr int kProbeStatus = 42;

void Put16(std::string& b, size_t at, uint16_t v) { memcpy(&b[at], &v, 2); }
void Put32(std::string& b, size_t at, uint32_t v) { memcpy(&b[at], &v, 4); }

std::string ProbeExecutable()
{
    // The file is 52 bytes of ELF header, 32 of one program header and 12 of code, 96 in all. It
    // is mapped whole at base, so the code at offset 84 is entered at 0x08048054.
    const uint32_t base = 0x08048000, headers = 52 + 32;
    std::string b(headers + sizeof kProbeCode, '\0');
    memcpy(&b[0], "\x7f" "ELF\x01\x01\x01", 7);  // 32-bit, little-endian, version 1
    Put16(b, 16, 2);                              // executable
    Put16(b, 18, 3);                              // i386
    Put32(b, 20, 1);
    Put32(b, 24, base + headers);                 // entry
    Put32(b, 28, 52);                             // program headers
    Put16(b, 40, 52);
    Put16(b, 42, 32);
    Put16(b, 44, 1);
    Put32(b, 52, 1);                              // PT_LOAD
    Put32(b, 56, 0);
    Put32(b, 60, base);
    Put32(b, 64, base);
    Put32(b, 68, (uint32_t)b.size());
    Put32(b, 72, (uint32_t)b.size());
    Put32(b, 76, 5);                              // read + execute
    Put32(b, 80, 0x1000);
    memcpy(&b[headers], kProbeCode, sizeof kProbeCode);
    return b;
}

bool Probe()
{
    const char* folder = getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/qzrun32-XXXXXX";
    int fd = mkstemp(&path[0]);
    if (fd < 0) return false;
    const std::string bytes = ProbeExecutable();
    bool written = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    written = fchmod(fd, 0700) == 0 && written;
    // Closed before the child starts it: Linux refuses to execute a file still open for writing
    // (ETXTBSY).
    close(fd);
    int status = -1;
    if (written) {
        pid_t child = fork();
        if (child == 0) {
            char* argv[] = {&path[0], nullptr};
            execv(path.c_str(), argv);
            _exit(127);
        }
        if (child > 0) {
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    unlink(path.c_str());
    // The status stays -1 when the write or the fork failed, and a refused execv ends the child
    // with 127, so only an exit with 42 counts.
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == kProbeStatus;
}

std::string EmulatorPath()
{
    struct stat info;
    if (stat(QZ_QEMU_I386, &info) == 0) return QZ_QEMU_I386;
    return "qemu-i386";  // found through PATH
}

}  // namespace

bool KernelStarts32BitPrograms()
{
    static const bool sStarts = Probe();
    return sStarts;
}

std::vector<std::string> Launch32Prefix()
{
    if (!QZ_FORCE_EMULATOR && KernelStarts32BitPrograms()) return {};
    return EmulatorPrefix();
}

std::vector<std::string> EmulatorPrefix()
{
    return {EmulatorPath(), "-L", "/"};
}

void Route32BitDeathTestsThroughEmulator()
{
    std::vector<std::string> prefix = Launch32Prefix();
    if (prefix.empty()) return;
    // qemu answers /proc/self/exe with the program it runs.
    std::string self(4096, '\0');
    // readlink adds no terminator and cuts silently: a result that fills the buffer may be
    // incomplete, and the arguments then stay unchanged.
    ssize_t length = readlink("/proc/self/exe", &self[0], self.size());
    if (length <= 0 || (size_t)length >= self.size()) return;
    self.resize((size_t)length);
    std::vector<std::string> argv = ::testing::internal::GetArgvs();
    if (argv.empty()) return;
    // The result reads, for example, qemu-i386 -L / -0 argv0 self arguments: -0 sets the argv[0]
    // the program sees, while self is the file loaded.
    prefix.push_back("-0");
    prefix.push_back(argv[0]);
    prefix.push_back(self);
    prefix.insert(prefix.end(), argv.begin() + 1, argv.end());
    ::testing::internal::SetInjectableArgvs(prefix);
}

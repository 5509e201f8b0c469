// How this machine starts a 32-bit x86 program. The kernel may start it
// itself (natively, or through a binfmt_misc registration of an emulator),
// or refuse it ("Exec format error"); then it goes through qemu-i386. This
// is decided when a test runs, not when the build was configured, so the
// tests pass whether or not a registration exists at that moment.
#pragma once

#include <string>
#include <vector>

// True when execve() of a 32-bit x86 program works from this process.
bool KernelStarts32BitPrograms();

// The words to put in front of a 32-bit program's path to start it here:
// none, or the emulator command (always the emulator in a build configured
// with QZ_FORCE_EMULATOR).
std::vector<std::string> Launch32Prefix();

// The emulator command that starts a 32-bit program on any machine.
std::vector<std::string> EmulatorPrefix();

// Makes gtest's "threadsafe" death tests, which re-execute the test binary,
// start it through the emulator where the kernel refuses it.
void Route32BitDeathTestsThroughEmulator();

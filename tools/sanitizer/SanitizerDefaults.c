/* Options every program of the sanitizer build starts with, so it behaves
   the same whoever starts it (ctest, the build running the image builder, a
   person, a binfmt_misc registration of qemu): LeakSanitizer's end-of-run
   scan cannot stop the world under qemu-i386 and spins for ever, and tests
   that run out of memory on purpose need a failed allocation to return nil.
   The database plug-in carries its own copy of the core library, whose
   globals apphost's definitions stand in for when it is loaded: such a copy
   has the size of the global it duplicates, so only globals of one name and
   different sizes count as a clash. ASAN_OPTIONS and UBSAN_OPTIONS in the
   environment still take precedence. */
const char* __asan_default_options(void) {
  return "detect_leaks=0:allocator_may_return_null=1:detect_odr_violation=1";
}
const char* __ubsan_default_options(void) { return "print_stacktrace=1:halt_on_error=1"; }

/* Under qemu-i386 with QEMU_RESERVED_VA=0xc0000000 a program gets the 3 GiB
   a 32-bit kernel leaves to it, but not the stack at their top: qemu puts
   its large mappings there instead, and a block that ends at 0xc0000000
   stops ASan at a failed check once freed (its end is past the memory ASan
   shadows, in FlushUnneededASanShadowMemory); a styled field's text of 32
   MiB, freed at quit, did. The top page is taken first, so that no block
   ends there. Where it is in use already (the stack, under a 32-bit
   kernel), nothing is done. */
#include <sys/mman.h>

__attribute__((constructor)) static void TakeTheTopPage(void) {
  void* const top = (void*)0xbffff000;
  void* got = mmap(top, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (got != MAP_FAILED && got != top) munmap(got, 4096);
}

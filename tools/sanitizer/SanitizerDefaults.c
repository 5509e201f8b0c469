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

# Some kernels cannot start 32-bit programs ("Exec format error"). Find out
# whether a 32-bit program runs here; if not, run every test and build-time
# tool through qemu-i386, so ctest behaves the same on either kind of machine.
# The answer can change between runs (a binfmt_misc registration made or
# removed), so it is asked again at every configure instead of being cached.
set(_probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/run32probe)
file(WRITE ${_probe_dir}/probe.c "int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n")
unset(_run32_result CACHE)
unset(_run32_compiled CACHE)
try_run(_run32_result _run32_compiled ${_probe_dir} ${_probe_dir}/probe.c
        COMPILE_OUTPUT_VARIABLE _run32_compile_out)
if(NOT _run32_compiled)
  message(FATAL_ERROR "cannot build a 32-bit program:\n${_run32_compile_out}")
endif()
option(QZ_FORCE_EMULATOR "Run 32-bit programs through qemu-i386 even where they run natively" OFF)
# Tests that start programs themselves fall back on the emulator at run time.
find_program(QEMU_I386 qemu-i386)
# How the kernel starts them (natively, or through a binfmt_misc
# registration of qemu-i386) is told by tools/run32, which says the same to
# a user.
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/run32 --how
                OUTPUT_VARIABLE _run32_how OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _run32_how_status)
if(NOT _run32_how_status EQUAL 0 OR _run32_how STREQUAL "")
  set(_run32_how "tools/run32 --how failed")
endif()
message(STATUS "${_run32_how}")
if(_run32_result EQUAL 0 AND NOT QZ_FORCE_EMULATOR)
  unset(CMAKE_CROSSCOMPILING_EMULATOR)
else()
  if(NOT QEMU_I386)
    message(FATAL_ERROR "32-bit programs do not run here and qemu-i386 is missing (run tools/setup-debian.sh)")
  endif()
  message(STATUS "The build's tools and tests run through ${QEMU_I386}, called explicitly")
  # -R: 3 GiB for the program, as a 32-bit kernel gives, which is what
  # AddressSanitizer's shadow covers; qemu's default of 4 GiB hands out memory
  # above it, where ASan's checks fail.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_I386} -L / -R 0xc0000000)
endif()

# Some kernels cannot start 32-bit programs ("Exec format error"). Find out
# whether a 32-bit program runs here; if not, run every test and build-time
# tool through qemu-i386, so ctest behaves the same on either kind of machine.
set(_probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/run32probe)
file(WRITE ${_probe_dir}/probe.c "int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n")
try_run(_run32_result _run32_compiled ${_probe_dir} ${_probe_dir}/probe.c
        COMPILE_OUTPUT_VARIABLE _run32_compile_out)
if(NOT _run32_compiled)
  message(FATAL_ERROR "cannot build a 32-bit program:\n${_run32_compile_out}")
endif()
option(QZ_FORCE_EMULATOR "Run 32-bit programs through qemu-i386 even where they run natively" OFF)
if(_run32_result EQUAL 0 AND NOT QZ_FORCE_EMULATOR)
  message(STATUS "32-bit programs run natively")
else()
  find_program(QEMU_I386 qemu-i386)
  if(NOT QEMU_I386)
    message(FATAL_ERROR "32-bit programs do not run here and qemu-i386 is missing (run tools/setup-debian.sh)")
  endif()
  message(STATUS "32-bit programs run through ${QEMU_I386}")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_I386} -L /)
endif()

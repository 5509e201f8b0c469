# The same 32-bit build with clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer; also the compiler of the libFuzzer targets.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
include(${CMAKE_CURRENT_LIST_DIR}/i386-common.cmake)
set(QZ_SANITIZE ON CACHE BOOL "Build with AddressSanitizer and UndefinedBehaviorSanitizer" FORCE)

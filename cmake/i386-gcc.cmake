# 32-bit x86 build with the system g++: application images are 32-bit code
# that calls the runtime directly, so everything we ship is i386.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
include(${CMAKE_CURRENT_LIST_DIR}/i386-common.cmake)

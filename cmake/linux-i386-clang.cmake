# The 32-bit Linux build with clang, for the fuzz programs (libFuzzer comes with clang).
include(${CMAKE_CURRENT_LIST_DIR}/linux-i386.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)

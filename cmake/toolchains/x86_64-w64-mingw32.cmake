# 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour, for std::thread):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
# Wine runs the target's programs, so that test discovery and ctest work on the build host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VORK_CROSS_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER "${VORK_CROSS_TRIPLET}-gcc-posix")
set(CMAKE_CXX_COMPILER "${VORK_CROSS_TRIPLET}-g++-posix")
set(CMAKE_RC_COMPILER "${VORK_CROSS_TRIPLET}-windres")

set(CMAKE_FIND_ROOT_PATH "/usr/${VORK_CROSS_TRIPLET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VORK_WINE_PROGRAM NAMES wine wine64)
if(VORK_WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VORK_WINE_PROGRAM}")
endif()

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
find_program(VORK_WINESERVER_PROGRAM NAMES wineserver)
if(VORK_WINE_PROGRAM AND VORK_WINESERVER_PROGRAM)
  # A prefix of the build's own, made by the target wine_prefix: nothing in the
  # user's home is used, and a fresh machine needs no set-up.
  set(VORK_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the Windows programs run in")
  # Quiet, and no offer to install Mono or Gecko: that dialog would wait for a
  # click that never comes on a machine without a display.
  set(VORK_WINE_ENVIRONMENT "WINEPREFIX=${VORK_WINE_PREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${VORK_WINE_ENVIRONMENT};${VORK_WINE_PROGRAM}")
endif()

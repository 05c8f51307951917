# Shared part of the Debian cross toolchains: VORK_CROSS_TRIPLET names the
# target (aarch64-linux-gnu, arm-linux-gnueabihf). The compilers come from
# g++-<triplet>, the target's libraries from /usr/<triplet>, and qemu-user runs
# the target's programs so that test discovery and ctest work on the build host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER "${VORK_CROSS_TRIPLET}-gcc")
set(CMAKE_CXX_COMPILER "${VORK_CROSS_TRIPLET}-g++")

set(CMAKE_FIND_ROOT_PATH "/usr/${VORK_CROSS_TRIPLET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VORK_QEMU_PROGRAM NAMES "qemu-${VORK_QEMU_ARCH}-static" "qemu-${VORK_QEMU_ARCH}")
if(VORK_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VORK_QEMU_PROGRAM}" -L "/usr/${VORK_CROSS_TRIPLET}")
endif()

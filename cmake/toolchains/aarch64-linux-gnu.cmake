# 64-bit ARM (Raspberry Pi OS 64-bit and the like) with Debian's cross compiler:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VORK_CROSS_TRIPLET aarch64-linux-gnu)
set(VORK_QEMU_ARCH aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")

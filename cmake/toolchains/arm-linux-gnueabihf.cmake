# 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit and the like)
# with Debian's cross compiler:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VORK_CROSS_TRIPLET arm-linux-gnueabihf)
set(VORK_QEMU_ARCH arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")

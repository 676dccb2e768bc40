# 32-bit ARM with hardware floating point (armhf: Raspberry Pi OS and Debian's 32-bit port).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(korvelt_triplet arm-linux-gnueabihf)
set(korvelt_qemu qemu-arm)
# Only tells that GCC 7 changed how some arguments are passed on ARM: nothing here mixes the two.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
set(korvelt_loader ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

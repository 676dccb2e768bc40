# 64-bit ARM (arm64: a Raspberry Pi 3, 4 or 5 on a 64-bit system).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(korvelt_triplet aarch64-linux-gnu)
set(korvelt_qemu qemu-aarch64)
set(korvelt_loader ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

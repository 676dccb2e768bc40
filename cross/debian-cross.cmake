# A build for another architecture with Debian's cross compilers (g++-<triplet>), whose
# programs run here under qemu-user with the target's libraries from /usr/<triplet>.
# The including file sets korvelt_triplet and korvelt_qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${korvelt_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${korvelt_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${korvelt_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${korvelt_qemu} -L /usr/${korvelt_triplet})

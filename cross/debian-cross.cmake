# A build for another architecture with Debian's cross compilers (g++-<triplet>), whose
# programs run here under qemu-user with the target's libraries from /usr/<triplet>.
# The including file sets korvelt_triplet, korvelt_qemu and korvelt_loader.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${korvelt_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${korvelt_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${korvelt_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The target's loader is named rather than found through qemu's -L: with -L every absolute path
# the program opens is looked up in /usr/<triplet> first, and "/" itself would be that.
set(CMAKE_CROSSCOMPILING_EMULATOR ${korvelt_qemu} /usr/${korvelt_triplet}/lib/${korvelt_loader}
    --library-path /usr/${korvelt_triplet}/lib)

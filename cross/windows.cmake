# 64-bit Windows with Debian's mingw-w64 cross compiler. Its posix thread model, as the win32
# one of g++ 12 has no std::thread. The programs are linked statically: they then need nothing
# but the system's own KERNEL32.dll and msvcrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(korvelt_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvelt_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${korvelt_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${korvelt_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${korvelt_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The tests run under wine, in a wine prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_program.sh ${CMAKE_BINARY_DIR}/wine)

# GoogleTest built from the sources Debian ships (package googletest), for a build whose
# target architecture has no libgtest-dev installed here. They define GTest::gtest and the rest.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KORVELT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its warnings are not this project's to mend (g++ 12 on 32-bit ARM finds a false overlap).
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()

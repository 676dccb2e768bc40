# The tests start the program as a user would, by its path (execv, tmux) or by its name on the
# PATH. For a cross build both find a script named korvelt that hands the program to the
# emulator, so that no binfmt_misc is needed.
# A static program has no loader to go through: the emulator alone starts it.
if(korvelt_static_pie)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
else()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/emulated/korvelt
  CONTENT "#!/bin/sh\nexec ${emulator} '$<TARGET_FILE:korvelt>' \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
set(korvelt_binary ${CMAKE_BINARY_DIR}/emulated/korvelt)

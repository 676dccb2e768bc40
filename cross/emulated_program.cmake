# The tests start the program as a user would, by a path (execv, tmux). For a cross build that
# path is a script handing the program to the emulator, so that no binfmt_misc is needed.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/korvelt-emulated
  CONTENT "#!/bin/sh\nexec ${emulator} '$<TARGET_FILE:korvelt>' \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
set(korvelt_binary ${CMAKE_BINARY_DIR}/korvelt-emulated)

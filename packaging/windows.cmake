# The zip for Windows users, korvelt-<version>-win64.zip: the program, a README.txt for them
# and the licence, the texts with CR LF line ends as Notepad wants them.
set(korvelt_zip_name korvelt-${PROJECT_VERSION}-win64)
set(korvelt_zip_dir ${CMAKE_BINARY_DIR}/zip/${korvelt_zip_name})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${korvelt_zip_name}.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${korvelt_zip_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:korvelt> ${korvelt_zip_dir}/korvelt.exe
  COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
          -DTO=${korvelt_zip_dir}/README.txt -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/packaging/windows/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/LICENSE -DTO=${korvelt_zip_dir}/LICENSE.txt
          -P ${CMAKE_SOURCE_DIR}/packaging/windows/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${korvelt_zip_name}.zip --format=zip
          ${korvelt_zip_name}
  DEPENDS korvelt ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/packaging/windows/crlf.cmake
  VERBATIM)
add_custom_target(korvelt_zip DEPENDS ${CMAKE_BINARY_DIR}/${korvelt_zip_name}.zip)

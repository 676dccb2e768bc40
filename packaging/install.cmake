# What `make install` puts where (FHS places under the prefix), and the Debian package that
# `make deb` builds from the same rules with CPack.
include(GNUInstallDirs)

# The manual page and the changelog are installed compressed, as Debian wants them; -n keeps
# the date out of the bytes, so that the same sources give the same package.
foreach(source korvelt.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${name}.gz
    COMMAND sh -c "gzip -9n < '${CMAKE_SOURCE_DIR}/${source}' > ${name}.gz"
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
endforeach()
add_custom_target(korvelt_manual ALL
  DEPENDS ${CMAKE_BINARY_DIR}/korvelt.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

install(TARGETS korvelt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The hand-over script beside the program it runs, which it looks for there first; its second
# name is a symbolic link, and installed as one.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/examples/korvelt-to-fbb ${CMAKE_SOURCE_DIR}/examples/korvelt-to-bpq
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/korvelt.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(KORVELT_MAINTAINER "KORVELT maintainers <maintainers@korvelt.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvelt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVELT_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert a packet-radio message export into FBB forward-import files")
set(CPACK_PACKAGE_DESCRIPTION
    "korvelt reads the text export that an offline mail reader saves from
packet-radio bulletins and writes forward-import files for an FBB BBS,
one file or one per batch. While it works it shows a full-screen 80x25
display of the run; with standard output not a terminal it writes the
final screen as plain text.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the binary links, through dpkg-shlibdeps. A static binary
# links none, but still loads glibc's character set modules and locales: libc6 of the version
# it was built with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(korvelt_static_pie)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dM -E -x c++ -include features.h /dev/null
                  OUTPUT_VARIABLE glibc_macros ERROR_QUIET)
  if(glibc_macros MATCHES "#define __GLIBC__ ([0-9]+)")
    set(glibc_version ${CMAKE_MATCH_1})
    string(REGEX MATCH "#define __GLIBC_MINOR__ ([0-9]+)" glibc_minor "${glibc_macros}")
    # The modules must come from the same glibc release: a static binary's dlopen cannot take
    # those of a newer one, as an upgrade of the system would bring.
    set(glibc_release ${glibc_version}.${CMAKE_MATCH_1})
    math(EXPR glibc_next "${CMAKE_MATCH_1} + 1")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${glibc_release}), libc6 (<< ${glibc_version}.${glibc_next})")
  endif()
endif()
include(CPack)

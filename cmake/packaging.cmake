# What `cmake --install` puts where, and the packages CPack makes of it: a
# Debian package from a POSIX build, a zip from the Windows cross build.
include(GNUInstallDirs)

set(JAMOPAD_MAINTAINER "The jamopad developers <jamopad@example.org>" CACHE STRING
    "The Debian package's Maintainer line")

set(CPACK_PACKAGE_NAME jamopad)
set(CPACK_PACKAGE_VENDOR "The jamopad developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter and viewer for 8x4x4 Hangul bitmap fonts")
set(CPACK_STRIP_FILES ON)

# Texts made in the build tree from the sources, then installed as they are.
set(package_files)
set(package_files_dir ${CMAKE_BINARY_DIR}/package-files)

# Gzipped as Debian does, without name or time, so that every build gives
# the same bytes.
function(install_gzipped source name destination)
    set(copy ${package_files_dir}/${name})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
        COMMAND gzip -9nf ${copy}
        DEPENDS ${source} VERBATIM)
    install(FILES ${copy}.gz DESTINATION ${destination})
    set(package_files ${package_files} ${copy}.gz PARENT_SCOPE)
endfunction()

# With CRLF line ends, for Notepad.
function(install_crlf source name destination)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    set(copy ${package_files_dir}/${name})
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${copy}
                -P ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
        DEPENDS ${source} ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake VERBATIM)
    install(FILES ${copy} DESTINATION ${destination})
    set(package_files ${package_files} ${copy} PARENT_SCOPE)
endfunction()

if(WIN32)
    # One folder to unzip: the programs at the top, beside the texts, which
    # get the extension Notepad opens.
    install(TARGETS jamopad jamofont RUNTIME DESTINATION .)
    install(FILES samples/unijamo.hfn DESTINATION samples)
    install_crlf(README.md README.txt .)
    install_crlf(LICENSE LICENSE.txt .)
    install_crlf(packaging/copyright COPYRIGHT.txt .)
    # The sample font's licence in full, from the build machine's Debian.
    install_crlf(/usr/share/common-licenses/GPL-2 GPL-2.txt .)
    add_custom_target(package_files ALL DEPENDS ${package_files})

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME jamopad-${PROJECT_VERSION}-win32)
    include(CPack)
    return()
endif()

install(TARGETS jamopad jamofont RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES samples/unijamo.hfn DESTINATION ${CMAKE_INSTALL_DATADIR}/jamopad/samples)
install_gzipped(doc/jamopad.1 jamopad.1 ${CMAKE_INSTALL_MANDIR}/man1)
install_gzipped(doc/jamofont.1 jamofont.1 ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install_gzipped(CHANGELOG.md changelog ${CMAKE_INSTALL_DOCDIR})
add_custom_target(package_files ALL DEPENDS ${package_files})

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${JAMOPAD_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary above it.
set(CPACK_PACKAGE_DESCRIPTION
    "jamopad converts an 8x4x4 Hangul bitmap font from the compact arrangement
(11,008 bytes) into the filled one (11,520 bytes), in which every glyph set
begins with an empty cell. jamofont draws such a font as a sheet or composes
Hangul text with it, in the terminal or as a PNG image, and exports it to BDF,
GNU Unifont .hex or either arrangement. A sample font derived from GNU Unifont
is included.")
include(CPack)

# What `cmake --install` puts where, and the packages CPack makes of it: a
# Debian package from a POSIX build, a zip from the Windows cross build.
include(GNUInstallDirs)

set(JAMOPAD_MAINTAINER "The jamopad developers <jamopad@example.org>" CACHE STRING
    "The Debian package's Maintainer line")

set(CPACK_PACKAGE_NAME jamopad)
set(CPACK_PACKAGE_VENDOR "The jamopad developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter and viewer for 8x4x4 Hangul bitmap fonts")
set(CPACK_STRIP_FILES ON)

# Made in the build tree, so that installing copies them as they are.
set(JAMOPAD_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)

if(WIN32)
    # One folder to unzip: the programs at the top, beside the texts.
    install(TARGETS jamopad jamofont RUNTIME DESTINATION .)
    install(FILES samples/unijamo.hfn DESTINATION samples)

    # Notepad wants CRLF; the names get the extension it opens.
    set(text_files
        README.md README.txt
        LICENSE LICENSE.txt
        packaging/copyright COPYRIGHT.txt
        /usr/share/common-licenses/GPL-2 GPL-2.txt)
    set(crlf_outputs)
    while(text_files)
        list(POP_FRONT text_files source name)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        set(output ${JAMOPAD_PACKAGE_FILES}/${name})
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${output}
                    -P ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
            DEPENDS ${source} ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake VERBATIM)
        list(APPEND crlf_outputs ${output})
        cmake_path(GET name PARENT_PATH folder)
        install(FILES ${output} DESTINATION ./${folder})
    endwhile()
    add_custom_target(package_files ALL DEPENDS ${crlf_outputs})

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME jamopad-${PROJECT_VERSION}-win32)
    include(CPack)
    return()
endif()

install(TARGETS jamopad jamofont RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES samples/unijamo.hfn DESTINATION ${CMAKE_INSTALL_DATADIR}/jamopad/samples)
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Compressed as Debian does, without name or time, so that every build gives
# the same bytes.
find_program(JAMOPAD_GZIP gzip REQUIRED)
set(gzip_outputs)
foreach(source IN ITEMS doc/jamopad.1 doc/jamofont.1 CHANGELOG.md)
    cmake_path(GET source FILENAME name)
    if(name STREQUAL "CHANGELOG.md")
        set(name changelog)
        set(destination ${CMAKE_INSTALL_DOCDIR})
    else()
        set(destination ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    set(output ${JAMOPAD_PACKAGE_FILES}/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source}
                ${JAMOPAD_PACKAGE_FILES}/${name}
        COMMAND ${JAMOPAD_GZIP} -9nf ${JAMOPAD_PACKAGE_FILES}/${name}
        DEPENDS ${source} VERBATIM)
    list(APPEND gzip_outputs ${output})
    install(FILES ${output} DESTINATION ${destination})
endforeach()
add_custom_target(package_files ALL DEPENDS ${gzip_outputs})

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

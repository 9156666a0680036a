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

# The Debian package that holds the file a name given to the compiler's
# -print-file-name stands for, as "name version", and its copyright file.
# Empty where that can't be told (no dpkg, or a library of no package).
function(debian_package_of library package_var copyright_var)
    set(${package_var} "" PARENT_SCOPE)
    set(${copyright_var} "" PARENT_SCOPE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        return()
    endif()
    file(REAL_PATH ${path} path)
    execute_process(COMMAND dpkg-query -S ${path} OUTPUT_VARIABLE owners
                    RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT owners MATCHES "^([^:, \n]+)(:[^:, \n]+)?: ")
        return()
    endif()
    set(name ${CMAKE_MATCH_1})
    execute_process(COMMAND dpkg-query -W -f=${version_format} ${name}
                    OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND EXISTS /usr/share/doc/${name}/copyright)
        file(REAL_PATH /usr/share/doc/${name}/copyright copyright)
        set(${package_var} "${name} ${version}" PARENT_SCOPE)
        set(${copyright_var} ${copyright} PARENT_SCOPE)
    endif()
endfunction()
set(version_format "\${Version}")

if(WIN32)
    # One folder to unzip: the programs at the top, beside the texts, which
    # get the extension Notepad opens.
    install(TARGETS jamopad jamofont RUNTIME DESTINATION .)
    install(FILES samples/unijamo.hfn DESTINATION samples)
    # The composer for firmware, as it is: C compilers take its LF line ends.
    install(FILES c/jamo_compose.h DESTINATION c)
    # The Arduino library, as its own zip for the IDE's Add .ZIP Library.
    if(JAMOHANGUL_ZIP)
        install(FILES ${JAMOHANGUL_ZIP} DESTINATION arduino)
    endif()
    install_crlf(README.md README.txt .)
    install_crlf(LICENSE LICENSE.txt .)
    # The sample font's licence in full, from the build machine's Debian.
    install_crlf(/usr/share/common-licenses/GPL-2 GPL-2.txt .)

    # The run-time code the tool chain links into both programs: the
    # copyright files of the Debian packages it comes from, as they are,
    # and the GPL-3 text that GCC's points to.
    debian_package_of(libmingwex.a mingw_package mingw_copyright)
    debian_package_of(libstdc++.a gcc_package gcc_copyright)
    debian_package_of(libgcc.a libgcc_package libgcc_copyright)
    # libspng and zlib, compiled into jamofont.exe: the copyright files of
    # libspng's Debian source and of the package libz.a came from.
    debian_package_of(libz.a zlib_package zlib_copyright)
    file(STRINGS ${JAMOFONT_SPNG_SOURCE}/.debian-version spng_version LIMIT_COUNT 1)
    set(spng_package "libspng ${spng_version} (Debian's source package)")
    file(STRINGS ${JAMOFONT_WOFF2_SOURCE}/.debian-version woff2_version LIMIT_COUNT 1)
    set(woff2_package "woff2 ${woff2_version} (Debian's source package)")
    file(STRINGS ${JAMOFONT_BROTLI_SOURCE}/.debian-version brotli_version LIMIT_COUNT 1)
    set(brotli_package "brotli ${brotli_version} (Debian's source package)")
    if(mingw_copyright AND gcc_copyright AND libgcc_copyright STREQUAL gcc_copyright AND
       zlib_copyright)
        install_crlf(${mingw_copyright} licenses/mingw-w64.txt licenses)
        install_crlf(${gcc_copyright} licenses/gcc.txt licenses)
        install_crlf(/usr/share/common-licenses/GPL-3 licenses/GPL-3.txt licenses)
        install_crlf(${JAMOFONT_SPNG_SOURCE}/debian/copyright licenses/libspng.txt licenses)
        install_crlf(${zlib_copyright} licenses/zlib.txt licenses)
        install_crlf(${JAMOFONT_WOFF2_SOURCE}/debian/copyright licenses/woff2.txt licenses)
        install_crlf(${JAMOFONT_BROTLI_SOURCE}/debian/copyright licenses/brotli.txt licenses)
        if(NOT libgcc_package STREQUAL gcc_package)
            string(APPEND gcc_package " and ${libgcc_package}")
        endif()
        set(copyright ${package_files_dir}/COPYRIGHT.txt)
        add_custom_command(OUTPUT ${copyright}
            COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/packaging/copyright
                    -DOUT=${copyright} "-DMINGW_PACKAGE=${mingw_package}"
                    "-DGCC_PACKAGE=${gcc_package}" "-DSPNG_PACKAGE=${spng_package}"
                    "-DZLIB_PACKAGE=${zlib_package}" "-DWOFF2_PACKAGE=${woff2_package}"
                    "-DBROTLI_PACKAGE=${brotli_package}"
                    -P ${PROJECT_SOURCE_DIR}/packaging/zip-copyright.cmake
            DEPENDS packaging/copyright packaging/zip-copyright.cmake VERBATIM)
        install(FILES ${copyright} DESTINATION .)
        list(APPEND package_files ${copyright})
    else()
        message(WARNING "The Debian packages of the MinGW-w64 runtime, of GCC's "
                        "run-time libraries and of zlib can't be told (dpkg-query -S): "
                        "the zip will lack their licences and its COPYRIGHT.txt")
    endif()

    # The pictures the README shows, and both manuals as text, for a host
    # without man.
    file(GLOB pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.png)
    install(FILES ${pictures} DESTINATION doc)
    # The pages the README links, where its links lead.
    file(GLOB pages RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.md)
    foreach(page IN LISTS pages ITEMS tests/README.md bench/README.md)
        cmake_path(GET page PARENT_PATH folder)
        install_crlf(${page} ${page} ${folder})
    endforeach()
    find_program(JAMOPAD_GROFF groff)
    if(JAMOPAD_GROFF)
        foreach(page jamopad jamofont)
            set(text ${package_files_dir}/doc/${page}.txt)
            add_custom_command(OUTPUT ${text}
                COMMAND ${CMAKE_COMMAND} -DGROFF=${JAMOPAD_GROFF}
                        -DIN=${PROJECT_SOURCE_DIR}/doc/${page}.1 -DOUT=${text}
                        -P ${PROJECT_SOURCE_DIR}/packaging/manual-text.cmake
                DEPENDS doc/${page}.1 packaging/manual-text.cmake VERBATIM)
            install(FILES ${text} DESTINATION doc)
            list(APPEND package_files ${text})
        endforeach()
    else()
        message(WARNING "groff (Debian's groff-base) not found: the zip will lack "
                        "the manuals as text")
    endif()
    add_custom_target(package_files ALL DEPENDS ${package_files})

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME jamopad-${PROJECT_VERSION}-win32)
    # One time for every entry of the zip (cpack-zip.cmake).
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-zip.cmake)
    include(CPack)
    return()
endif()

install(TARGETS jamopad jamofont RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES samples/unijamo.hfn DESTINATION ${CMAKE_INSTALL_DATADIR}/jamopad/samples)
install(FILES c/jamo_compose.h DESTINATION ${CMAKE_INSTALL_DATADIR}/jamopad/c)
install(FILES ${JAMOHANGUL_ZIP} DESTINATION ${CMAKE_INSTALL_DATADIR}/jamopad/arduino)
install_gzipped(doc/jamopad.1 jamopad.1 ${CMAKE_INSTALL_MANDIR}/man1)
install_gzipped(doc/jamofont.1 jamofont.1 ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures the README shows, beside it, where its links find them.
file(GLOB pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.png)
install(FILES ${pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
# The pages the README links, where its links lead.
file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.md)
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
install(FILES tests/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/tests)
install(FILES bench/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/bench)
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
GNU Unifont .hex, either arrangement or a C header for firmware, beside which
goes jamo_compose.h, a composer in C for microcontrollers, also as the
Arduino library JamoHangul. A sample font derived from GNU Unifont is
included.")
include(CPack)

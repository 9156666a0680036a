# The real-mode DOS build, which the dos preset selects (JAMOPAD_DOS): the
# converter as JAMOPAD.COM for DOS 3.3 or later on a 386 or later, its
# tests under DOSBox, and its zip.  GCC's -m16 makes 32-bit code that runs
# in real mode; the program is linked freestanding by GNU ld with the
# project's own script and copied out flat, to be loaded at offset 0x100.
set(dos_compile_options
    -m16 -march=i386 -Oz -fomit-frame-pointer -ffreestanding -fno-pic -fno-stack-protector
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics -mpreferred-stack-boundary=2
    -mregparm=3 -ffunction-sections -fdata-sections)
set(dos_linker_script ${PROJECT_SOURCE_DIR}/src/common/host_dos.ld)

# NAME.elf linked from SOURCES, and COM_NAME, its flat image, beside it.
function(add_dos_program name com_name)
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${dos_compile_options})
    target_link_libraries(${name} PRIVATE jamopad_options)
    target_link_options(${name} PRIVATE -m16 -nostdlib -static -Wl,-T,${dos_linker_script}
        -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments
        -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${dos_linker_script})
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}>
                ${CMAKE_CURRENT_BINARY_DIR}/${com_name}
        BYPRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/${com_name} VERBATIM)
endfunction()

add_dos_program(jamopad_dos JAMOPAD.COM
    src/jamopad/main.cpp src/jamopad/converter.cpp src/jamopad/path_parts.cpp
    src/common/visible_text.cpp src/common/host_dos.cpp src/common/host_dos_streams.cpp)

if(JAMOPAD_TESTS)
    enable_testing()
    add_subdirectory(tests/dos)
endif()

# The DOS zip: one folder, JAMOPAD, with the program and its texts in 8.3
# names and CR LF line ends, for DOS's own tools.
set(dos_package_files ${CMAKE_CURRENT_BINARY_DIR}/package-files)
set(dos_texts)
foreach(text packaging/dos-readme.txt:README.TXT LICENSE:LICENSE.TXT)
    string(REPLACE ":" ";" text ${text})
    list(GET text 0 source)
    list(GET text 1 name)
    add_custom_command(OUTPUT ${dos_package_files}/${name}
        COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source}
                -DOUT=${dos_package_files}/${name} -P ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake VERBATIM)
    list(APPEND dos_texts ${dos_package_files}/${name})
endforeach()
add_custom_target(dos_package_files ALL DEPENDS ${dos_texts})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/JAMOPAD.COM ${dos_texts} DESTINATION JAMOPAD)

set(CPACK_PACKAGE_NAME jamopad)
set(CPACK_PACKAGE_VENDOR "The jamopad developers")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME jamopad-${PROJECT_VERSION}-dos)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# One time for every entry of the zip (cpack-zip.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-zip.cmake)
include(CPack)

# Cross-builds the 32-bit Windows console program with MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(JAMOPAD_MINGW_TARGET i686-w64-mingw32)

# Named variants first: the unsuffixed names follow whatever the system's
# alternatives point at.  Both variants link statically to system DLLs only.
find_program(CMAKE_C_COMPILER NAMES ${JAMOPAD_MINGW_TARGET}-gcc-posix ${JAMOPAD_MINGW_TARGET}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${JAMOPAD_MINGW_TARGET}-g++-posix ${JAMOPAD_MINGW_TARGET}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${JAMOPAD_MINGW_TARGET}-windres)

# Libraries, headers and packages come from the target's tree only, never
# from the build machine's; programs (Python, Wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${JAMOPAD_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets ctest run the .exe files where Wine is at hand.
find_program(JAMOPAD_WINE NAMES wine)
if(JAMOPAD_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${JAMOPAD_WINE})
endif()

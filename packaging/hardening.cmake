# Debian's hardening flags, for the package build alone (cmake -C): the test
# builds keep the plain ones.  Fortified calls and the stack protector end in
# the C library, so the converter still needs nothing else.
set(CMAKE_C_FLAGS "-D_FORTIFY_SOURCE=2 -fstack-protector-strong" CACHE STRING "")
set(CMAKE_CXX_FLAGS "-D_FORTIFY_SOURCE=2 -fstack-protector-strong" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-Wl,-z,relro,-z,now" CACHE STRING "")

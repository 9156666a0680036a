# Makes the zip's COPYRIGHT.txt from packaging/copyright (IN): the GPL-2 text
# is the zip's own GPL-2.txt, not a file of a Debian system, and a paragraph
# for the MinGW-w64 and GCC run-time code that the build links into both
# programs is added, naming the Debian packages it came from
# (MINGW_PACKAGE, GCC_PACKAGE, each "name version").  CRLF line ends, for
# Notepad, as crlf.cmake gives the other texts.
file(READ ${IN} text)
set(debian_pointer [=[
 On Debian systems, the complete text of the GNU General Public License
 version 2 can be found in "/usr/share/common-licenses/GPL-2".]=])
string(FIND "${text}" "${debian_pointer}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${IN} no longer points to /usr/share/common-licenses/GPL-2 "
                        "as this script expects: mend the script")
endif()
string(REPLACE "${debian_pointer}" [=[
 The complete text of the GNU General Public License version 2 is in
 GPL-2.txt, beside this file.]=] text "${text}")
string(APPEND text "
Files: jamopad.exe jamofont.exe
Copyright: 2009-2016 the mingw-w64 project, and the others that
           licenses/mingw-w64.txt names
           Free Software Foundation, Inc., and the others that
           licenses/gcc.txt names
License: MinGW-w64-runtime and GCC-runtime
Comment: The build links both programs statically with the MinGW-w64
 runtime (its start-up code, libmingwex and winpthreads) and with GCC's
 run-time libraries (libgcc, and libstdc++ in jamofont.exe). The files in
 licenses/ are the copyright files of the Debian packages they came from,
 as they are:
 .
 licenses/mingw-w64.txt: ${MINGW_PACKAGE}
 licenses/gcc.txt: ${GCC_PACKAGE}

License: MinGW-w64-runtime
 The licences of the MinGW-w64 runtime, the Zope Public License 2.1 for
 much of it, public domain and other permissive licences for the rest, are
 given in full in licenses/mingw-w64.txt, with the files each covers.

License: GCC-runtime
 libgcc and libstdc++ are under the GNU General Public License, version 3 or
 later, with the GCC Runtime Library Exception, version 3.1, which lets a
 program compiled with GCC be distributed under terms of its own choice.
 licenses/gcc.txt gives the exception in full and the files each licence
 covers; licenses/GPL-3.txt is the text of the licence, where that file
 points to /usr/share/common-licenses/GPL-3.
")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

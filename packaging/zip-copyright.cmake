# Makes the zip's COPYRIGHT.txt from packaging/copyright (IN): the GPL-2 text
# is the zip's own GPL-2.txt, not a file of a Debian system, and a paragraph
# for the MinGW-w64 and GCC run-time code that the build links into both
# programs is added, naming the Debian packages it came from
# (MINGW_PACKAGE, GCC_PACKAGE, each "name version"), and paragraphs for
# libspng and zlib, compiled into jamofont.exe (SPNG_PACKAGE, ZLIB_PACKAGE),
# and for woff2 and Brotli (WOFF2_PACKAGE, BROTLI_PACKAGE).  CRLF line ends, for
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

Files: spng/spng.c spng/spng.h
Copyright: 2018-2022 Randy <randy408@protonmail.com>
           1995-2019 The PNG Reference Library Authors
           2018-2019 Cosmin Truta
           2000-2002, 2004, 2006-2018 Glenn Randers-Pehrson
           1996-1997 Andreas Dilger
           1995-1996 Guy Eric Schalnat, Group 42, Inc
           2017-2018 Arm Holdings
License: BSD-2-Clause and libpng-2.0
Comment: libspng, the PNG reader and writer, is compiled into
 jamofont.exe from ${SPNG_PACKAGE}. licenses/libspng.txt is that
 source package's copyright file, as it is, with both licences in full.

Files: adler32.c compress.c crc32.c deflate.c inffast.c inflate.c inftrees.c
 trees.c uncompr.c zutil.c zlib.h zconf.h
Copyright: 1995-2022 Jean-loup Gailly and Mark Adler
License: Zlib
Comment: zlib, which libspng inflates and deflates with, is linked into
 jamofont.exe statically, from ${ZLIB_PACKAGE}. licenses/zlib.txt is that
 package's copyright file, as it is, with the licence in full.

Files: woff2/src/*
Copyright: 2013-2017 the WOFF2 Authors
           2013-2017 Google Inc.
License: Expat
Comment: Google's WOFF2 encoder, which writes the web fonts, is compiled
 into jamofont.exe from ${WOFF2_PACKAGE}. licenses/woff2.txt is that
 source package's copyright file, as it is, with the licence in full.

Files: brotli/c/*
Copyright: 2009, 2010, 2013-2015 by the Brotli Authors
License: MIT
Comment: Brotli, which the WOFF2 encoder compresses with, is compiled into
 jamofont.exe from ${BROTLI_PACKAGE}. licenses/brotli.txt is that source
 package's copyright file, as it is, with the licence in full.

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

License: BSD-2-Clause
 The BSD 2-clause licence of libspng, given in full in licenses/libspng.txt.

License: libpng-2.0
 The PNG Reference Library licence, version 2, of the parts of libspng that
 come from libpng, given in full in licenses/libspng.txt.

License: Zlib
 The zlib licence, given in full in licenses/zlib.txt.

License: Expat
 The Expat (MIT) licence of woff2, given in full in licenses/woff2.txt.

License: MIT
 The MIT licence of Brotli, given in full in licenses/brotli.txt.
")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

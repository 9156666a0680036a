# Makes the zip's COPYRIGHT.txt: the zip's own paragraphs for the files it
# holds, then the licences' paragraphs of packaging/copyright (IN), whose
# texts are the same, with the GPL-2 text pointed to as the zip's own
# GPL-2.txt, not a file of a Debian system; the sample font's paragraph and
# CLI11's notice come from there too.  jamofont.exe's paragraph names the
# Debian packages that the MinGW-w64 and GCC run-time code linked into both
# programs came from (MINGW_PACKAGE, GCC_PACKAGE, each "name version"), and
# those of libspng and zlib, compiled into jamofont.exe (SPNG_PACKAGE,
# ZLIB_PACKAGE), and of woff2 and Brotli (WOFF2_PACKAGE, BROTLI_PACKAGE).
# CRLF line ends, for Notepad, as crlf.cmake gives the
# other texts.
file(READ ${IN} debian)
# The stand-alone licence paragraphs close the file, after every Files one.
string(FIND "${debian}" "\n\nLicense: " at)
if(at EQUAL -1)
    message(FATAL_ERROR "${IN} has no stand-alone License paragraph: mend the script")
endif()
math(EXPR at "${at} + 2")
string(SUBSTRING "${debian}" ${at} -1 licences)
string(FIND "${licences}" "\nFiles: " files_after)
if(NOT files_after EQUAL -1)
    message(FATAL_ERROR "${IN} has a Files paragraph after its licences: mend the script")
endif()
set(debian_pointer [=[
 On Debian systems, the complete text of the GNU General Public License
 version 2 can be found in "/usr/share/common-licenses/GPL-2".]=])
string(FIND "${licences}" "${debian_pointer}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${IN} no longer points to /usr/share/common-licenses/GPL-2 "
                        "as this script expects: mend the script")
endif()
string(REPLACE "${debian_pointer}" [=[
 The complete text of the GNU General Public License version 2 is in
 GPL-2.txt, beside this file.]=] licences "${licences}")
# The CLI11 notice as packaging/copyright gives it, which is Debian's.
string(REGEX MATCH "\nFiles: include/CLI/\\*\nCopyright: [^\n]*" cli11 "${debian}")
if(NOT cli11)
    message(FATAL_ERROR "${IN} has no paragraph for CLI11's headers: mend the script")
endif()
string(REGEX REPLACE ".*\nCopyright: " "" cli11 "${cli11}")
# The sample font's paragraph, which says where its glyphs come from.
string(REGEX MATCH "\nFiles: samples/unijamo.hfn\n.*\nLicense: GPL-2\\+ with Font exception or OFL-1.1\n[^\n]*\n[^\n]*\n[^\n]*\n" sample "${debian}")
if(NOT sample)
    message(FATAL_ERROR "${IN} has no paragraph for the sample font: mend the script")
endif()
string(SUBSTRING "${sample}" 1 -1 sample)
set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: jamopad
Comment: The copyright of what this zip holds: jamopad's two programs for
 Windows, their manuals, the composer for firmware and the sample font.
 Both programs have the MinGW-w64 and GCC run-time code linked in, and
 jamofont.exe CLI11, libspng, zlib, woff2 and Brotli as well: their
 paragraphs name each,
 and licenses/ holds the licences in full.

Files: *
Copyright: 2026 The jamopad developers
License: MIT

Files: c/jamo_compose.h
Copyright: 2026 The jamopad developers
License: 0BSD
Comment: The composer for firmware, to be copied into firmware of any
 licence.

${sample}
Files: jamopad.exe
Copyright: 2026 The jamopad developers
           2009-2016 the mingw-w64 project, and the others that
           licenses/mingw-w64.txt names
           Free Software Foundation, Inc., and the others that
           licenses/gcc.txt names
License: MIT and MinGW-w64-runtime and GCC-runtime
Comment: The converter, linked statically with the MinGW-w64 runtime
 (its start-up code, libmingwex and winpthreads) and with libgcc; see
 jamofont.exe's paragraph for where they came from.

Files: jamofont.exe
Copyright: 2026 The jamopad developers
           ${cli11}
           2018-2022 Randy <randy408@protonmail.com>
           1995-2019 The PNG Reference Library Authors
           2018-2019 Cosmin Truta
           2000-2002, 2004, 2006-2018 Glenn Randers-Pehrson
           1996-1997 Andreas Dilger
           1995-1996 Guy Eric Schalnat, Group 42, Inc
           2017-2018 Arm Holdings
           1995-2022 Jean-loup Gailly and Mark Adler
           2013-2017 the WOFF2 Authors
           2013-2017 Google Inc.
           2009, 2010, 2013-2015 by the Brotli Authors
           2009-2016 the mingw-w64 project, and the others that
           licenses/mingw-w64.txt names
           Free Software Foundation, Inc., and the others that
           licenses/gcc.txt names
License: MIT and BSD-3-clause and BSD-2-Clause and libpng-2.0 and Zlib and
 Expat and MinGW-w64-runtime and GCC-runtime
Comment: The companion, with the code of others in it:
 .
 CLI11, the command-line parser (BSD-3-clause), compiled in from its
 headers as Debian's libcli11-dev has them.
 .
 libspng, the PNG reader and writer (BSD-2-Clause, and libpng-2.0 for
 the parts that come from libpng), compiled in from spng.c and spng.h of
 ${SPNG_PACKAGE}. licenses/libspng.txt is that source package's
 copyright file, as it is, with both licences in full.
 .
 zlib, which libspng inflates and deflates with (Zlib), linked in
 statically from ${ZLIB_PACKAGE}. licenses/zlib.txt is that package's
 copyright file, as it is, with the licence in full.
 .
 Google's WOFF2 encoder, which writes the web fonts (Expat), compiled in
 from ${WOFF2_PACKAGE}. licenses/woff2.txt is that source package's
 copyright file, as it is, with the licence in full.
 .
 Brotli, which the WOFF2 encoder compresses with (MIT), compiled in from
 ${BROTLI_PACKAGE}. licenses/brotli.txt is that source package's
 copyright file, as it is, with the licence in full.
 .
 The MinGW-w64 runtime (its start-up code, libmingwex and winpthreads) and
 GCC's run-time libraries (libgcc and libstdc++), linked in statically.
 The files in licenses/ are the copyright files of the Debian packages
 they came from, as they are:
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

License: BSD-2-Clause
 The BSD 2-clause licence of libspng, given in full in licenses/libspng.txt.

License: libpng-2.0
 The PNG Reference Library licence, version 2, of the parts of libspng that
 come from libpng, given in full in licenses/libspng.txt.

License: Zlib
 The zlib licence, given in full in licenses/zlib.txt.

License: Expat
 The Expat (MIT) licence of woff2, given in full in licenses/woff2.txt.
")
string(APPEND text "\n${licences}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

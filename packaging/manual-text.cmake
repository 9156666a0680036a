# Renders the man page IN as plain UTF-8 text in OUT, with CRLF line ends,
# for a host without man: groff (GROFF) with the man macros, 78 columns,
# no hyphenation (a broken word would carry U+2010), and grotty without
# bold, underline or colour, so that only the characters are left.
execute_process(
    COMMAND ${GROFF} -man -k -Tutf8 -rLL=78n -rHY=0 -P-cbou ${IN}
    OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "groff could not render ${IN} (${status}): ${warnings}")
endif()
if(NOT warnings STREQUAL "")
    message(WARNING "groff, rendering ${IN}: ${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

# Zips the library folder LIBRARY into ZIP with the same bytes on every
# build and host: the entries in byte order of their names, directories
# too; every entry of the time DATE (seconds since 1970, UTC, no earlier
# than 1980, which a zip's DOS time can't go below), read as UTC whatever
# the host's zone; 644 and 755 whatever the umask; and no extra fields
# (zip -X), which would carry the owner and the times of this machine.
# The folder is copied to STAGING beside ZIP for that, so that the build
# tree's own files keep their times.
#
#   cmake -DZIP_PROGRAM=zip -DLIBRARY=DIR/JamoHangul -DZIP=OUT.zip
#         -DSTAGING=DIR -DDATE=SECONDS -P zip.cmake
foreach(variable ZIP_PROGRAM LIBRARY ZIP STAGING DATE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "zip.cmake: no ${variable}")
    endif()
endforeach()
if(DATE LESS 315532800)
    set(DATE 315532800)
endif()
cmake_path(GET LIBRARY FILENAME top)

file(REMOVE_RECURSE ${STAGING})
file(MAKE_DIRECTORY ${STAGING})
file(COPY ${LIBRARY} DESTINATION ${STAGING}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${STAGING} ${STAGING}/${top}/*)
list(APPEND entries ${top})
list(SORT entries)
set(names)
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${STAGING}/${entry})
        string(APPEND entry /)
    endif()
    list(APPEND names ${entry})
endforeach()

# The time, set after the copy and read back in UTC by zip.
execute_process(COMMAND touch -h -d @${DATE} ${names}
                WORKING_DIRECTORY ${STAGING} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "zip.cmake: touch failed")
endif()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${ZIP_PROGRAM} -X -q -9 ${ZIP} ${names}
                WORKING_DIRECTORY ${STAGING} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${ZIP})
    message(FATAL_ERROR "zip.cmake: ${ZIP_PROGRAM} failed (${status})")
endif()

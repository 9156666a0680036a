# Read by cpack before it zips (CPACK_PROJECT_CONFIG_FILE): every entry of
# the time SOURCE_DATE_EPOCH gives, else of 1980-01-01, the first a zip can
# hold, read as UTC whatever the host's zone, so that two builds of the same
# sources zip the same bytes; and every folder of one mode.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} 315532800)
endif()
set(ENV{TZ} UTC0)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-folders.cmake)

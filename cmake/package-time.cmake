# Read by cpack before it packs: every file and archive gets the time of the last commit, so
# that one commit gives the same packages wherever and whenever it is built. A
# SOURCE_DATE_EPOCH already set (by a distribution's build) is left as it is.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${CPACK_LOCOMOTIVE_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE last_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(last_commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${last_commit_time}")
    endif()
endif()

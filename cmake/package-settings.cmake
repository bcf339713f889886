# Read by cpack before each package: which components go into it, and the file times.
# SPDX-License-Identifier: MIT

# Debian: the program in /usr/games, its copyright and changelog in the documentation
# directory. RPM: the program in /usr/bin and the licence where RPM distributions keep it.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL debian_program documents debian_documents)
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_COMPONENTS_ALL program documents rpm_documents)
endif()

# Every file and archive gets the time of the last commit, so that one commit gives the same
# packages wherever and whenever it is built. A SOURCE_DATE_EPOCH already set (by a
# distribution's build) is left as it is.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${CPACK_LOCOMOTIVE_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE last_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(last_commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${last_commit_time}")
    endif()
endif()

# Read by cpack before each package: which components go into it, the file times, and the tools
# the package needs, so that a missing one is an error and not a package without them.
# SPDX-License-Identifier: MIT

# Fails, naming the Debian package that has it, where a tool the package needs is missing.
function(require_program program debian_package what)
    find_program(found_${program} ${program})
    if(NOT found_${program})
        message(FATAL_ERROR "The ${CPACK_GENERATOR} package needs ${program}, ${what} "
                            "(Debian and Ubuntu: apt-get install ${debian_package})")
    endif()
endfunction()

# Debian: the program in /usr/games, its copyright and changelog in the documentation
# directory. RPM: the program in /usr/bin and the licence where RPM distributions keep it.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL debian_program documents debian_documents)
    # Without them CPack makes a package that declares no dependencies, with a warning.
    require_program(file file "to find the programs to declare dependencies for")
    require_program(dpkg-shlibdeps dpkg-dev "to declare the libraries the program needs")
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_COMPONENTS_ALL program documents rpm_documents)
    require_program(rpmbuild rpm "to build the package")
endif()

# Every file and archive gets the time of the last commit, so that one commit gives the same
# packages wherever and whenever it is built. A SOURCE_DATE_EPOCH already set (by a
# distribution's build) is left as it is. Without the history (an unpacked source release) the
# newest time of the sources' files stands in: the source release gives all of them the
# commit's.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${CPACK_LOCOMOTIVE_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE last_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT last_commit_time MATCHES "^[0-9]+$")
        set(last_commit_time 0)
        file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${CPACK_LOCOMOTIVE_SOURCE_DIR}"
            "${CPACK_LOCOMOTIVE_SOURCE_DIR}/*")
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "^(build[^/]*|out|\\.git)/")
                file(TIMESTAMP "${CPACK_LOCOMOTIVE_SOURCE_DIR}/${source}" time "%s" UTC)
                if(time GREATER last_commit_time)
                    set(last_commit_time ${time})
                endif()
            endif()
        endforeach()
        message(STATUS "No git history: the packages' file times are those of the newest source "
                       "file, ${last_commit_time} (SOURCE_DATE_EPOCH sets others)")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${last_commit_time}")
endif()

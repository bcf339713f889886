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
# distribution's build) is left as it is. Git is asked only in the project's own clone; without
# it (an unpacked source release, also one inside another project's clone, whose last commit is
# not this one) the commit's time is the one git archive wrote into source-date-epoch.txt.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    include("${CPACK_LOCOMOTIVE_SOURCE_DIR}/cmake/own-clone.cmake")
    locomotive_own_clone("${CPACK_LOCOMOTIVE_SOURCE_DIR}" clone)
    set(last_commit_time)
    if(clone)
        execute_process(COMMAND git -C "${CPACK_LOCOMOTIVE_SOURCE_DIR}" log -1 --format=%ct
            OUTPUT_VARIABLE last_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    else()
        file(STRINGS "${CPACK_LOCOMOTIVE_SOURCE_DIR}/cmake/source-date-epoch.txt" last_commit_time
            LIMIT_COUNT 1)
    endif()
    if(NOT last_commit_time MATCHES "^[0-9]+$")
        # The build's own times would make every package differ.
        message(FATAL_ERROR "The packages take their file times from the last commit, which needs "
                            "git (Debian and Ubuntu: apt-get install git) and the sources' history, "
                            "or a source release; without them, set SOURCE_DATE_EPOCH to the time "
                            "to give the files")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${last_commit_time}")
endif()

# Run by cpack for the package_source target: makes the source release,
# locomotive-<version>.tar.gz, with git archive. It holds the tracked files as the last commit
# has them, under locomotive-<version>/, each with the commit's time, owned by root, in git's
# order: the same bytes from any clone of the commit. Changes not committed are left out.
# SPDX-License-Identifier: MIT
set(sources "${CPACK_LOCOMOTIVE_SOURCE_DIR}")
include("${sources}/cmake/own-clone.cmake")
locomotive_own_clone("${sources}" clone)
if(NOT clone)
    message(FATAL_ERROR "The source release is made from a git clone of the project (Debian and "
                        "Ubuntu: apt-get install git): it holds the files the last commit tracks. "
                        "${sources} is none; an unpacked source release is one already")
endif()

set(release "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.tar.gz")
file(MAKE_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
# Settings of the user's own that would change the files' modes or line ends, set as git's
# defaults on every system.
execute_process(COMMAND git -C "${sources}" -c tar.umask=022 -c core.autocrlf=false
                        archive --format=tar.gz --prefix=${CPACK_PACKAGE_FILE_NAME}/
                        --output=${release} HEAD
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "git archive could not write ${release}")
endif()
execute_process(COMMAND git -C "${sources}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT changed STREQUAL "")
    message(WARNING "The source release holds the last commit's files, without these changes, "
                    "which are not committed:\n${changed}")
endif()
# CPack copies it to the build directory from 3.19 on; the plain route's older CMake does not.
set(CPACK_EXTERNAL_BUILT_PACKAGES "${release}")
if(CMAKE_VERSION VERSION_LESS 3.19)
    file(COPY "${release}" DESTINATION "${CPACK_PACKAGE_DIRECTORY}")
endif()

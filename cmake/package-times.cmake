# Run by cpack once the files of a package are staged, before it is made: gives each of them the
# time of now, which the package's SOURCE_DATE_EPOCH then clamps to the commit's. A file copied
# with its own time (the licence) keeps it otherwise where it is older than the commit, as in a
# clone checked out before its last commit, and the RPM would differ from another clone's.
# SPDX-License-Identifier: MIT
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
    if(NOT IS_SYMLINK "${path}")
        file(TOUCH_NOCREATE "${path}")
    endif()
endforeach()

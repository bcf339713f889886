# Run by the install before it puts any file in place: notes, in install_directories.txt in the
# build directory, the staging directory (DESTDIR) of this install and the directories it is
# about to make, for the uninstall target.
# SPDX-License-Identifier: MIT
set(manifest "${locomotive_build_dir}/install_manifest.txt")
set(record "${locomotive_build_dir}/install_directories.txt")

# The manifest CMake writes holds the paths without DESTDIR: the uninstall needs it to find the
# staged files and not those of the same name in the real prefix. Absolute, for the uninstall
# runs in the build directory and a relative DESTDIR means one below the install's own.
set(destdir "$ENV{DESTDIR}")
if(NOT destdir STREQUAL "")
    get_filename_component(destdir "${destdir}" ABSOLUTE)
    string(REGEX REPLACE "/+$" "" destdir "${destdir}")
endif()
set(prefix "${destdir}${CMAKE_INSTALL_PREFIX}")

# The directories an earlier install into the same place made are this one's too; the notes
# of one into another place are forgotten with its manifest, which this install replaces.
# The notes: DESTDIR=<the staging directory, or nothing>, the prefix, then the directories.
set(made)
if(EXISTS "${record}")
    file(READ "${record}" notes)
    string(FIND "${notes}" "\n" end)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${notes}" ${end} -1 notes)
    string(FIND "${notes}" "\n" end)
    string(SUBSTRING "${notes}" 0 ${end} earlier_prefix)
    if(earlier_prefix STREQUAL prefix)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${notes}" ${end} -1 made)
    endif()
endif()
# Removed, not rewritten: a file an install as root left here is the root's, and the user may
# remove it from the build directory but not write to it.
file(REMOVE "${record}" "${manifest}")

foreach(destination IN LISTS locomotive_destinations)
    if(IS_ABSOLUTE "${destination}")
        set(directory "${destdir}${destination}")
    else()
        set(directory "${prefix}/${destination}")
    endif()
    # From the destination up, each directory not there yet.
    while(NOT EXISTS "${directory}")
        string(FIND "\n${made}" "\n${directory}\n" noted)
        if(noted LESS 0)
            string(APPEND made "${directory}\n")
        endif()
        get_filename_component(parent "${directory}" DIRECTORY)
        if(parent STREQUAL directory)
            break()
        endif()
        set(directory "${parent}")
    endwhile()
endforeach()
file(WRITE "${record}" "DESTDIR=${destdir}\n${prefix}\n${made}")

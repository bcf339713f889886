# Run by the install before it puts any file in place: notes, in install_directories.txt in the
# build directory, the directories the install is about to make, for the uninstall target.
# SPDX-License-Identifier: MIT
set(manifest "${locomotive_build_dir}/install_manifest.txt")
set(record "${locomotive_build_dir}/install_directories.txt")
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# The directories an earlier install into the same prefix made are this one's too; the notes
# of one into another prefix are forgotten with its manifest, which this install replaces.
set(made)
set(earlier_prefix)
if(EXISTS "${record}")
    file(READ "${record}" notes)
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
        set(directory "$ENV{DESTDIR}${destination}")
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
file(WRITE "${record}" "${prefix}\n${made}")

# The uninstall target's script: cmake -D BUILD_DIR=<build directory> -P uninstall.cmake.
# Removes the files of the last install from that build directory, in the staging directory
# (DESTDIR) it went to if it had one, then the directories it made that are empty then. The
# paths are taken line by line and never split as a CMake list, so that a space or a quote in
# them changes nothing.
# SPDX-License-Identifier: MIT
set(manifest "${BUILD_DIR}/install_manifest.txt")
set(record "${BUILD_DIR}/install_directories.txt")
if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "Nothing to uninstall: no ${manifest}, which an install writes")
endif()

# Calls `function` with each line of `text` in turn, from the line numbered `first` (0 the
# first).
function(for_each_line text first function)
    set(number 0)
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\n" end)
        if(end LESS 0)
            string(LENGTH "${text}" end)
        endif()
        string(SUBSTRING "${text}" 0 ${end} line)
        string(LENGTH "${text}" length)
        if(end LESS length)
            math(EXPR end "${end} + 1")
        endif()
        string(SUBSTRING "${text}" ${end} -1 text)
        if(number GREATER_EQUAL first AND NOT line STREQUAL "")
            cmake_language(CALL ${function} "${line}")
        endif()
        math(EXPR number "${number} + 1")
    endwhile()
endfunction()

function(remove_file path)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
        if(EXISTS "${path}" OR IS_SYMLINK "${path}")
            message(SEND_ERROR "Could not remove ${path}")
        endif()
    endif()
endfunction()

# A directory that holds anything, such as a file another program put there since, stays.
function(remove_directory_if_empty directory)
    if(NOT IS_DIRECTORY "${directory}" OR IS_SYMLINK "${directory}")
        return()
    endif()
    string(REGEX REPLACE "([][*?])" "[\\1]" pattern "${directory}")  # itself, not a glob
    file(GLOB entries LIST_DIRECTORIES true "${pattern}/*" "${pattern}/.*")
    if(entries STREQUAL "")
        message(STATUS "Removing the empty directory: ${directory}")
        file(REMOVE_RECURSE "${directory}")
        set_property(GLOBAL PROPERTY removed_a_directory ON)
    endif()
endfunction()

# The notes of the install: DESTDIR=<its staging directory, or nothing>, the prefix, then the
# directories it made.
set(notes)
set(staged_in)
if(EXISTS "${record}")
    file(READ "${record}" notes)
    if(NOT notes MATCHES "^DESTDIR=([^\n]*)\n")
        message(FATAL_ERROR "Nothing removed: ${record} is an earlier version's, which did not "
                            "note the staging directory; install again, then uninstall")
    endif()
    set(staged_in "${CMAKE_MATCH_1}")
endif()

# The manifest's paths are those of the real prefix, the stage left out: a staged install is
# removed from its stage, and never from the prefix, where a package may have put the same
# files. A DESTDIR given here must name the install's own stage.
set(destdir "$ENV{DESTDIR}")
if(NOT destdir STREQUAL "")
    if(DEFINED ENV{PWD} AND IS_ABSOLUTE "$ENV{PWD}")
        get_filename_component(destdir "${destdir}" ABSOLUTE BASE_DIR "$ENV{PWD}")
    else()
        get_filename_component(destdir "${destdir}" ABSOLUTE)
    endif()
    string(REGEX REPLACE "/+$" "" destdir "${destdir}")
    if(NOT destdir STREQUAL staged_in)
        if(staged_in STREQUAL "")
            set(went "into its prefix itself, without DESTDIR")
        else()
            set(went "into DESTDIR ${staged_in}")
        endif()
        message(FATAL_ERROR "Nothing removed: the last install from ${BUILD_DIR} went ${went}, "
                            "not into DESTDIR ${destdir}")
    endif()
endif()
if(NOT staged_in STREQUAL "")
    message(STATUS "The last install was staged: removing it from ${staged_in}")
endif()

function(remove_staged_file path)
    remove_file("${staged_in}${path}")
endfunction()

file(READ "${manifest}" files)
for_each_line("${files}" 0 remove_staged_file)
# The directories the install made, again while a pass removes one, as a directory is empty
# once those in it are gone.
set(removed ON)
while(removed AND NOT notes STREQUAL "")
    set_property(GLOBAL PROPERTY removed_a_directory OFF)
    for_each_line("${notes}" 2 remove_directory_if_empty)
    get_property(removed GLOBAL PROPERTY removed_a_directory)
endwhile()
file(REMOVE "${manifest}" "${record}")

# The uninstall target: it removes what the last install put in place (install_manifest.txt)
# and the directories that install made, once they are empty. Each install notes the
# directories it makes and first removes the last one's notes, so that an install as root
# leaves nothing in the build directory that a later install as a user cannot replace.
# SPDX-License-Identifier: MIT

# LOCOMOTIVE_INSTALL_DESTINATIONS: the directories, relative to the prefix or absolute, that
# the default install puts files in. Bracket arguments keep any character of the paths.
install(CODE "set(locomotive_build_dir [==[${CMAKE_BINARY_DIR}]==])
set(locomotive_destinations [==[${LOCOMOTIVE_INSTALL_DESTINATIONS}]==])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install-directories.cmake)

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -D "BUILD_DIR=${CMAKE_BINARY_DIR}"
            -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
    COMMENT "Removing what the last install put in place"
    VERBATIM)

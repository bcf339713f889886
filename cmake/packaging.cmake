# Install layout and packages: Debian and RPM packages of the POSIX build, a ZIP of the Windows
# one.
# SPDX-License-Identifier: MIT
set(CPACK_PACKAGE_NAME locomotive)
set(CPACK_PACKAGE_VENDOR "The locomotive authors")
# A placeholder: the project has no address of its own yet.
set(CPACK_PACKAGE_CONTACT "The locomotive authors <maintainers@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://example.org/locomotive")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Endless text-mode animation of a train crossing the terminal")
set(CPACK_PACKAGE_DESCRIPTION "\
A text-mode animation that never ends: a locomotive, drawn in ASCII and
box-drawing characters, rolls from left to right across the terminal above
a rail line, under a banner that says to press Ctrl+C to stop it.
It draws with UTF-8 in a UTF-8 locale and with the terminal's own line
characters in any other, redraws each frame in place without filling the
scrollback, and takes no options.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

if(WIN32)
    set(LOCOMOTIVE_INSTALL_DESTINATIONS .)
else()
    set(LOCOMOTIVE_INSTALL_DESTINATIONS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man6)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/uninstall-target.cmake)  # before the first file is installed

if(WIN32)
    install(TARGETS locomotive RUNTIME DESTINATION .)
    # The notes and the licence, which the MIT licence asks to go with every copy, with Windows
    # line ends, for Notepad.
    configure_file(packaging/how-to-run.txt how-to-run.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)  # it has no @
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/how-to-run.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
        DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win32)
else()
    # The manual page as installed names the version built (manual-page.cmake).
    add_custom_command(OUTPUT locomotive.6
        COMMAND ${CMAKE_COMMAND} -D SOURCE=${PROJECT_SOURCE_DIR}/man/locomotive.6
                -D OUTPUT=locomotive.6 -D VERSION=${PROJECT_VERSION}
                -P ${CMAKE_CURRENT_LIST_DIR}/manual-page.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/man/locomotive.6 ${CMAKE_CURRENT_LIST_DIR}/manual-page.cmake
        VERBATIM)
    # Manual page and changelog compressed the way distributions ship them: no name, no time.
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(compressed)
    foreach(document ${CMAKE_CURRENT_BINARY_DIR}/locomotive.6
                     ${PROJECT_SOURCE_DIR}/packaging/changelog)
        get_filename_component(name ${document} NAME)
        add_custom_command(OUTPUT ${name}.gz
            COMMAND ${GZIP_PROGRAM} -9n -c ${document} > ${name}.gz
            DEPENDS ${document} VERBATIM)
        list(APPEND compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    endforeach()
    add_custom_target(compressed_documents ALL DEPENDS ${compressed})

    # A plain install puts the program in bin. Debian keeps games in /usr/games, so its package
    # takes the program from a component of its own (see package-settings.cmake).
    install(TARGETS locomotive RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
    install(TARGETS locomotive RUNTIME DESTINATION games
        COMPONENT debian_program EXCLUDE_FROM_ALL)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/locomotive.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT documents)
    install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian_documents EXCLUDE_FROM_ALL)
    install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME locomotive COMPONENT debian_documents EXCLUDE_FROM_ALL)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/locomotive
        COMPONENT rpm_documents EXCLUDE_FROM_ALL)
    set(CPACK_GENERATOR DEB RPM)

    # One package of each kind, made of the components named for it.
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_RPM_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # runtime dependencies from dpkg-shlibdeps

    set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
    # Installed where the package says, not wherever its installer asks (CPack's default).
    set(CPACK_PACKAGE_RELOCATABLE OFF)
    set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
    # The project's own changelog, as the RPM build file in the source release has it too.
    set(CPACK_RPM_PACKAGE_RELEASE 1)
    include(${CMAKE_CURRENT_LIST_DIR}/rpm-changelog.cmake)
    locomotive_rpm_changelog(${PROJECT_SOURCE_DIR}/packaging/changelog
        ${CPACK_RPM_PACKAGE_RELEASE} rpm_changelog)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog "${rpm_changelog}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/packaging/changelog)
    set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
    set(CPACK_RPM_PACKAGE_LICENSE MIT)
    set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
    set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
    # The packager, and what rpmbuild needs to make the same package twice: the build time and
    # the files' times from SOURCE_DATE_EPOCH, and no host name.
    set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
    # The system owns these directories; the package only puts files in them.
    set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
        /usr/share/man /usr/share/man/man6 /usr/share/licenses)
endif()

# The source release, locomotive-<version>.tar.gz, made by the package_source target: git
# archive of the last commit (source-release.cmake), which CPack runs as an external tool.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_SOURCE_PACKAGE_FILE_NAME locomotive-${PROJECT_VERSION})
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/source-release.cmake)

# Per package: its components, and file times from the last commit.
set(CPACK_LOCOMOTIVE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-settings.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-times.cmake)

include(CPack)

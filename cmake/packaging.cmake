# Install layout and packages: a Debian package of the POSIX build, a ZIP of the Windows one.
if(WIN32)
    install(TARGETS locomotive RUNTIME DESTINATION .)
    # Windows line ends, for Notepad.
    configure_file(packaging/how-to-run.txt how-to-run.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/how-to-run.txt DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win32)
else()
    install(TARGETS locomotive RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES man/locomotive.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME locomotive)
set(CPACK_PACKAGE_VENDOR "The locomotive developers")
set(CPACK_PACKAGE_CONTACT "The locomotive developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "locomotive rolling across the terminal, over and over")
set(CPACK_PACKAGE_DESCRIPTION "An endless text-mode animation: a locomotive drawn in ASCII and \
box-drawing characters rolls from left to right across the terminal above a rail line. \
Ctrl+C ends it.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # runtime dependencies from dpkg-shlibdeps

# Package file times from the last commit (see package-time.cmake).
set(CPACK_LOCOMOTIVE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-time.cmake)

include(CPack)

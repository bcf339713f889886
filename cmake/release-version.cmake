# Checks that the texts that name the release name the project's version: the Debian changelog's
# last entry, the NEWS file's first heading, the manual page's header line and the RPM build
# file's version; and that its changelog is the Debian changelog's.
# usage: cmake -DVERSION=... -DSOURCE_DIR=... -P release-version.cmake
# SPDX-License-Identifier: MIT
string(REPLACE "." "\\." version "${VERSION}")
# The file, then what its first line of that kind must be, then that kind.
set(checks
    "packaging/changelog" "^locomotive \\(${version}\\) " "^locomotive \\("
    "NEWS" "^locomotive ${version} " "^locomotive [0-9]"
    "man/locomotive.6" "^\\.TH .*\"locomotive ${version}\"" "^\\.TH "
    "packaging/locomotive.rpmbuild" "^Version: +${version}$" "^Version:")
set(failures)
while(checks)
    list(POP_FRONT checks file expected kind)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${kind}" LIMIT_COUNT 1)
    if(NOT lines MATCHES "${expected}")
        list(APPEND failures "${file}: '${lines}' does not name version ${VERSION}")
    endif()
endwhile()
# The RPM build file's changelog is packaging/changelog's, each version with its release.
include(${CMAKE_CURRENT_LIST_DIR}/rpm-changelog.cmake)
file(READ "${SOURCE_DIR}/packaging/locomotive.rpmbuild" rpm_build_file)
string(REGEX MATCH "\nRelease: +([0-9]+)\n" release "${rpm_build_file}")
locomotive_rpm_changelog("${SOURCE_DIR}/packaging/changelog" "${CMAKE_MATCH_1}" wanted)
string(FIND "${rpm_build_file}" "\n%changelog\n" at)
if(at LESS 0)
    list(APPEND failures "packaging/locomotive.rpmbuild: no %changelog")
else()
    math(EXPR at "${at} + 12")
    string(SUBSTRING "${rpm_build_file}" ${at} -1 rpm_changelog)
    if(NOT rpm_changelog STREQUAL wanted)
        list(APPEND failures "packaging/locomotive.rpmbuild: its %changelog is not packaging/changelog's:"
                             "\n${wanted}")
    endif()
endif()
if(failures)
    list(JOIN failures "\n" failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "packaging/changelog, NEWS, man/locomotive.6 and packaging/locomotive.rpmbuild name "
               "version ${VERSION}; its changelog is packaging/changelog's")

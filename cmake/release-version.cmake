# Checks that the texts that name the release name the project's version: the Debian changelog's
# last entry, the NEWS file's first heading and the manual page's header line.
# usage: cmake -DVERSION=... -DSOURCE_DIR=... -P release-version.cmake
# SPDX-License-Identifier: MIT
string(REPLACE "." "\\." version "${VERSION}")
# The file, then what its first line of that kind must be, then that kind.
set(checks
    "packaging/changelog" "^locomotive \\(${version}\\) " "^locomotive \\("
    "NEWS" "^locomotive ${version} " "^locomotive [0-9]"
    "man/locomotive.6" "^\\.TH .*\"locomotive ${version}\"" "^\\.TH ")
set(failures)
while(checks)
    list(POP_FRONT checks file expected kind)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${kind}" LIMIT_COUNT 1)
    if(NOT lines MATCHES "${expected}")
        list(APPEND failures "${file}: '${lines}' does not name version ${VERSION}")
    endif()
endwhile()
if(failures)
    list(JOIN failures "\n" failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "packaging/changelog, NEWS and man/locomotive.6 name version ${VERSION}")

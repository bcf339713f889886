# Writes the manual page as it is installed: the source's, with the project's version in the
# header line (.TH), so that the page shipped names the version built whatever the source says.
# usage: cmake -DSOURCE=man/locomotive.6 -DOUTPUT=... -DVERSION=... -P manual-page.cmake
# SPDX-License-Identifier: MIT
file(READ "${SOURCE}" page)
set(header_line "(\n\\.TH [^\n]*\")locomotive [^\"\n]*(\")")
if(NOT page MATCHES "${header_line}")
    message(FATAL_ERROR "${SOURCE}: no header line (.TH) with \"locomotive <version>\" in it")
endif()
string(REGEX REPLACE "${header_line}" "\\1locomotive ${VERSION}\\2" page "${page}")
file(WRITE "${OUTPUT}" "${page}")

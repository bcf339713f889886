# The project's changelog, packaging/changelog (Debian's format), as an RPM changelog: one
# entry a release, newest first, each "* <day> <month> <date> <year> <who> - <version>-<release>"
# and its items as "- " lines.
# SPDX-License-Identifier: MIT

# Sets <variable> to the RPM changelog of <changelog>, every version's package release <release>.
function(locomotive_rpm_changelog changelog release variable)
    file(STRINGS "${changelog}" lines)
    set(text "")
    set(items "")
    set(version "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
            set(version "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^  \\* (.*)$")
            string(APPEND items "- ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^    (.*)$")
            string(APPEND items "  ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
            if(text)
                string(APPEND text "\n")
            endif()
            string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} "
                               "${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${version}-${release}\n${items}")
            set(items "")
        elseif(NOT line MATCHES "^ *$")
            message(FATAL_ERROR "${changelog}: a line of no known kind: '${line}'")
        endif()
    endforeach()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

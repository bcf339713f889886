# Whether the sources are a clone of the project's own: the top level of a git work tree. An
# unpacked source release has no history, and one inside another project's clone (vendored,
# imported) would take that project's.
# SPDX-License-Identifier: MIT

# Sets <variable> to TRUE where <sources> is the top level of a git work tree, else to FALSE.
function(locomotive_own_clone sources variable)
    execute_process(COMMAND git -C "${sources}" rev-parse --show-toplevel
        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    set(own FALSE)
    if(NOT failed)
        get_filename_component(top "${top}" REALPATH)
        get_filename_component(sources "${sources}" REALPATH)
        if(top STREQUAL sources)
            set(own TRUE)
        endif()
    endif()
    set(${variable} ${own} PARENT_SCOPE)
endfunction()

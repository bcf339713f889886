# Checks that PROGRAM is a single-file 32-bit Windows console program: PE32, Intel 80386, the
# console subsystem, and no DLL besides the system's kernel32 and msvcrt.
# usage: cmake -DOBJDUMP=... -DPROGRAM=... -P windows_program.cmake
execute_process(COMMAND ${OBJDUMP} -p -f ${PROGRAM}
    OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()

foreach(expected "architecture: i386" "Magic[ \t]+010b[ \t]+\\(PE32\\)"
                 "Subsystem[ \t]+00000003[ \t]+\\(Windows CUI\\)")
    if(NOT headers MATCHES "${expected}")
        message(FATAL_ERROR "${PROGRAM}: no match for '${expected}' in its headers")
    endif()
endforeach()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
foreach(import IN LISTS imports)
    string(TOLOWER "${import}" import)
    if(NOT import MATCHES "^dll name: (kernel32|msvcrt)\\.dll$")
        message(FATAL_ERROR "${PROGRAM} needs a DLL that Windows does not have: ${import}")
    endif()
endforeach()
message(STATUS "${PROGRAM}: single-file PE32 console program; imports ${imports}")

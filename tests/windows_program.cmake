# Checks that PROGRAM is a single-file 32-bit Windows console program: PE32, Intel 80386, the
# console subsystem, no DLL besides the system's kernel32 and msvcrt, no kernel32 function that
# Windows XP lacks, no time stamp in its header, and a version resource that carries VERSION.
# usage: cmake -DOBJDUMP=... -DWINDRES=... -DVERSION=... -DPROGRAM=... -P windows_program.cmake
# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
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
# kernel32 functions that Windows XP has (Microsoft's reference gives each one's minimum
# version; all of these are Windows 2000 or XP). A toolchain that brings in a newer one, such
# as GetTickCount64 with the winpthread library, fails here.
set(windows_xp_kernel32
    AddVectoredExceptionHandler AssignProcessToJobObject CloseHandle CreateEventA CreateEventW
    CreateJobObjectW CreateSemaphoreA CreateSemaphoreW DeleteCriticalSection DuplicateHandle
    EnterCriticalSection ExitProcess FreeLibrary GetConsoleMode GetConsoleOutputCP
    GetCurrentProcess GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetFileType
    GetLastError GetModuleFileNameA GetModuleFileNameW GetModuleHandleA GetModuleHandleW
    GetProcAddress GetStartupInfoA GetStdHandle GetSystemTimeAsFileTime GetTickCount
    InitializeCriticalSection InitializeCriticalSectionAndSpinCount IsDBCSLeadByteEx
    IsDebuggerPresent LeaveCriticalSection LoadLibraryA LoadLibraryW MultiByteToWideChar
    QueryPerformanceCounter QueryPerformanceFrequency RaiseException ReleaseSemaphore
    RemoveVectoredExceptionHandler ResetEvent SetEvent SetInformationJobObject SetLastError
    SetUnhandledExceptionFilter Sleep TerminateProcess TlsAlloc TlsFree TlsGetValue TlsSetValue
    UnhandledExceptionFilter VirtualProtect VirtualQuery WaitForSingleObject WideCharToMultiByte
    WriteConsoleW WriteFile)
string(REGEX MATCH "DLL Name: KERNEL32.dll[^\n]*\n[^\n]*\n(([ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z0-9_]+\n)+)"
       kernel32_table "${headers}")
string(REGEX MATCHALL "[A-Za-z0-9_]+\n" kernel32_functions "${CMAKE_MATCH_1}")
string(REPLACE "\n" "" kernel32_functions "${kernel32_functions}")
if(NOT kernel32_functions)
    message(FATAL_ERROR "${PROGRAM}: no kernel32 imports found in its headers")
endif()
foreach(function IN LISTS kernel32_functions)
    if(NOT function IN_LIST windows_xp_kernel32)
        message(FATAL_ERROR "${PROGRAM} imports ${function} from kernel32, not known to Windows XP")
    endif()
endforeach()

if(NOT headers MATCHES "Time/Date[ \t]+Thu Jan  1 00:00:00 1970")
    message(FATAL_ERROR "${PROGRAM}: a time stamp in its header makes every build different")
endif()

# The version resource, read back from the program as a resource script: the numbers and the
# texts that Explorer shows in the file's Properties.
execute_process(COMMAND ${WINDRES} --input ${PROGRAM} --input-format coff --output-format rc
    OUTPUT_VARIABLE resources RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
    message(FATAL_ERROR "${WINDRES} could not read the resources of ${PROGRAM}: ${errors}")
endif()
string(REGEX REPLACE "[-+~].*$" "" numbers "${VERSION}")
string(REPLACE "." ", " numbers "${numbers}")
string(REGEX MATCHALL ", " parts "${numbers}")
list(LENGTH parts parts)
foreach(missing RANGE ${parts} 2)
    string(APPEND numbers ", 0")
endforeach()
string(REPLACE "." "\\." version_pattern "${VERSION}")
foreach(expected "FILEVERSION ${numbers}
" "PRODUCTVERSION ${numbers}
"
                 "VALUE \"FileVersion\", \"${version_pattern}\"
"
                 "VALUE \"ProductVersion\", \"${version_pattern}\"
"
                 "VALUE \"ProductName\", \"locomotive\"
"
                 "VALUE \"OriginalFilename\", \"locomotive\\.exe\"
"
                 "VALUE \"LegalCopyright\", \"Copyright [^\"
]*MIT License\"
")
    if(NOT resources MATCHES "${expected}")
        message(FATAL_ERROR "${PROGRAM}: no match for '${expected}' in its version resource:\n"
                            "${resources}")
    endif()
endforeach()
message(STATUS "${PROGRAM}: single-file PE32 console program, version ${VERSION}; imports "
               "${imports}; kernel32: ${kernel32_functions}")

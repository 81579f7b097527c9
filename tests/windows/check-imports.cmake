# Fails unless every DLL the program imports is one that Windows itself
# brings; freeglut, the C and C++ runtimes' support and the threads library
# are linked in.
# usage: cmake -DOBJDUMP=... -DPROGRAM=NAME.exe -P tests/windows/check-imports.cmake
cmake_minimum_required(VERSION 3.25)

set(windows_own KERNEL32.dll USER32.dll GDI32.dll ADVAPI32.dll WINMM.dll msvcrt.dll
  OPENGL32.dll GLU32.dll)
string(TOUPPER "${windows_own}" windows_own)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${status}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${headers}")
if(NOT lines)
  message(FATAL_ERROR "${PROGRAM}: no imported DLL found in its headers")
endif()
set(imported)
set(foreign)
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imported ${dll})
  string(TOUPPER "${dll}" upper)
  if(NOT upper IN_LIST windows_own)
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} needs ${foreign}, which Windows does not bring (imports: ${imported})")
endif()
message(STATUS "${PROGRAM} imports ${imported}")

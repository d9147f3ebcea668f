# The rule for windows.h, checked in a built Windows tree (a CTest test of the Windows build): no
# object outside the Windows backends was compiled with windows.h, also where it came in through
# another header (<curl/curl.h> includes it). The compiler's own record of each object's headers
# (Ninja's deps log) tells.
#
#   cmake -DQV_BUILD_DIR=<build-win32/main> -DQV_NINJA=<ninja> -P cmake/CheckWindowsHeaderDeps.cmake
#
# cmake/CheckWindowsHeaders.cmake checks the sources themselves, in every build.

if(NOT QV_BUILD_DIR OR NOT QV_NINJA)
  message(FATAL_ERROR "usage: cmake -DQV_BUILD_DIR=<dir> -DQV_NINJA=<ninja> -P CheckWindowsHeaderDeps.cmake")
endif()

# An object's source from its path: <folder>/CMakeFiles/<target>.dir/<source path>.obj
set(allowed_sources "^(([^/]+/)*win32/|ui/framework/gdiplus/|app/main_win32\\.cpp$)")

execute_process(COMMAND "${QV_NINJA}" -C "${QV_BUILD_DIR}" -t deps
  OUTPUT_VARIABLE deps RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja -t deps failed in ${QV_BUILD_DIR}")
endif()
string(REPLACE "\n" ";" lines "${deps}")

# windows.h may reach shared code through libcurl's header, and then only through our door to it,
# which removes the SDK's clashing macros right after (platform/curl_library.h).
set(curl_door "[/\\\\]platform[/\\\\]curl_library\\.h$")

set(faults "")
set(objects 0)
set(source "")
set(saw_windows FALSE)
set(saw_curl_door FALSE)
macro(judge_object)
  if(saw_windows AND NOT saw_curl_door AND NOT source MATCHES "${allowed_sources}")
    string(APPEND faults "  ${source}\n")
  endif()
  set(saw_windows FALSE)
  set(saw_curl_door FALSE)
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*\\.obj): #deps")
    set(object "${CMAKE_MATCH_1}")
    judge_object()
    math(EXPR objects "${objects} + 1")
    string(REGEX REPLACE "^(.*/)?CMakeFiles/[^/]+\\.dir/(.*)\\.obj$" "\\1\\2" source "${object}")
  elseif(line MATCHES "[/\\\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\.[Hh]$")
    set(saw_windows TRUE)
  elseif(line MATCHES "${curl_door}")
    set(saw_curl_door TRUE)
  endif()
endforeach()
judge_object()

if(objects EQUAL 0)
  message(FATAL_ERROR "no compiled objects recorded in ${QV_BUILD_DIR}: build it first")
endif()
if(faults)
  message(FATAL_ERROR "Compiled with windows.h outside the Windows backends:\n${faults}")
endif()
message(STATUS "${objects} objects: windows.h only in the Windows backends and through libcurl's door")

# The rule for the Windows SDK's headers, checked over the source tree (a CTest test of both builds):
#
#   cmake -DQV_SOURCE_ROOT=<repository> -P cmake/CheckWindowsHeaders.cmake
#
# - windows.h and every other header of the Windows SDK is included by platform/win32/windows_api.h
#   alone, which removes the SDK's macros that clash with our names (platform/win32_name_clashes.h),
#   and by the window framework's door after it (ui/framework/win32/windows_ui_api.h: input
#   methods, the shell's dialogs, GDI+);
# - windows_api.h, and every other header of platform/win32/, is included only by the Windows
#   backends: any folder named win32/ (platform/win32/, the window framework's Win32 host
#   ui/framework/win32/, the Windows halves of tools and test support, the tests that look at the
#   system behind the platform layer's back), the GDI+ drawing (ui/framework/gdiplus/), and the
#   installer's Windows entry file (app/main_win32.cpp, wWinMain).
# - <curl/curl.h>, which includes the SDK on Windows, is included by platform/curl_library.h alone
#   (it removes the clashing macros right after), except in the backends (platform/posix/ and the
#   Windows ones), which see the SDK anyway or never on their system.
# cmake/win32-smoke is not product code: it checks the cross toolchain on its own, apart from the
# platform layer, and is left out.
#
# Prints each offending line and fails when there is one.

if(NOT QV_SOURCE_ROOT)
  message(FATAL_ERROR "usage: cmake -DQV_SOURCE_ROOT=<repository> -P CheckWindowsHeaders.cmake")
endif()

set(door "platform/win32/windows_api.h")
set(ui_door "ui/framework/win32/windows_ui_api.h")
set(allowed_users "^(([^/]+/)*win32/|ui/framework/gdiplus/|app/main_win32\\.cpp$)")
set(checked_folders analytics app bench download install platform tests tools ui utils)

# SDK headers by bare name (lower case): windows.h and its family, the COM, shell, security,
# network and cryptography headers, the *api.h umbrella parts. Our own headers are included with
# their folder ("platform/shell.h") or, by bare name, from beside the including file: a bare name
# with a file of that name beside the includer is ours.
set(sdk_names
  "windows|windowsx|win[a-z0-9_]*|[a-z0-9_]*api|ws2[a-z0-9_]*|mswsock|wtsapi32|lm|lm[a-z]+|shlobj|shlobj_core"
  "|shlwapi|shellapi|shtypes|knownfolders|objbase|objidl|objidlbase|ole2|oleauto|olectl|oaidl|ocidl|unknwn"
  "|combaseapi|urlmon|netlistmgr|tlhelp32|psapi|bcrypt|ncrypt|wincrypt|accctrl|sddl|security|sspi|schannel"
  "|iptypes|dbghelp|imagehlp|commctrl|commdlg|richedit|uxtheme|dwmapi|gdiplus|mmsystem|minwindef|minwinbase"
  "|ntdef|ntstatus|ntsecapi|rpc|rpcdce|rpcndr|propidl|propsys|servprov|exdisp|mshtml|userenv|initguid"
  "|guiddef|cguid|d2d1|dwrite|d3d[a-z0-9_]*|dxgi|wincodec|shobjidl|mlang|iphlpapi|lmcons|lmaccess|lmapibuf")
string(JOIN "" sdk_names ${sdk_names})
set(sdk_include "^[ \t]*#[ \t]*include[ \t]*[<\"](${sdk_names})\\.h[>\"]")
set(gdiplus_include "^[ \t]*#[ \t]*include[ \t]*[<\"]gdiplus/")
set(backend_include "^[ \t]*#[ \t]*include[ \t]*[<\"]platform/win32/")
set(curl_door "platform/curl_library.h")
set(curl_include "^[ \t]*#[ \t]*include[ \t]*[<\"]curl/curl\\.h[>\"]")
set(curl_users "^(platform/posix|platform/win32|ui/framework/win32|tests/platform/win32|tests/support/win32)/")

set(faults "")
foreach(folder ${checked_folders})
  file(GLOB_RECURSE files RELATIVE "${QV_SOURCE_ROOT}"
    "${QV_SOURCE_ROOT}/${folder}/*.h" "${QV_SOURCE_ROOT}/${folder}/*.hpp" "${QV_SOURCE_ROOT}/${folder}/*.c"
    "${QV_SOURCE_ROOT}/${folder}/*.cpp" "${QV_SOURCE_ROOT}/${folder}/*.in" "${QV_SOURCE_ROOT}/${folder}/*.rc")
  foreach(file ${files})
    file(STRINGS "${QV_SOURCE_ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      string(TOLOWER "${line}" lower)
      set(sdk FALSE)
      if(lower MATCHES "${sdk_include}")
        string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" name "${line}")
        get_filename_component(folder_of_file "${QV_SOURCE_ROOT}/${file}" DIRECTORY)
        if(NOT EXISTS "${folder_of_file}/${name}")
          set(sdk TRUE)
        endif()
      elseif(lower MATCHES "${gdiplus_include}")
        set(sdk TRUE)
      endif()
      if(sdk AND NOT file STREQUAL door AND NOT file STREQUAL ui_door)
        string(APPEND faults "${file}: an SDK header outside ${door}: ${line}\n")
      elseif(line MATCHES "${curl_include}" AND NOT file STREQUAL curl_door AND NOT file MATCHES "${curl_users}")
        string(APPEND faults "${file}: libcurl's header outside ${curl_door}: ${line}\n")
      elseif(line MATCHES "${backend_include}" AND NOT file MATCHES "${allowed_users}")
        string(APPEND faults "${file}: a Win32 backend header outside the Windows backends: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "The Windows SDK's headers are included against the rule:\n${faults}")
endif()
message(STATUS "Windows SDK headers: only ${door} includes them, and only the Windows backends include platform/win32/")

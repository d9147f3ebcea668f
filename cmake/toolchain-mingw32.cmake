# Cross-compiles for 32-bit Windows (Windows 7 and later) with Debian's mingw-w64 i686 compilers.
#
#   cmake -S <project> -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=<this file>
#
# The compilers and flags are in cmake/mingw32-compilers.cmake (programs are linked fully static:
# a mingw program that needs libstdc++-6.dll or libwinpthread-1.dll exits 53 under Wine, and on a
# clean Windows). This file adds the libraries and Wine:
# - libcurl, jsoncpp, pugixml, the 7z reader and GoogleTest come from scripts/win32-deps, which
#   builds them once per package version into a cache outside the checkout. Their install prefixes
#   are read from QV_WIN32_DEPS, a CMake file written by `scripts/win32-deps --cmake-file FILE`;
#   without it the cache is looked up here (nothing is built at configure time).
# - CMAKE_CROSSCOMPILING_EMULATOR is scripts/wine-run with a prefix inside the build tree, so CTest
#   and add_custom_command run the .exe files as if they were native programs.

include(${CMAKE_CURRENT_LIST_DIR}/mingw32-compilers.cmake)
get_filename_component(QV_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# try_compile projects re-read this file: hand the deps' location on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV_WIN32_DEPS)
if(NOT DEFINED QV_WIN32_DEPS)
  set(qv_deps_file "${CMAKE_BINARY_DIR}/win32-deps.cmake")
  execute_process(
    COMMAND "${QV_SOURCE_ROOT}/scripts/win32-deps" --locate --cmake-file "${qv_deps_file}"
    RESULT_VARIABLE qv_deps_result)
  if(NOT qv_deps_result EQUAL 0)
    message(FATAL_ERROR "The Windows libraries are not built yet: run scripts/win32-deps (or scripts/build-win32)")
  endif()
  set(QV_WIN32_DEPS "${qv_deps_file}" CACHE FILEPATH "CMake file naming the cached Windows libraries")
endif()
if(QV_WIN32_DEPS)
  include("${QV_WIN32_DEPS}")
  # Each install prefix is a find root: find_package(CURL CONFIG) finds <prefix>/lib/cmake/CURL.
  list(APPEND CMAKE_FIND_ROOT_PATH ${QV_WIN32_DEPS_PREFIXES})
endif()

# Programs built here run through Wine, in one prefix per build tree (never the user's ~/.wine).
if(NOT QV_WINE_PREFIX)
  set(QV_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV_WINE_PREFIX)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QV_SOURCE_ROOT}/scripts/wine-run;--prefix;${QV_WINE_PREFIX}")

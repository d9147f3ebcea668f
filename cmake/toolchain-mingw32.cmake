# Cross-compiles for 32-bit Windows (Windows 7 and later) with Debian's mingw-w64 i686 compilers.
#
#   cmake -S <project> -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=<this file>
#
# Programs are linked fully static: a mingw program linked against the runtime DLLs exits 53 under
# Wine (and on a clean Windows) because nobody ships libstdc++-6.dll or libwinpthread-1.dll.
# The libraries Debian packages only for Linux (libcurl, jsoncpp, pugixml, the 7z reader,
# GoogleTest) come from scripts/win32-deps, which builds them once per package version into a cache
# outside the checkout. Their install prefixes are found through QV_WIN32_DEPS, a CMake file written
# by `scripts/win32-deps --cmake-file FILE`; without it the cache is located here (nothing is
# built at configure time). QV_WIN32_DEPS=OFF configures without them (the deps' own builds).
# Tests run through Wine: CMAKE_CROSSCOMPILING_EMULATOR is scripts/wine-run with a prefix inside
# this build tree, so CTest and add_custom_command run .exe files like native ones.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QV_MINGW_TRIPLE i686-w64-mingw32)
get_filename_component(QV_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The -posix variant: the -win32 one has no std::thread, std::mutex or std::condition_variable.
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)
# CMake cannot derive the binutils prefix from a compiler name that ends in "-posix".
foreach(tool ar ranlib nm objdump objcopy strip dlltool)
  string(TOUPPER ${tool} var)
  find_program(CMAKE_${var} ${QV_MINGW_TRIPLE}-${tool} REQUIRED NO_CMAKE_FIND_ROOT_PATH)
endforeach()

# Windows 7 API level, wide-character Win32 calls, fully static programs.
set(qv_win32_defines "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601 -DUNICODE -D_UNICODE")
string(APPEND CMAKE_C_FLAGS_INIT " ${qv_win32_defines}")
string(APPEND CMAKE_CXX_FLAGS_INIT " ${qv_win32_defines}")
string(APPEND CMAKE_RC_FLAGS_INIT " ${qv_win32_defines}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -static -static-libgcc -static-libstdc++")
endforeach()

# Headers and libraries come from the mingw sysroot (zlib among them) and the cached deps only.
set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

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

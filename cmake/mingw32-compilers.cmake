# The compilers and flags of the 32-bit Windows build (Windows 7 and later, Debian's mingw-w64 i686).
# cmake/toolchain-mingw32.cmake includes it; scripts/win32-deps builds the libraries with it alone,
# and a change here (not to the rest of the toolchain) builds them anew.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QV_MINGW_TRIPLE i686-w64-mingw32)

# The -posix variant: the -win32 one has no std::thread, std::mutex or std::condition_variable.
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)
# CMake cannot derive the binutils prefix from a compiler name that ends in "-posix".
foreach(tool ar ranlib nm objdump objcopy strip dlltool)
  string(TOUPPER ${tool} var)
  find_program(CMAKE_${var} ${QV_MINGW_TRIPLE}-${tool} REQUIRED NO_CMAKE_FIND_ROOT_PATH)
endforeach()

# Windows 7 API level, wide-character Win32 calls, fully static programs. (set, not append: CMake
# reads this file more than once.)
set(qv_win32_defines "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601 -DUNICODE -D_UNICODE")
# Floating point in SSE registers, as on x86-64: the x87 unit's extra precision made the same
# double arithmetic give other results here (a truncated 0.5 x 0.7 x 100 came out 34, not 35).
set(qv_win32_math "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "${qv_win32_defines} ${qv_win32_math}")
set(CMAKE_CXX_FLAGS_INIT "${qv_win32_defines} ${qv_win32_math}")
set(CMAKE_RC_FLAGS_INIT "${qv_win32_defines}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

# Headers and libraries come from the mingw sysroot (zlib among them) and the cached deps only.
set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)


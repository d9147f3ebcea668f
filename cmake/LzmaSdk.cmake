# The LZMA SDK (the C/ folder of Debian's 7zip source package), compiled as ordinary targets with the
# project's compile options, so the sanitizer and fuzzer builds check it along with our code.
#
#   qv_lzma_sdk_7z       the 7z reader: archive index, LZMA/LZMA2 with the branch and delta filters,
#                        CRC; no PPMd (the skin is packed with LZMA2), no threads
#   qv_lzma_sdk_encoder  the LZMA encoder, for tests that write archives of their own
#
# scripts/setup unpacks the sources into a cache outside the checkout (scripts/debian-source);
# QV_LZMA_SDK_SOURCE names another unpacked 7zip source tree.

set(QV_LZMA_SDK_SOURCE "" CACHE PATH "An unpacked 7zip source tree (empty: the one scripts/setup cached)")
# Located anew at every configure, so a build follows the version scripts/setup last unpacked.
set(qv_sdk_root ${QV_LZMA_SDK_SOURCE})
if(NOT qv_sdk_root)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-source --locate 7zip
    OUTPUT_VARIABLE qv_sdk_root OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE locate_error
    RESULT_VARIABLE locate_result)
  if(NOT locate_result EQUAL 0)
    message(FATAL_ERROR "The LZMA SDK's sources are not unpacked: run scripts/setup "
                        "(or set QV_LZMA_SDK_SOURCE). ${locate_error}")
  endif()
endif()
set(qv_sdk ${qv_sdk_root}/C)
if(NOT EXISTS ${qv_sdk}/7zArcIn.c)
  message(FATAL_ERROR "${qv_sdk_root} holds no LZMA SDK (C/7zArcIn.c is missing)")
endif()

# The Windows build's reader (scripts/win32-deps) is made of these too, with the SDK's file and
# allocator helpers besides.
set(qv_sdk_reader 7zArcIn 7zBuf 7zCrc 7zCrcOpt 7zDec 7zStream Bcj2 Bra Bra86 BraIA64 CpuArch Delta
                  Lzma2Dec LzmaDec)
list(TRANSFORM qv_sdk_reader PREPEND ${qv_sdk}/)
list(TRANSFORM qv_sdk_reader APPEND .c)
add_library(qv_lzma_sdk_7z STATIC ${qv_sdk_reader})
# SYSTEM: our own code includes its headers without taking on their warnings.
target_include_directories(qv_lzma_sdk_7z SYSTEM PUBLIC ${qv_sdk})
target_compile_definitions(qv_lzma_sdk_7z PUBLIC Z7_EXTRACT_ONLY Z7_ST)
target_compile_options(qv_lzma_sdk_7z PRIVATE -Wall -Wextra)
# The SDK reads its little-endian numbers with unaligned loads where the processor allows them
# (x86, arm64), by design; the undefined-behaviour checker would report each of them.
if(QV_SANITIZE STREQUAL "address" OR QV_FUZZ)
  target_compile_options(qv_lzma_sdk_7z PRIVATE -fno-sanitize=alignment)
endif()

add_library(qv_lzma_sdk_encoder STATIC ${qv_sdk}/LzmaEnc.c ${qv_sdk}/LzFind.c ${qv_sdk}/LzFindOpt.c)
target_link_libraries(qv_lzma_sdk_encoder PUBLIC qv_lzma_sdk_7z)
target_compile_options(qv_lzma_sdk_encoder PRIVATE -Wall -Wextra)
if(QV_SANITIZE STREQUAL "address" OR QV_FUZZ)
  target_compile_options(qv_lzma_sdk_encoder PRIVATE -fno-sanitize=alignment)
endif()
unset(qv_sdk)
unset(qv_sdk_root)
unset(qv_sdk_reader)

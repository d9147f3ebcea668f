# Shared compile settings and small helpers for the project's targets.

add_library(qv_options INTERFACE)
target_compile_options(qv_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(QV_WERROR)
  target_compile_options(qv_options INTERFACE -Werror)
endif()
if(WIN32)
  # GCC 12's 32-bit optimiser raises false alarms inside libstdc++ that the Linux build (the same
  # sources, the same compiler version) does not: overlapping copies for every "text" + std::string
  # it inlines (GCC bug 105329), and members of a std::optional it believes unset (bug 80635). The
  # Linux build keeps both warnings as errors, so the code is still checked for them.
  target_compile_options(qv_options INTERFACE -Wno-restrict -Wno-maybe-uninitialized)
endif()
target_include_directories(qv_options INTERFACE ${PROJECT_SOURCE_DIR})

if(QV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Coverage-guided fuzzing (clang only): every library is instrumented for the fuzzer and built with
# ASan+UBSan; the fuzz targets in tests/fuzz add the fuzzer's own main.
option(QV_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)
if(QV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# qv_library(<name> SOURCES ... [DEPS ...]) — one static library per subsystem concept.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC qv_options ${ARG_DEPS})
endfunction()

# qv_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT s] [FULL_LEAK_STACKS]) — one GoogleTest
# program, one CTest entry. FULL_LEAK_STACKS: the test runs GTK (itself or in a program it starts).
function(qv_test name)
  cmake_parse_arguments(ARG "FULL_LEAK_STACKS" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # Windows test programs run under Wine, all in the one session (prefix, wineserver, display) of
  # the test run.
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    qv_wine_session_fixture(wine_session)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_session)
    qv_wine_peer_broker(${name})
  endif()
  if(ARG_FULL_LEAK_STACKS)
    qv_test_leak_suppressions(${name} FULL_STACKS)
  else()
    qv_test_leak_suppressions(${name})
  endif()
endfunction()

# Every test, and every program it starts, leaves the font and desktop libraries' own caches out of
# the leak report (tests/lsan.supp says why each one is there). Tests that set their own
# ENVIRONMENT must APPEND to the property, or this is lost.
# FULL_STACKS: allocations are recorded with whole stacks. GLib and GTK are built without frame
# pointers, so the fast unwinder stops at g_malloc and the list could not tell GLib's own type
# registrations from a block our code lost; it costs about half as much time again, so only tests
# that run GTK ask for it.
function(qv_test_leak_suppressions test)
  cmake_parse_arguments(ARG "FULL_STACKS" "" "" ${ARGN})
  if(QV_SANITIZE STREQUAL "address")
    set(options "suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
    if(ARG_FULL_STACKS)
      string(APPEND options ":fast_unwind_on_malloc=0")
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "LSAN_OPTIONS=${options}")
  endif()
endfunction()

# CTest plumbing for the Windows programs of a cross build (cmake/toolchain-mingw32.cmake sets
# QV_SOURCE_ROOT and QV_WINE_PREFIX). Tests whose command is a target of ours run through
# CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-run) by themselves; what this adds:
#
#   qv_wine_session_fixture(<fixture>)   tests <fixture>_start/<fixture>_stop that make a fresh prefix,
#                                        keep one wineserver and a private Xvfb for the whole run,
#                                        and end them; give Windows tests FIXTURES_REQUIRED <fixture>
#   qv_wine_path(<var> <path>)           the name a Windows program under Wine uses for a Linux path
#   qv_wine_peer_broker(<test>)          the test gets the peer broker (tests/support/peer_broker.py):
#                                        the Linux side starts the Linux peers for it, from the native
#                                        build's bin folder (QV_NATIVE_BUILD, default <source>/build)

function(qv_wine_session_fixture fixture)
  # Once per build tree, whichever folder asks first (a test name is only known in its own folder,
  # and two setups would restart the session under each other's tests).
  get_property(made GLOBAL PROPERTY qv_wine_fixture_${fixture})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY qv_wine_fixture_${fixture} TRUE)
  add_test(NAME ${fixture}_start COMMAND ${QV_SOURCE_ROOT}/scripts/wine-session start ${QV_WINE_PREFIX})
  add_test(NAME ${fixture}_stop COMMAND ${QV_SOURCE_ROOT}/scripts/wine-session stop ${QV_WINE_PREFIX})
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 300)
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60)
endfunction()

# Wine's drive Z: is the Linux root folder.
function(qv_wine_path var path)
  get_filename_component(path "${path}" ABSOLUTE)
  string(REPLACE "/" "\\" path "${path}")
  set(${var} "Z:${path}" PARENT_SCOPE)
endfunction()

# A Windows program under Wine gets no output from a Linux program it starts: the broker, started
# by CTest on the Linux side, starts the package server, the collector and publish-package for the
# tests, and ends whatever is left when the run ends.
set(QV_NATIVE_BUILD "${QV_SOURCE_ROOT}/build" CACHE PATH "The native build whose bin folder has the Linux peers")
function(qv_wine_peer_broker test)
  get_property(defined GLOBAL PROPERTY qv_fixture_peer_broker)
  if(NOT defined)
    set_property(GLOBAL PROPERTY qv_fixture_peer_broker TRUE)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(broker ${QV_SOURCE_ROOT}/tests/support/peer_broker.py)
    set(state ${PROJECT_BINARY_DIR}/peer-broker)
    add_test(NAME peer_broker_start
      COMMAND ${Python3_EXECUTABLE} ${broker} start ${state} ${state}-port ${QV_NATIVE_BUILD}/bin ${QV_WINE_PREFIX})
    add_test(NAME peer_broker_stop COMMAND ${Python3_EXECUTABLE} ${broker} stop ${state})
    set_tests_properties(peer_broker_start PROPERTIES FIXTURES_SETUP peer_broker TIMEOUT 60)
    set_tests_properties(peer_broker_stop PROPERTIES FIXTURES_CLEANUP peer_broker TIMEOUT 60)
  endif()
  qv_wine_path(port_file ${PROJECT_BINARY_DIR}/peer-broker-port)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED peer_broker)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QV_PEER_BROKER_PORT_FILE=${port_file}")
endfunction()

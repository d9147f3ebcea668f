# CTest plumbing for the Windows programs of a cross build (cmake/toolchain-mingw32.cmake sets
# QV_SOURCE_ROOT and QV_WINE_PREFIX). Tests whose command is a target of ours run through
# CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-run) by themselves; what this adds:
#
#   qv_wine_session_fixture(<fixture>)   tests <fixture>_start/<fixture>_stop that make a fresh prefix,
#                                        keep one wineserver and a private Xvfb for the whole run,
#                                        and end them; give Windows tests FIXTURES_REQUIRED <fixture>
#   qv_wine_path(<var> <path>)           the name a Windows program under Wine uses for a Linux path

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

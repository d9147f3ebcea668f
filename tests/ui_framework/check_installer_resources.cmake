# Reads the resources back out of the built installer program (the resource compiler decompiles
# the program's resource section) and checks what a Windows user and the system see of them:
#
#   cmake -DRC=<windres> -DPROGRAM=<quorvane-installer.exe> -DVERSION=<x.y.z> -P check_installer_resources.cmake
#
# - the version information: product, company, description, the project's version in both the
#   numeric fields and the texts;
# - the application manifest (RT_MANIFEST 1): asInvoker, common controls 6, the supported OS
#   entries of Windows 7, 8, 8.1 and 10/11, per-monitor DPI awareness with its older fallback;
# - the icon group 145 and the skin (ZIPRES 147).
# Prints every missing piece and fails when there is one.

foreach(var RC PROGRAM VERSION)
  if(NOT ${var})
    message(FATAL_ERROR "usage: cmake -DRC=<windres> -DPROGRAM=<exe> -DVERSION=<x.y.z> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

execute_process(COMMAND "${RC}" -i "${PROGRAM}" -J coff -O rc
  OUTPUT_VARIABLE script ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${RC} could not read the resources of ${PROGRAM}: ${errors}")
endif()

# The manifest comes out as quoted lines ("...\n", quotes doubled): its text alone, unquoted.
string(FIND "${script}" "1 24 /* RT_MANIFEST */" at)
set(manifest "")
if(at GREATER -1)
  string(SUBSTRING "${script}" ${at} -1 rest)
  string(FIND "${rest}" "\nEND" end)
  string(SUBSTRING "${rest}" 0 ${end} manifest)
  string(REPLACE "\"\"" "\"" manifest "${manifest}")
  string(REPLACE "\\n\"\n  \"" "\n" manifest "${manifest}")
endif()

string(REPLACE "." ", " numeric "${VERSION}")
string(REPLACE "." "\\." version "${VERSION}")  # as a pattern
set(faults "")
# Adds `what` to the faults unless the text in variable `var` matches `pattern`.
function(expect var pattern what)
  string(REGEX MATCH "${pattern}" found "${${var}}")
  if(NOT found)
    set(faults "${faults}  missing: ${what}\n" PARENT_SCOPE)
  endif()
endfunction()

expect(script "145 14 /\\* RT_GROUP_ICON \\*/" "the icon group 145")
expect(script "147 \"ZIPRES\"" "the skin archive ZIPRES 147")
expect(script "FILEVERSION ${numeric}, 0" "FILEVERSION ${numeric}, 0")
expect(script "PRODUCTVERSION ${numeric}, 0" "PRODUCTVERSION ${numeric}, 0")
expect(script "VALUE \"ProductName\", \"Quorvane\"" "the product name Quorvane")
expect(script "VALUE \"CompanyName\", \"Plenwick\"" "the company Plenwick")
expect(script "VALUE \"FileDescription\", \"[^\"]+\"" "a file description")
expect(script "VALUE \"FileVersion\", \"${version}\"" "the file version text ${VERSION}")
expect(script "VALUE \"ProductVersion\", \"${version}\"" "the product version text ${VERSION}")
expect(script "VALUE \"Translation\", 0x[0-9a-fA-F]+, 1200" "a Unicode translation entry")

if(NOT manifest)
  string(APPEND faults "  missing: the application manifest (RT_MANIFEST 1)\n")
else()
  expect(manifest "<requestedExecutionLevel level=\"asInvoker\"" "requestedExecutionLevel asInvoker")
  expect(manifest "name=\"Microsoft.Windows.Common-Controls\" version=\"6\\.0\\.0\\.0\"" "the common controls 6 dependency")
  foreach(os "35138b9a-5d96-4fbd-8e2d-a2440225f93a;Windows 7" "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38;Windows 8"
             "1f676c76-80e1-4239-95bb-83d0f6d0da78;Windows 8.1" "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a;Windows 10 and 11")
    list(GET os 0 id)
    list(GET os 1 name)
    expect(manifest "<supportedOS Id=\"{${id}}\"/>" "the supportedOS entry of ${name}")
  endforeach()
  expect(manifest "<dpiAware[^>]*>true/pm</dpiAware>" "dpiAware true/pm")
  expect(manifest "<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>" "dpiAwareness PerMonitorV2, PerMonitor")
  # The identity carries the same version (four parts, as the loader requires).
  expect(manifest "<assemblyIdentity type=\"win32\" name=\"[^\"]+\" version=\"${version}\\.0\"" "the manifest's own version ${VERSION}.0")
endif()

if(faults)
  message(FATAL_ERROR "${PROGRAM}:\n${faults}")
endif()
message(STATUS "${PROGRAM}: version ${VERSION}, manifest, icon group 145 and ZIPRES 147 present")

/*
 * Detects Wine by whether ntdll.dll exports wine_get_version, which Windows' own ntdll lacks.
 */
#include "tests/platform/win32/wine.h"

#include "platform/win32/windows_api.h"

namespace PlatformTest {

bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace PlatformTest

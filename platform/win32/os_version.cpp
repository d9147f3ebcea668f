/*
 * Reads the Windows version from ntdll's RtlGetNtVersionNumbers, looked up at run time, and notes
 * whether the system reports Server 2003 R2. A separate check decides whether the system is
 * 64-bit. It uses the process's WOW64 state or, when that call fails, the native processor
 * architecture.
 */
#include "platform/os_version.h"

#include "platform/win32/windows_api.h"

namespace Platform {

// The kernel's own numbers: unlike GetVersionEx they are not bent to what the program's manifest
// declares it supports.
OsVersion GetOsVersion() {
  OsVersion version;
  version.family = L"Windows";
  version.isWindows = true;
  const HMODULE ntdll = ::LoadLibraryW(L"ntdll.dll");
  // Without ntdll only `family` and `isWindows` are set; the numbers keep whatever OsVersion
  // starts them at.
  if (!ntdll) return version;
  version.versionNumbersRead = true;
  using RtlGetNtVersionNumbersFunction = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  const auto numbers = reinterpret_cast<RtlGetNtVersionNumbersFunction>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetNtVersionNumbers")));
  if (numbers) {
    DWORD major = 0, minor = 0, build = 0;
    numbers(&major, &minor, &build);
    version.major = major;
    version.minor = minor;
    version.build = build & 0xFFFFu;  // the high bits flag a checked build
  }
  ::FreeLibrary(ntdll);
  version.isServerR2 = ::GetSystemMetrics(SM_SERVERR2) != 0;
  return version;
}

bool Is64BitSystem() {
  using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
  const auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
  // Without the export the answer is false.
  if (!isWow64Process) return false;
  BOOL wow64 = FALSE;
  // When the call succeeds its answer is final: true only for a process running under WOW64.
  if (isWow64Process(::GetCurrentProcess(), &wow64)) return wow64 != FALSE;
  // Reached only when IsWow64Process itself fails; the native processor architecture then decides.
  SYSTEM_INFO system{};
  ::GetNativeSystemInfo(&system);
  return system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
         system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

}  // namespace Platform

/*
 * Maps kernel version numbers to short analytics names. Known major and minor pairs get fixed
 * names, with 64-bit and R2 variants where they differ, and anything unknown becomes
 * major.minor.build.
 */
#include "platform/win32/os_version_names.h"

namespace Platform::Win32 {

std::wstring AnalyticsOsVersionName(bool versionRead, uint32_t major, uint32_t minor, uint32_t build, bool is64Bit,
                                    bool isServerR2) {
  build &= 0xFFFFu;
  if (!versionRead || major <= 4) return L"XP-";
  if (major == 5) {
    if (minor == 0) return L"2K";
    if (minor == 1) return L"XP";
    if (minor == 2) return is64Bit ? L"XP64" : isServerR2 ? L"Server 2003 R2" : L"Server 2003";
    return L"XP+";
  }
  if (major == 6) {
    if (minor == 0) return is64Bit ? L"Vista64" : L"Vista";
    if (minor == 1) return is64Bit ? L"7" : L"7-32";
    if (minor == 2) return is64Bit ? L"8" : L"8-32";
    if (minor == 3) return L"8.1";
    return L"8.1+";
  }
  if (major == 10) {
    if (minor > 0) return L"11+";
    // Major 10, minor 0 is split by build: 19045 gives "10", while 22000 and above give "11".
    return build < 22000 ? L"10" : L"11";
  }
  // E.g. 12.0.100 gives "12.0.100".
  return std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(build);
}

}  // namespace Platform::Win32

#pragma once
// The names usage analytics gives Windows versions ($os_version), from the kernel's numbers
// (Win32 backend; no system header needed, so tests can check the table directly).

#include <cstdint>
#include <string>

namespace Platform::Win32 {

// `versionRead` false: the numbers could not be had at all ("XP-"). `build` counts its low 16 bits.
std::wstring AnalyticsOsVersionName(bool versionRead, uint32_t major, uint32_t minor, uint32_t build, bool is64Bit,
                                    bool isServerR2);

}  // namespace Platform::Win32

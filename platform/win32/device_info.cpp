/*
 * Supplies the device facts for analytics: a fixed operating-system name, a version name built
 * from GetOsVersion and the system's bitness, the user's language and country codes, and the
 * primary screen's size in pixels.
 */
#include "platform/device_info.h"

#include "platform/os_version.h"
#include "platform/win32/os_version_names.h"
#include "platform/win32/windows_api.h"

namespace Platform::DeviceInfo {
namespace {

std::wstring UserLocaleInfo(LCTYPE item) {
  // The 16-character buffers the analytics record has always used; ISO names are shorter.
  wchar_t value[16] = {};
  // The returned count includes the terminator, so "en" gives 3 and n - 1 keeps 2 characters; a
  // failure (0) or an empty value (1) gives an empty string.
  const int n = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, item, value, 16);
  return n > 1 ? std::wstring(value, static_cast<size_t>(n - 1)) : std::wstring();
}

}  // namespace

std::wstring OperatingSystemName() { return L"Windows"; }

std::wstring OperatingSystemVersion() {
  const OsVersion version = GetOsVersion();
  return Win32::AnalyticsOsVersionName(version.versionNumbersRead, version.major, version.minor, version.build,
                                       Is64BitSystem(), version.isServerR2);
}

bool IsSystem64Bit() { return Is64BitSystem(); }

LocaleNames UserLocale() {
  LocaleNames names{UserLocaleInfo(LOCALE_SISO639LANGNAME), UserLocaleInfo(LOCALE_SISO3166CTRYNAME)};
  // When no language is read, both codes fall back to "en" and "US", even if a country was read.
  if (names.language.empty()) return {L"en", L"US"};
  return names;
}

ScreenSize PrimaryScreenSize() { return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace Platform::DeviceInfo

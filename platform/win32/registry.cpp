/*
 * Reads, writes and deletes string values under the current user's registry hive. Every call first
 * turns the slash-or-backslash key path into registry form and refuses an empty result. Each
 * function opens the key with only the access it needs and closes it before returning.
 */
#include "platform/registry.h"

#include <vector>

#include "platform/path.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

// "Software/Plenwick\Quorvane\" as the registry spells it: backslashes, no empty names.
std::wstring RegistryKeyPath(std::wstring_view keyPath) {
  std::wstring out;
  std::wstring name;
  // `flush` appends the gathered name with one backslash before it and skips empty names, so
  // "a//b/" becomes "a\b".
  auto flush = [&] {
    if (name.empty()) return;
    if (!out.empty()) out.push_back(L'\\');
    out += name;
    name.clear();
  };
  for (wchar_t c : keyPath) {
    if (IsPathSeparator(c)) flush();
    else name.push_back(c);
  }
  flush();
  return out;
}

// The stored characters without the terminators a REG_SZ value usually ends with.
std::wstring TextOf(const std::vector<BYTE>& data, DWORD bytes) {
  // An odd byte count drops the last byte; a value stored without any terminator keeps all its
  // characters.
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

}  // namespace

bool RegistryWriteString(std::wstring_view keyPath, std::wstring_view name, std::wstring_view value) {
  const std::wstring path = RegistryKeyPath(keyPath);
  if (path.empty()) return false;
  HKEY key = nullptr;
  // Creates any missing keys along the path; an existing key is simply opened.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
    return false;
  const std::wstring valueName(name);
  const std::wstring text(value);  // with its terminator, as REG_SZ data should end
  // E.g. "abc" stores 8 bytes: three characters and the terminator, two bytes each.
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  const bool written = ::RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                        bytes) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  return written;
}

bool RegistryDeleteValue(std::wstring_view keyPath, std::wstring_view name) {
  const std::wstring path = RegistryKeyPath(keyPath);
  if (path.empty()) return false;
  HKEY key = nullptr;
  const LSTATUS opened = ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key);
  // A missing key means the value is already absent, so deleting reports success.
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  const std::wstring valueName(name);
  const LSTATUS status = ::RegDeleteValueW(key, valueName.c_str());
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::optional<std::wstring> RegistryReadString(std::wstring_view keyPath, std::wstring_view name) {
  const std::wstring path = RegistryKeyPath(keyPath);
  if (path.empty()) return std::nullopt;
  HKEY key = nullptr;
  // A missing key and a missing value both give nullopt.
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  const std::wstring valueName(name);
  std::vector<BYTE> data(256);
  DWORD type = 0;
  LSTATUS status;
  DWORD bytes;
  for (;;) {
    bytes = static_cast<DWORD>(data.size());
    status = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &bytes);
    // On ERROR_MORE_DATA `bytes` holds the size needed; the loop retries until the buffer is big
    // enough.
    if (status != ERROR_MORE_DATA) break;
    data.resize(bytes + sizeof(wchar_t));  // the value may have grown since it was measured
  }
  ::RegCloseKey(key);
  // Only REG_SZ and REG_EXPAND_SZ count as text; expandable values come back without their
  // variables expanded.
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  return TextOf(data, bytes);
}

}  // namespace Platform

#include "tests/support/registry_key.h"

#include "platform/win32/windows_api.h"

namespace TestSupport {

void RemoveRegistryKey(std::wstring_view keyPath) {
  std::wstring path(keyPath);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());  // the key named, its values and its subkeys
}

}  // namespace TestSupport

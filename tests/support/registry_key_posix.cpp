#include "tests/support/registry_key.h"

#include <cwctype>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/path.h"

namespace TestSupport {

// The store's layout (platform/posix/registry.cpp): <config>/plenwick-registry/<names in lower
// case, as folders>.key; the key's subkeys are in the folder of the same name beside it.
void RemoveRegistryKey(std::wstring_view keyPath) {
  const std::wstring config = Platform::GetSpecialFolder(Platform::SpecialFolder::Config);
  if (config.empty()) return;
  std::wstring key = Platform::JoinPath(config, L"plenwick-registry");
  std::wstring name;
  for (size_t i = 0; i <= keyPath.size(); ++i) {
    if (i < keyPath.size() && !Platform::IsPathSeparator(keyPath[i])) {
      name.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(keyPath[i]))));
    } else if (!name.empty()) {
      key = Platform::JoinPath(key, name);
      name.clear();
    }
  }
  Platform::RemoveTree(key);
  Platform::RemoveFile(key + L".key");
}

}  // namespace TestSupport

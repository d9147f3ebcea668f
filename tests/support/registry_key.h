#pragma once
// Removing a key of the per-user registry (platform/registry.h), with its values and subkeys, so
// that a test that writes a record starts and ends without one. On Windows the key lives in the
// test prefix's HKEY_CURRENT_USER, which every test of a run shares; on POSIX in the store under
// $XDG_CONFIG_HOME. registry_key_posix.cpp and win32/registry_key.cpp.

#include <string>
#include <string_view>

namespace TestSupport {

// Nothing happens when the key is not there.
void RemoveRegistryKey(std::wstring_view keyPath);

// The key is removed when the object is made and again when it goes.
class ScopedRegistryKeyRemoval {
 public:
  explicit ScopedRegistryKeyRemoval(std::wstring keyPath) : keyPath_(std::move(keyPath)) { RemoveRegistryKey(keyPath_); }
  ~ScopedRegistryKeyRemoval() { RemoveRegistryKey(keyPath_); }
  ScopedRegistryKeyRemoval(const ScopedRegistryKeyRemoval&) = delete;
  ScopedRegistryKeyRemoval& operator=(const ScopedRegistryKeyRemoval&) = delete;

 private:
  std::wstring keyPath_;
};

}  // namespace TestSupport

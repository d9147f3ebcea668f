#include "platform/resource.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

struct RegisteredResource {
  std::wstring type;
  int id;
  const void* data;
  size_t size;
};

bool SameTypeName(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

// Registrations made by the program itself (tests, or data a build links in) answer before the
// module's resource section. The mutex guards the table; it is never destroyed, since lookups may
// run while the process exits.
struct ResourceTable {
  std::mutex lock;
  std::vector<RegisteredResource> entries;
};

ResourceTable& Table() {
  static ResourceTable* table = new ResourceTable;
  return *table;
}

std::optional<std::pair<const void*, size_t>> FindRegistered(std::wstring_view type, int id) {
  ResourceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const RegisteredResource& r : table.entries)
    if (r.id == id && SameTypeName(r.type, type)) return std::make_pair(r.data, r.size);
  return std::nullopt;
}

// The running program's own resource section. The type is a name ("ZIPRES") or a number written
// "#14", as the resource calls accept; loaded resources stay mapped with the module.
std::optional<std::pair<const void*, size_t>> FindInModule(std::wstring_view type, int id) {
  if (type.empty() || id < 0 || id > 0xFFFF) return std::nullopt;
  const HMODULE module = ::GetModuleHandleW(nullptr);
  const std::wstring typeName(type);
  const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), typeName.c_str());
  if (!found) return std::nullopt;
  const HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return std::make_pair(data, static_cast<size_t>(::SizeofResource(module, found)));
}

}  // namespace

std::optional<std::pair<const void*, size_t>> FindModuleResource(std::wstring_view type, int id) {
  if (auto registered = FindRegistered(type, id)) return registered;
  return FindInModule(type, id);
}

void RegisterModuleResource(std::wstring_view type, int id, const void* data, size_t size) {
  ResourceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (RegisteredResource& r : table.entries) {
    if (r.id == id && SameTypeName(r.type, type)) {
      r.data = data;
      r.size = size;
      return;
    }
  }
  table.entries.push_back({std::wstring(type), id, data, size});
}

}  // namespace Platform

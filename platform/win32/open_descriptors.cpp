// The process's open kernel handles (every pipe, file, event and key it holds), each with the
// kind of object it refers to. Handles are multiples of four; the scan stops at a bound far above
// what the installer ever holds.
#include "platform/open_descriptors.h"

#include "platform/codepage.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

constexpr uintptr_t kHighestHandleLooked = 0x10000;
constexpr ULONG kObjectTypeInformation = 2;

// The object's type name ("File", "Event", "Key", ...): asking it never waits on the object, as
// asking a file handle for its name can while another thread reads through it.
std::string KindOf(HANDLE handle) {
  using UnicodeText = struct {
    USHORT length;
    USHORT capacity;
    PWSTR text;
  };
  using NtQueryObjectFunction = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  static const auto query = reinterpret_cast<NtQueryObjectFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  if (!query) return {};
  alignas(8) unsigned char buffer[1024];
  ULONG returned = 0;
  if (query(handle, kObjectTypeInformation, buffer, sizeof(buffer), &returned) < 0) return {};
  const auto* name = reinterpret_cast<const UnicodeText*>(buffer);
  if (!name->text) return {};
  return WideToUtf8(std::wstring_view(name->text, name->length / sizeof(wchar_t)));
}

}  // namespace

std::vector<OpenDescriptor> ListOpenDescriptors() {
  std::vector<OpenDescriptor> open;
  for (uintptr_t value = 4; value < kHighestHandleLooked; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (!::GetHandleInformation(handle, &flags)) continue;
    open.push_back({static_cast<int>(value), KindOf(handle)});
  }
  return open;
}

}  // namespace Platform

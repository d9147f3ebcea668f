#include "platform/environment.h"

#include <vector>

#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

std::wstring WithoutTrailingSeparators(std::wstring path) {
  // "C:\" keeps its separator: "C:" alone would name the current folder of drive C.
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') &&
         !(path.size() == 3 && path[1] == L':'))
    path.pop_back();
  return path;
}

std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return WithoutTrailingSeparators(path);
}

}  // namespace

std::optional<std::wstring> GetEnvironmentVariable(std::wstring_view name) {
  const std::wstring key(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(key.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // 0 is also the length of a variable that is set but empty.
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n);  // n counts the terminator when the buffer was too small
  }
}

std::wstring ModuleFileName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    if (buffer.size() >= 32768) return {};  // longer than any path the system allows
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring ProcessCommandLine() { return ::GetCommandLineW(); }

std::wstring GetSpecialFolder(SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::RoamingAppData: {
      // The APPDATA variable, as the install records have always read it; without it they fall
      // back to folders of their own choosing, so no other folder answers here.
      const auto appData = GetEnvironmentVariable(L"APPDATA");
      return appData ? WithoutTrailingSeparators(*appData) : std::wstring();
    }
    case SpecialFolder::LocalAppData:
      return ShellFolder(CSIDL_LOCAL_APPDATA);
    case SpecialFolder::ProgramFiles: {
      // A 32-bit program belongs in "Program Files (x86)" on 64-bit Windows; systems without that
      // folder answer for the one "Program Files".
      const std::wstring x86 = ShellFolder(CSIDL_PROGRAM_FILESX86);
      return x86.empty() ? ShellFolder(CSIDL_PROGRAM_FILES) : x86;
    }
    case SpecialFolder::CommonDocuments:
      return ShellFolder(CSIDL_COMMON_DOCUMENTS);
    case SpecialFolder::Desktop:
      return ShellFolder(CSIDL_DESKTOPDIRECTORY);
    case SpecialFolder::Applications:
      return ShellFolder(CSIDL_PROGRAMS);
    case SpecialFolder::Config:
      return ShellFolder(CSIDL_APPDATA);
  }
  return {};
}

std::wstring GetTempPath() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring out(path, n);
  if (out.back() != L'\\' && out.back() != L'/') out.push_back(L'\\');
  return out;
}

}  // namespace Platform

#include "platform/file.h"

#include <atomic>
#include <string>

#include "platform/win32/user_sid.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

thread_local int t_lastError = 0;

bool Fail() {
  t_lastError = static_cast<int>(::GetLastError());
  return false;
}

std::wstring Native(std::wstring_view path) { return Win32::SystemPath(path); }

DWORD AttributesOf(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A read-only file cannot be deleted or replaced until the attribute is cleared; POSIX removal
// ignores a file's own mode, and the installer's callers expect the same here.
bool DeleteFileForced(const std::wstring& path) {
  if (::DeleteFileW(path.c_str())) return true;
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return ::DeleteFileW(path.c_str()) != 0;
}

bool RemoveTreeNative(const std::wstring& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissing(::GetLastError());
  // A symbolic link or junction goes itself; what it points to stays.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.c_str()) != 0 : DeleteFileForced(path);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileForced(path);
  bool ok = true;
  WIN32_FIND_DATAW entry;
  const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      ok = RemoveTreeNative(path + L"\\" + name) && ok;
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return ::RemoveDirectoryW(path.c_str()) != 0 && ok;
}

// Rights that let someone change the folder or what is in it.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                     FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                     GENERIC_ALL;

// Who may hold write rights on a private folder besides its owner: the system itself, the
// administrators (who can take any folder anyway) and the creator of an object inside it.
bool IsTrustedWriter(PSID sid, PSID user) {
  if (::EqualSid(sid, user)) return true;
  for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinCreatorOwnerSid})
    if (::IsWellKnownSid(sid, type)) return true;
  return false;
}

// Every ACE that allows anything grants write rights only to trusted writers. Inherit-only ACEs
// count too: they decide who may change the files the installer puts inside.
bool OnlyTrustedMayWrite(PACL dacl, PSID user) {
  if (!dacl) return false;  // no DACL at all: everyone has every right
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!::GetAce(dacl, i, &raw)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;  // a kind we do not judge
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    if ((ace->Mask & kWriteRights) && !IsTrustedWriter(reinterpret_cast<PSID>(&ace->SidStart), user)) return false;
  }
  return true;
}

// A name for a file beside `target` that no one else uses.
std::wstring TemporaryNameBeside(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  uint64_t stamp = (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64() ^
                   (static_cast<uint64_t>(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
  std::wstring suffix = L".tmp";
  for (int digit = 0; digit < 16; ++digit, stamp >>= 4) suffix.insert(suffix.begin(), L"0123456789abcdef"[stamp & 0xF]);
  return target + L"." + suffix;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(file, data, piece, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

bool PathExists(std::wstring_view path) { return !path.empty() && AttributesOf(Native(path)) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(std::wstring_view path) {
  if (path.empty()) return false;
  const DWORD attributes = AttributesOf(Native(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(std::wstring_view path) {
  if (path.empty()) return false;
  const DWORD attributes = AttributesOf(Native(path));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool CreateOneDirectory(std::wstring_view path) { return ::CreateDirectoryW(Native(path).c_str(), nullptr) || Fail(); }

// The folder's DACL is its own (nothing inherited from the parent) and allows the user alone, for
// the folder and everything that will be created in it; the user is its owner, also when an
// elevated process would otherwise make the Administrators group the owner.
bool CreatePrivateDirectory(std::wstring_view path) {
  const Win32::TokenUserPtr user = Win32::CurrentTokenUser();
  const std::wstring sid = user ? Win32::SidText(user->User.Sid) : std::wstring();
  if (sid.empty()) return Fail();
  const std::wstring sddl = L"O:" + sid + L"D:P(A;OICI;FA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return Fail();
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  const bool created = ::CreateDirectoryW(Native(path).c_str(), &attributes) || Fail();
  ::LocalFree(descriptor);
  return created;
}

bool IsPrivateDirectory(std::wstring_view path) {
  const std::wstring native = Native(path);
  const DWORD attributes = AttributesOf(native);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const Win32::TokenUserPtr user = Win32::CurrentTokenUser();
  if (!user) return Fail();
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT,
                                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                              nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    t_lastError = static_cast<int>(error);
    return false;
  }
  const bool isPrivate = owner && ::EqualSid(owner, user->User.Sid) && OnlyTrustedMayWrite(dacl, user->User.Sid);
  ::LocalFree(descriptor);
  return isPrivate;
}

bool RemoveFile(std::wstring_view path) { return DeleteFileForced(Native(path)) || Fail(); }

bool RemoveTree(std::wstring_view path) { return RemoveTreeNative(Native(path)) || Fail(); }

bool MoveFileReplace(std::wstring_view from, std::wstring_view to) {
  return ::MoveFileExW(Native(from).c_str(), Native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
         Fail();
}

bool CopyFileReplace(std::wstring_view from, std::wstring_view to) {
  return ::CopyFileW(Native(from).c_str(), Native(to).c_str(), FALSE) || Fail();
}

std::optional<uint64_t> FileSize(std::wstring_view path) {
  WIN32_FILE_ATTRIBUTE_DATA facts;
  if (!::GetFileAttributesExW(Native(path).c_str(), GetFileExInfoStandard, &facts)) {
    Fail();
    return std::nullopt;
  }
  return (static_cast<uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
}

std::optional<std::string> ReadWholeFile(std::wstring_view path) {
  const HANDLE file = ::CreateFileW(Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail();
    return std::nullopt;
  }
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) {
      Fail();
      ::CloseHandle(file);
      return std::nullopt;
    }
    if (got == 0) break;
    data.append(buffer, got);
  }
  ::CloseHandle(file);
  return data;
}

bool WriteFileAtomically(std::wstring_view path, std::string_view bytes) {
  const std::wstring target = Native(path);
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = TemporaryNameBeside(target);
    file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return Fail();
  bool ok = (WriteAll(file, bytes.data(), bytes.size()) && ::FlushFileBuffers(file)) || Fail();
  if (!::CloseHandle(file) && ok) ok = Fail();
  if (ok && !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ok = Fail();
  if (!ok) ::DeleteFileW(temporary.c_str());
  return ok;
}

// Windows runs any file with an executable's name and content; there is no bit to set.
bool MakeExecutable(std::wstring_view path) { return IsRegularFile(path) || Fail(); }

int LastFileError() { return t_lastError; }

}  // namespace Platform

/*
 * Reads the user record from the process token and turns a SID into its text form; either function
 * gives null or empty on any failure.
 */
#include "platform/win32/user_sid.h"

#include <new>

namespace Platform::Win32 {

TokenUserPtr CurrentTokenUser() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  // The first query passes no buffer and only fills this size; if it reports nothing, size stays 0
  // and the result is null.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  TokenUserPtr user;
  if (size > 0) {
    user.reset(static_cast<TOKEN_USER*>(::operator new(size, std::nothrow)));
    // A failed allocation or a failed second query both leave the pointer null, so a caller gets a
    // complete record or nothing.
    if (user && !::GetTokenInformation(token, TokenUser, user.get(), size, &size)) user.reset();
  }
  ::CloseHandle(token);
  return user;
}

std::wstring SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!sid || !::ConvertSidToStringSidW(sid, &text)) return {};
  // Copied out first, because the system allocated the text and LocalFree releases it.
  std::wstring out(text);
  ::LocalFree(text);
  return out;
}

}  // namespace Platform::Win32

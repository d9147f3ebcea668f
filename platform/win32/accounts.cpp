#include "platform/accounts.h"

#include <string>

#include "platform/win32/windows_api.h"

namespace Platform {

bool IsProcessAdministrator() {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
    return false;
  // No token given: the thread's impersonation token when there is one, else the process's. Under
  // UAC an administrator's unelevated token holds the group for denying only, and is no member.
  BOOL member = FALSE;
  const bool asked = ::CheckTokenMembership(nullptr, administrators, &member) != 0;
  ::FreeSid(administrators);
  return asked && member;
}

bool IsAdministratorAccount(std::wstring_view accountName) {
  if (accountName.empty()) return false;
  const std::wstring name(accountName);
  LPBYTE buffer = nullptr;
  if (::NetUserGetInfo(nullptr, name.c_str(), 1, &buffer) != NERR_Success || !buffer) return false;
  const bool administrator = reinterpret_cast<const USER_INFO_1*>(buffer)->usri1_priv == USER_PRIV_ADMIN;
  ::NetApiBufferFree(buffer);
  return administrator;
}

bool GetConsoleUserName(std::wstring& name) {
  const DWORD session = ::WTSGetActiveConsoleSessionId();
  if (session == 0xFFFFFFFF) return false;  // no one is attached to the console right now
  LPWSTR user = nullptr;
  DWORD bytes = 0;
  if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName, &user, &bytes) || !user)
    return false;
  const std::wstring found(user);
  ::WTSFreeMemory(user);
  if (found.empty()) return false;
  name = found;
  return true;
}

}  // namespace Platform

#include "platform/single_instance.h"

#include "platform/win32/windows_api.h"

namespace Platform {

// A named mutex in the logon's local namespace: one holder per interactive logon. The system
// releases it when the holding process ends, however it ends; it is not inherited by children.
bool SingleInstanceLock::Acquire() {
  if (IsHeld()) return true;
  // A backslash would name another namespace; neither separator belongs in a name on any system.
  if (name_.empty() || name_.find_first_of(L"/\\") != std::wstring::npos) return false;
  const std::wstring fullName = L"Local\\" + name_;
  const HANDLE mutex = ::CreateMutexW(nullptr, TRUE, fullName.c_str());
  if (!mutex) return false;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
  return true;
}

void SingleInstanceLock::Release() {
  if (!IsHeld()) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
  handle_ = -1;
}

}  // namespace Platform

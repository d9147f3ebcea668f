/*
 * Finds a running process by its executable's file name by walking a Toolhelp snapshot of all
 * processes.
 */
#include "platform/process_list.h"

#include <string>

#include "platform/win32/windows_api.h"

namespace Platform {

uint32_t FindProcessByExecutableName(std::wstring_view name) {
  if (name.empty()) return 0;
  const std::wstring wanted(name);
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  uint32_t found = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    // The whole file name, letter case included.
    if (::lstrcmpW(entry.szExeFile, wanted.c_str()) == 0) {
      found = entry.th32ProcessID;
      break;
    }
  }
  ::CloseHandle(snapshot);
  // 0 when nothing matches or no snapshot could be taken; with several matches, the first in
  // snapshot order wins.
  return found;
}

}  // namespace Platform

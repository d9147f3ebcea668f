#include "platform/disk_space.h"

#include <string>

#include "platform/path.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

bool IsMissingPathError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
         error == ERROR_INVALID_NAME;
}

// The folder one level up, or empty at a drive or share root.
std::wstring ParentOf(std::wstring path) {
  while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
  return DirectoryOf(path);
}

}  // namespace

bool GetDiskFreeSpace(std::wstring_view directory, DiskSpace& space, long& error) {
  if (directory.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  // The folder the installer is about to create does not exist yet: ask for the volume that will
  // hold it, the one of its nearest existing ancestor.
  std::wstring path = Win32::SystemPath(directory);
  for (;;) {
    ULARGE_INTEGER available{}, total{}, free{};
    if (::GetDiskFreeSpaceExW(path.c_str(), &available, &total, &free)) {
      space.freeBytesAvailable = available.QuadPart;
      space.totalBytes = total.QuadPart;
      space.totalFreeBytes = free.QuadPart;
      return true;
    }
    const DWORD failure = ::GetLastError();
    const std::wstring parent = ParentOf(path);
    if (!IsMissingPathError(failure) || parent.empty() || parent == path) {
      error = static_cast<long>(failure);
      return false;
    }
    path = parent;
  }
}

}  // namespace Platform

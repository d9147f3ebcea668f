#include "platform/shell.h"

#include <string>

#include "platform/win32/com_apartment.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

bool LooksLikeAddress(std::wstring_view target) { return target.find(L"://") != std::wstring_view::npos; }

}  // namespace

// The shell starts a program on its own (no handle of the installer is inherited), opens folders
// in Explorer and addresses in the browser. It asks for COM in a single-threaded apartment.
bool ShellOpen(std::wstring_view target, std::wstring_view parameters, std::wstring_view workingFolder,
               ShowCommand show) {
  if (target.empty()) return false;
  const Win32::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring file = LooksLikeAddress(target) ? std::wstring(target) : Win32::SystemPath(target);
  const std::wstring arguments(parameters);
  const std::wstring folder = Win32::SystemPath(workingFolder);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // The call returns once the program is started (no asynchronous hand-off that would outlive a
  // thread about to end), and failures come back as a result, never as a message box.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = show == ShowCommand::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  return ::ShellExecuteExW(&info) != FALSE;
}

}  // namespace Platform

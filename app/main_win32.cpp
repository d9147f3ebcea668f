// quorvane-installer on Windows: a GUI program (no console window of its own), entered at
// wWinMain. A silent installation still prints its stage lines: into the standard output a parent
// redirected, else into the console the installer was started from.

#include <cstdio>

#include "app/installer_process.h"
#include "platform/win32/windows_api.h"

namespace {

bool IsUsableHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A GUI program inherits redirected standard handles but is not attached to its parent's console.
// Standard output and error that lead nowhere are pointed at that console, when there is one.
void ConnectStandardStreams() {
  const bool outUsable = IsUsableHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool errUsable = IsUsableHandle(GetStdHandle(STD_ERROR_HANDLE));
  if (outUsable && errUsable) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // Every stage line is flushed as it is written, so the console keeps the streams' own buffering.
  if (!outUsable) std::freopen("CONOUT$", "w", stdout);
  if (!errUsable) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ConnectStandardStreams();
  return RunInstallerProcess();
}

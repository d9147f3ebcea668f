#include "app/installer_window.h"

#include <cstdio>

#include "app/silent_install.h"

// Builds whose window framework is not ported yet run silently only.
int RunInstallerWindow(const wchar_t*, const std::function<void()>& releaseServices) {
  std::fputs("quorvane-installer: this build has no window; run it with -silent=true\n", stderr);
  releaseServices();
  return InstallerExit::kUsage;
}

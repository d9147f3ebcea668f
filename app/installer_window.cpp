#include "app/installer_window.h"

#include <cstdio>
#include <memory>

#include "app/silent_install.h"
#include "app/window_host.h"
#include "ui/drop_shadow.h"
#include "ui/framework/window_registry.h"
#include "ui/main_wnd.h"

int RunInstallerWindow(const wchar_t* instanceName, const std::function<void()>& releaseServices) {
  const std::unique_ptr<SkinUI::Host> host = OpenWindowHost();
  if (!host) {
    std::fputs("quorvane-installer: no display to show the installer on; run it with -silent=true\n", stderr);
    releaseServices();
    return InstallerExit::kUsage;
  }
  // Where the display cannot show per-pixel alpha the windows simply have no shadow.
  SkinUI::CDropShadow::RegisterShadowClass();
  SkinUI::CMainWnd window;
  // Window message 1224 from other processes (the launch report of whoever started us), heard
  // from the moment the window has a handle.
  window.ListenForLaunchMessages(instanceName);
  if (!window.Create(nullptr, SkinUI::kProductDisplayName, SkinUI::WS_OVERLAPPEDWINDOW | SkinUI::WS_VISIBLE, 0) &&
      !window.WasCreated()) {
    std::fputs("quorvane-installer: the installer window could not be created\n", stderr);
    releaseServices();
    return InstallerExit::kUsage;
  }
  // A window that a start-up prompt already closed (the product runs, or the user chose to open
  // the installed version) is a normal run: nothing more to show.
  window.CenterWindow();
  window.ShowModal();
  releaseServices();
  return InstallerExit::kInstalled;
}

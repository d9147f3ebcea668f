// quorvane-installer's run, shared by the entry file of each system. It brackets the installation in a fixed order: library
// search hardening, the crash filter, the HTTP library, one installer per logon, analytics, the
// command line, then the window (or the silent installation with -silent=true), and the
// shutdown in reverse: analytics' final flush, the HTTP library, the installation's objects, the lock.

#include "app/installer_process.h"

#include <cstdio>
#include <string>
#include <vector>

#include "analytics/install_funnel.h"
#include "analytics/installer_analytics.h"
#include "app/installer_settings.h"
#include "app/silent_funnel.h"
#include "app/silent_install.h"
#include "app/switch_map.h"
#include "app/installer_window.h"
#include "platform/crash_filter.h"
#include "platform/curl_library.h"
#include "platform/environment.h"
#include "platform/open_descriptors.h"
#include "platform/single_instance.h"

namespace {

// The named mutex of the original installer: one installer per logon.
constexpr wchar_t kSingleInstanceName[] = L"D1A547DB89C0BC61_Installer_Quorvane";

// Best-effort, from the crash filter: the two crash reports, then the final flush, since the
// crash event alone would leave on a send thread that dies with the process.
void ReportCrashAndFlush() {
  if (!Settings().IsEnableAppMetrics) return;
  InstallFunnel::ReportCrashExit();
  ShutdownAnalytics();
}

// Debug aid for leak hunts (QV_DEBUG_COUNT_FDS=1): the descriptors still open once the services
// are released, as one line on standard error.
void ReportOpenDescriptors() {
  if (Platform::GetEnvironmentVariable(L"QV_DEBUG_COUNT_FDS").value_or(L"") != L"1") return;
  const std::vector<Platform::OpenDescriptor> open = Platform::ListOpenDescriptors();
  std::fprintf(stderr, "quorvane-installer debug: %lu open descriptors at exit:", static_cast<unsigned long>(open.size()));
  for (const Platform::OpenDescriptor& d : open) std::fprintf(stderr, " %d=%s", d.number, d.target.c_str());
  std::fputc('\n', stderr);
}

// What the process releases after the main loop, in this order, before the objects of the
// installation go: analytics with its final flush, then the HTTP library.
void ReleaseServices(bool curlReady) {
  if (Settings().IsEnableAppMetrics) ShutdownAnalytics();
  if (curlReady) curl_global_cleanup();
  ReportOpenDescriptors();
}

}  // namespace

int RunInstallerProcess() {
  Platform::HardenLibrarySearch();
  Platform::InstallCrashFilter(ReportCrashAndFlush);

  // A failed global start is not fatal here: the downloaders that need libcurl consult CurlReady.
  const bool curlReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  if (!curlReady) {
    Settings().CurlReady = false;
    InstallFunnel::ReportCurlInitFailed();  // no tracker yet: dropped, as the original installer's is
  }

  Platform::SingleInstanceLock instance(kSingleInstanceName);
  if (!instance.Acquire()) {
    // The second installer simply ends: nothing shown, nothing reported.
    if (curlReady) curl_global_cleanup();
    return InstallerExit::kAnotherInstaller;
  }

  InitAnalytics();  // sees the settings file only: the command line comes next

  const std::wstring commandLine = Platform::ProcessCommandLine();
  Settings().ApplyCommandLine(commandLine);
  const SwitchMap switches = ParseCommandLine(commandLine);
  if (!switches.GetBool(L"-silent")) {
    return RunInstallerWindow(kSingleInstanceName, [curlReady] { ReleaseServices(curlReady); });
  }
  const int exitCode = RunSilentInstall(switches, MakeSilentFunnelObserver());
  ReleaseServices(curlReady);
  return exitCode;
}

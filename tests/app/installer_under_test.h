#pragma once
// The installer a GUI end-to-end test drives, chosen when the test program starts: the Linux
// installer built beside the test, or the Windows installer under Wine when QV_GUI_WINE_INSTALLER
// names one. The test itself stays a Linux program either way: it starts the peers, clicks with
// xdotool and reads the screen with ImageMagick; only starting programs, reading and writing the
// install record and naming folders differ, and those live here.
//
// For Wine every one of these must be set:
//   QV_GUI_WINE_INSTALLER   quorvane-installer.exe
//   QV_GUI_WINE_NOTIFY      quorvane-notify.exe
//   QV_GUI_WINE_PACKAGE     quorvane-sample-package.exe (what the package server hands out)
//   QV_GUI_WINE_PRODUCT     quorvane-sample-product.exe
//   QV_GUI_WINE_PREFIX      a Wine prefix with a running session (scripts/wine-session start),
//                           whose X display the installer and the test share
// and the programs run through scripts/wine-run, one warm Wine start each.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

class InstallerUnderTest {
 public:
  // Throws std::runtime_error naming what is missing when the Wine variables are incomplete.
  static InstallerUnderTest FromEnvironment();

  bool UnderWine() const { return !prefix_.empty(); }
  // Prefix for screenshot names, so both variants can leave theirs side by side.
  std::string ScreenshotPrefix() const { return UnderWine() ? "gui-wine-" : "gui-"; }

  // The Wine session's X display; empty for the Linux installer, whose test brings its own.
  std::string SessionDisplay() const;

  // A runnable copy of the installer in `folder` (created); its path.
  std::string CopyInto(const std::string& folder) const;
  // The command line that runs `program` (an installer copy or one of the sample programs).
  std::vector<std::string> Command(const std::string& program, const std::vector<std::string>& arguments = {}) const;
  // Environment every started program gets on top of the test's own; under Wine it sends the
  // program's diagnostic lines (OutputDebugString) to standard error, as on Linux.
  std::vector<std::pair<std::string, std::string>> Environment(const std::string& display) const;

  // Another program's launch announcement to the running installer: the exit code of quorvane-notify.
  int Notify(int message) const;

  const std::string& SamplePackage() const { return package_; }
  const std::string& SampleProduct() const { return product_; }

  // A Linux folder as the installer names it (Wine: Z:\tmp\...), and back.
  std::string InstallerPath(const std::string& linuxPath) const;
  std::string LinuxPath(const std::string& installerPath) const;

  // The install record's folder as the installer wrote it; nothing when there is no record.
  std::optional<std::string> RecordedInstallPath() const;
  bool RecordInstallPath(const std::string& installerPath) const;
  // No record and none of a previous test's files (a shared Wine prefix outlives each test; the
  // Linux installer's per-user folders are the test's own already).
  void ForgetInstallation() const;

 private:
  // `reg` with these arguments in the prefix; its standard output (Windows line ends removed).
  std::string Reg(const std::vector<std::string>& arguments, int* exitCode = nullptr) const;

  std::string installer_, notify_, package_, product_;
  std::string prefix_;  // empty: the Linux installer
};

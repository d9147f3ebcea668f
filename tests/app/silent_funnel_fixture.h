#pragma once
// The installer program run silently against the package server and the collector, for the tests
// of its usage reports (silent_funnel_test.cpp, and posix/silent_funnel_crash_test.cpp).

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "tests/install/scratch_folder.h"
#include "tests/support/peers.h"

namespace SilentFunnel {

inline Json::Value Parse(const std::string& line) {
  Json::Value value;
  std::istringstream in(line);
  in >> value;
  return value;
}

class SilentFunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tracker's identity file: Windows' local application data outlives a test.
    Platform::RemoveFile(TrackerIni());
    TestSupport::PublishPackage(TestSupport::SamplePackageProgram(), "387", folder_.native() + "/publish");
    server_ = std::make_unique<TestSupport::PackageServer>(folder_.native() + "/publish");
    collector_ = std::make_unique<TestSupport::Collector>(folder_.native() + "/records.jsonl");
    installer_ = CopyInstaller(QV_INSTALLER_PATH, folder_.native() + "/installer");
    Set(L"DownloadUrl", Platform::Utf8ToWide(server_->Url("/software/387")));
    Set(L"IsCheckNet", L"false");
    Set(L"MetricsServerUrl", Platform::Utf8ToWide(collector_->Url("/collect?project=pc")));
  }

  void Set(const wchar_t* key, const std::wstring& value) {
    ASSERT_TRUE(Platform::WritePrivateProfileString(L"Install", key, std::wstring_view(value),
                                                    folder_ / L"installer/PlenwickInstallerConfig.ini"));
  }

  // The exit code; what the installer wrote to standard error goes to `errors` when given.
  int RunInstaller(std::vector<std::string> switches, std::string* errors = nullptr) {
    const std::wstring errorsFile = folder_ / L"errors";
    std::vector<std::string> argv = {installer_, "-silent=true", InstallDirSwitch()};
    argv.insert(argv.end(), switches.begin(), switches.end());
    TestSupport::ChildOptions options;
    options.errorFile = errorsFile;
    TestSupport::ChildProcess child(argv, options);
    child.ReadRest(std::chrono::seconds(60));
    const int exitCode = child.WaitFor(std::chrono::seconds(60)).value_or(-1);
    if (errors) *errors = ReadText(errorsFile);
    return exitCode;
  }

  std::string InstallDirSwitch() const { return "-installdir=" + Platform::WideToUtf8(folder_ / L"apps"); }
  // The installer's file name, which the reports carry as the store it came from.
  std::string InstallerName() const { return Platform::WideToUtf8(Platform::FileNameOf(Platform::Utf8ToWide(installer_))); }

  static std::wstring TrackerIni() {
    return Platform::NativePath(Platform::GetSpecialFolder(Platform::SpecialFolder::LocalAppData) +
                                L"/PWLocal/Quorvane.downloader/Quorvane.downloader_PWSConfigure.ini");
  }

  ScratchFolder folder_;
  ScopedUserFolders userFolders_{folder_.native()};
  ScopedEnv linger_{"QV_PRODUCT_LINGER_MS", "0"};
  std::unique_ptr<TestSupport::PackageServer> server_;
  std::unique_ptr<TestSupport::Collector> collector_;
  std::string installer_;
};

}  // namespace SilentFunnel

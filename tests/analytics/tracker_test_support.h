#pragma once
// A tracker on a known home. POSIX: the local application data folder points into a fresh
// folder, the locale is zh_CN and no display is reachable. Windows (under Wine): the folder is
// the test prefix's own, emptied of the trackers' files before and after each test; the locale is
// zh-CN too (QV_WINE_LANG, set by CMake) and the display the session's. So every device fact is
// known beforehand (system_facts.h).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "analytics/tracker/metrics_tracker_impl.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tests/analytics/analytics_test_support.h"
#include "tests/support/environment_variables.h"

namespace analytics_test {

// Nothing listens on port 1 of the loopback: every send is refused at once.
inline constexpr char kDeadCollector[] = "http://127.0.0.1:1/collect?project=pc";

class TrackerHome : public testing::Test {
 protected:
  void SetUp() override {
    TestSupport::SetEnvironmentValue("XDG_STATE_HOME", home_.path().string());
    TestSupport::SetEnvironmentValue("LANG", "zh_CN.UTF-8");
    TestSupport::SetEnvironmentValue("LC_ALL", std::nullopt);
    TestSupport::SetEnvironmentValue("LC_MESSAGES", std::nullopt);
    TestSupport::SetEnvironmentValue("DISPLAY", std::nullopt);
    RemoveTrackerFiles();
  }
  void TearDown() override { RemoveTrackerFiles(); }

  // The local application data folder, where a tracker keeps its files (PWLocal/<app name>/).
  static std::string LocalAppData() {
    return Platform::WideToUtf8(Platform::GetSpecialFolder(Platform::SpecialFolder::LocalAppData));
  }
  // What earlier tests (or runs) left there: their identity, log and staged records.
  static void RemoveTrackerFiles() {
    Platform::RemoveTree(Platform::Utf8ToWide(LocalAppData() + "/PWLocal"));
  }

  static plenwick::metrics::TrackerConfig Config(const std::string& url = kDeadCollector) {
    plenwick::metrics::TrackerConfig config;
    config.appName = "App.downloader";
    config.appVersion = "1.7.9";
    config.appStore = "QuorvaneSetup.exe";
    config.dlAppId = "App";
    config.serverUrl = url;
    return config;
  }

  std::unique_ptr<plenwick::metrics::MetricsTrackerImpl> StartTracker(const std::string& url = kDeadCollector) {
    auto tracker = std::make_unique<plenwick::metrics::MetricsTrackerImpl>(Config(url));
    tracker->init();
    return tracker;
  }

  // Where the tracker of Config() keeps its files.
  std::string LocalFolder() const { return LocalAppData() + "/PWLocal/App.downloader/"; }
  std::string IniPath() const { return LocalFolder() + "App.downloader_PWSConfigure.ini"; }

  ScratchFolder home_;
};

}  // namespace analytics_test

// The installer program's usage reports: a silent installation against the package server and the
// collector delivers the funnel with the properties the window's would carry, and a settings file
// that turns analytics off keeps everything at home.

#include "tests/app/silent_funnel_fixture.h"

namespace {

using SilentFunnel::Parse;
using SilentFunnel::SilentFunnelTest;

TEST_F(SilentFunnelTest, InstallationDeliversItsFunnelInOrder) {
  ASSERT_EQ(RunInstaller({}), 0);
  std::vector<std::string> names;
  for (const std::string& line : collector_->Records()) {
    const Json::Value record = Parse(line);
    const Json::Value& p = record["properties"];
    ASSERT_EQ(record["event"].asString(), "PwEventTask") << line;
    names.push_back(p["pw_task_name"].asString());
    EXPECT_EQ(p["pw_task_result"].asString(), "Success") << line;
    EXPECT_EQ(p["pwc_ab"].asString(), "IN") << line;
    EXPECT_TRUE(p["pw_task_elapsed"].isNumeric()) << line;
    EXPECT_FALSE(p.isMember("pw_reason")) << line;
    // The properties every event carries from the tracker's start.
    EXPECT_EQ(p["$app_version"].asString(), "1.7.9") << line;
    EXPECT_EQ(p["pw_app_store"].asString(), InstallerName()) << line;
    EXPECT_EQ(p["pw_dlapp_id"].asString(), "Quorvane") << line;
    EXPECT_EQ(p["$os"].asString(), QV_EXPECT_OS) << line;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"下载器启动", "开始下载大包", "大包下载完毕", "安装成功"}));
  EXPECT_TRUE(Platform::IsRegularFile(TrackerIni()));
}

TEST_F(SilentFunnelTest, FailedDownloadReportsItsFiveFieldReason) {
  Set(L"DownloadUrl", Platform::Utf8ToWide(server_->Url("/software/404")));
  std::string errors;
  EXPECT_EQ(RunInstaller({}, &errors), 30);
  // The failure is a line of its own among the diagnostic lines (the tracker's among them).
  std::istringstream errorLines(errors);
  size_t failureLines = 0;
  for (std::string line; std::getline(errorLines, line);) {
    failureLines += line.rfind("quorvane-installer: the package download failed", 0) == 0;
    EXPECT_EQ(line.find("quorvane-installer: ", 1), std::string::npos) << line;
  }
  EXPECT_EQ(failureLines, 1u) << errors;
  EXPECT_NE(errors.find("[Metrics] Sending messages asynchronously\n"), std::string::npos) << errors;
  std::string reason;
  for (const std::string& line : collector_->Records()) {
    const Json::Value p = Parse(line)["properties"];
    if (p["pw_task_name"].asString() == "下载失败原因") reason = p["pw_reason"].asString();
  }
  EXPECT_EQ(reason.rfind("1.code=", 0), 0u) << reason;
  for (const char* field : {"；2.msg=LibCurl；3.缓存磁盘容量=", "G；4.缓存读写权限=可读；5.服务器连接状态code="})
    EXPECT_NE(reason.find(field), std::string::npos) << reason;
}

TEST_F(SilentFunnelTest, AnalyticsOffInTheSettingsFileSendsNothingAndWritesNoIdentity) {
  Set(L"IsEnableAppMetrics", L"false");
  ASSERT_EQ(RunInstaller({"-isenableappmetrics=true"}), 0);
  EXPECT_TRUE(collector_->Records().empty());
  EXPECT_FALSE(Platform::PathExists(TrackerIni()));
}

TEST_F(SilentFunnelTest, AnalyticsOffOnTheCommandLineKeepsTheTrackerButSendsNothing) {
  ASSERT_EQ(RunInstaller({"-isenableappmetrics=false"}), 0);
  EXPECT_TRUE(collector_->Records().empty());
  EXPECT_TRUE(Platform::IsRegularFile(TrackerIni()));
}

}  // namespace

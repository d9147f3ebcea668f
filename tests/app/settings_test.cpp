/*
 * Tests how InstallerSettings builds its values: built-in defaults first, then the settings file
 * beside the executable, then the command line. It also covers URL route substitution and the
 * process-wide Settings() record. Each fixture test gets its own temporary folder, and exe_ names
 * an executable inside it, so the file WriteSettingsFile writes is the one the constructor reads.
 * The cases pin down the edge rules: how names are cased, how DownloadScale and Language are
 * clamped, the limit on value length, and which repeated switch wins.
 */
#include "app/installer_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/codepage.h"
#include "platform/file.h"
#include "tests/support/test_files.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // The executable is never created; the tests rely only on its name, seen in InstallerFileName,
  // and its folder, where the settings file lies.
  void SetUp() override { exe_ = (temp_.path() / "QuorvaneSetup.exe").wstring(); }
  void WriteSettingsFile(const std::string& body) {
    // Binary mode keeps each test's line ends exactly as written, \r\n or \n.
    std::ofstream(dir_ + "/PlenwickInstallerConfig.ini", std::ios::binary) << body;
  }
  TestSupport::TempDir temp_{"qv-settings"};
  // Declared after temp_, so it is initialized from the folder temp_ has already made.
  const std::string dir_ = temp_.path().string();
  std::wstring exe_;
};

TEST_F(SettingsTest, WithoutSettingsFileTheBuiltInDefaultsStay) {
  const InstallerSettings s(exe_);
  EXPECT_EQ(s.InstallerFileName, L"QuorvaneSetup.exe");
  EXPECT_EQ(s.DownloadUrl, L"http://packages.plenwick.example/software/387");
  EXPECT_EQ(s.DownloadType, 1);
  EXPECT_FALSE(s.IsCheckNet);
  EXPECT_TRUE(s.IsEnableAppMetrics);
  EXPECT_DOUBLE_EQ(s.DownloadScale, 0.7);
  EXPECT_EQ(s.DlAppNameSuffix, L".downloader");
  EXPECT_EQ(s.ProductId, L"Quorvane");
  EXPECT_EQ(s.ProductVersion, L"1.7.9");
  EXPECT_EQ(s.AbGroup, L"IN");
  EXPECT_TRUE(s.CurlReady);
  EXPECT_EQ(s.MetricsServerUrl, L"");
}

// A file that exists, even holding only its section, turns IsCheckNet on while the other defaults
// stay.
TEST_F(SettingsTest, SettingsFileWithoutKeysTurnsTheNetworkCheckOn) {
  WriteSettingsFile("[Install]\r\n");
  const InstallerSettings s(exe_);
  EXPECT_TRUE(s.IsCheckNet);
  EXPECT_TRUE(s.IsEnableAppMetrics);
  EXPECT_DOUBLE_EQ(s.DownloadScale, 0.7);
}

TEST_F(SettingsTest, SettingsFileValues) {
  WriteSettingsFile(
      "[install]\n"
      "downloadurl=http://127.0.0.1:8080/${ROUTE}/x/${ROUTE}.exe\n"
      "DownloadType=3\n"
      "IsCheckNet=True\n"
      "IsEnableAppMetrics=false\n"
      "DlAppNameSuffix=.dl\n"
      "m_DlAppVersion=2.0\n"
      "InstCmd=-extra=1\n"
      "MetricsServerUrl=http://127.0.0.1:9/collect\n"
      "ProductId=Other\n");
  const InstallerSettings s(exe_);
  // Both ${ROUTE} markers are replaced, and file names match whatever their case, as [install] and
  // downloadurl show.
  EXPECT_EQ(s.DownloadUrl, L"http://127.0.0.1:8080/download_silent/x/download_silent.exe");
  EXPECT_EQ(s.DownloadType, 3);
  EXPECT_FALSE(s.IsCheckNet);  // only the exact text "true" counts
  EXPECT_FALSE(s.IsEnableAppMetrics);
  EXPECT_EQ(s.DlAppNameSuffix, L".dl");
  EXPECT_EQ(s.DlAppVersion, L"2.0");
  EXPECT_EQ(s.InstCmd, L"-extra=1");
  EXPECT_EQ(s.MetricsServerUrl, L"http://127.0.0.1:9/collect");
  EXPECT_EQ(s.ProductId, L"Quorvane");  // fixed whatever the file says
}

TEST_F(SettingsTest, DownloadScaleFromTheFile) {
  // In the file, empty or unparsable text gives 0 and values clamp to 0..1 (2.5 and 1e999 give 1,
  // -1 gives 0), while nan keeps the default 0.7.
  const std::pair<const char*, double> cases[] = {
      {"", 0.0}, {"abc", 0.0}, {"0.5", 0.5}, {"2.5", 1.0}, {"-1", 0.0}, {"1e999", 1.0}, {"nan", 0.7}};
  for (const auto& [text, scale] : cases) {
    WriteSettingsFile(std::string("[Install]\nDownloadScale=") + text + "\n");
    EXPECT_DOUBLE_EQ(InstallerSettings(exe_).DownloadScale, scale) << text;
  }
}

TEST_F(SettingsTest, LongValuesAreCutAt259Characters) {
  WriteSettingsFile("[Install]\nInstCmd=" + std::string(400, 'x') + "\n");
  EXPECT_EQ(InstallerSettings(exe_).InstCmd.size(), 259u);
}

TEST_F(SettingsTest, CommandLineOverridesTheFileWithItsOwnRules) {
  WriteSettingsFile("[Install]\nDownloadType=2\nIsCheckNet=true\nInstCmd=file\n");
  InstallerSettings s(exe_);
  // The file's values come first and are overridden here: DownloadType 2 becomes 3 and IsCheckNet
  // true becomes false; -unknown=1 leaves the others undisturbed.
  s.ApplyCommandLine(
      L"\"/opt/x/setup.exe\" -downloadtype=3 -downloadtype=2 -ischecknet=TRUE -IsEnableAppMetrics=false "
      L"-insnew -instcmd -language=99999999999 -dlappversion=3.1 -unknown=1 "
      L"-downloadurl=http://h/${ROUTE}/p");
  EXPECT_EQ(s.DownloadType, 3);        // the first occurrence wins
  EXPECT_FALSE(s.IsCheckNet);          // present, but not the text "true"
  EXPECT_TRUE(s.IsEnableAppMetrics);   // names are case-sensitive: ignored
  EXPECT_FALSE(s.InsNew);              // present without a value
  EXPECT_EQ(s.InstCmd, L"");           // present without a value: empty text
  EXPECT_EQ(s.Language, INT32_MAX);    // clamped
  EXPECT_EQ(s.DlAppVersion, L"3.1");
  EXPECT_EQ(s.DownloadUrl, L"http://h/download_silent/p");
}

TEST_F(SettingsTest, DownloadScaleFromTheCommandLineStaysWithinTheBar) {
  // Unlike the file, empty or unparsable text keeps the default 0.7 instead of giving 0;
  // out-of-range values still clamp to 0..1.
  const std::pair<const wchar_t*, double> cases[] = {
      {L"0.25", 0.25}, {L"abc", 0.7}, {L"nan", 0.7}, {L"5", 1.0}, {L"-0.5", 0.0}, {L"", 0.7}, {L"1e400", 1.0}};
  for (const auto& [text, scale] : cases) {
    InstallerSettings s(exe_);
    s.ApplyCommandLine(std::wstring(L"setup.exe -downloadscale=") + text);
    EXPECT_DOUBLE_EQ(s.DownloadScale, scale) << text;
  }
}

TEST(RouteSubstitution, ChoosesTheRouteForTheSystem) {
  struct Case {
    const wchar_t* url;
    bool xp, is64;
    const wchar_t* expected;
  } cases[] = {
      {L"http://h/software/387", true, true, L"http://h/software/387"},
      {L"http://h/${ROUTE}/p.exe", true, false, L"http://h/download_silent_xp/p.exe"},
      {L"http://h/${ROUTE}/p.exe", false, false, L"http://h/download_silent/p.exe"},
      // This product has no separate 64-bit package.
      {L"http://h/${ROUTE}/p.exe", false, true, L"http://h/download_silent/p.exe"},
      {L"${ROUTE}${ROUTE}", false, false, L"download_silentdownload_silent"},
  };
  // The XP route takes precedence over 64-bit, a 64-bit system gets the 32-bit route, every marker
  // is replaced, and a URL without the marker stays unchanged.
  for (const Case& c : cases) EXPECT_EQ(SubstituteRoute(c.url, c.xp, c.is64), c.expected) << c.url;
}

// Settings() is already filled when the test body runs, from the test program's own file name,
// which the build passes as QV_APP_TESTS_FILE_NAME.
TEST(SettingsRecord, IsBuiltBeforeMainFromTheRunningExecutable) {
  EXPECT_FALSE(Settings().InstallerFileName.empty());
  EXPECT_EQ(Settings().InstallerFileName, QV_APP_TESTS_FILE_NAME);
}

}  // namespace

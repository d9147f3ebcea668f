// The install records on this system: the registry record, the default and custom folders, the
// override rule, the ini files written for the product, and the product's start.

#include "install/install_records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "app/installer_settings.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "scratch_folder.h"
#include "tests/support/peers.h"
#include "tests/support/registry_key.h"

namespace {

// Builds the account answers from two fixed lambdas, so each case picks whether the console user
// is an administrator and whether the process is elevated, whatever the real account is.
AccountFacts Facts(bool consoleAdmin, bool elevated) {
  return {[consoleAdmin] { return consoleAdmin; }, [elevated] { return elevated; }};
}

// The configuration, application-data and data folders point into a scratch home, so records and
// ini files land there and go with it.
class InstallRecordsTest : public ::testing::Test {
 protected:
  std::wstring ProgramFilesProduct() const {
    // The expected default folder in every case the tests below do not answer with the recorded or
    // roaming folder.
    return PathIn(Platform::GetSpecialFolder(Platform::SpecialFolder::ProgramFiles), L"Quorvane");
  }
  std::wstring Ini(const std::wstring& file, const wchar_t* section, const wchar_t* key) const {
    return Platform::GetPrivateProfileString(section, key, L"<none>", 1024, file);
  }
  void Record(const std::wstring& installPath, const std::wstring& uninstaller = L"") {
    // InstallPath is always written, UnInstallEp only when given, so a record without its own
    // uninstaller can be made.
    ASSERT_TRUE(Platform::RegistryWriteString(kInstallRecordKey, L"InstallPath", installPath));
    if (!uninstaller.empty()) {
      ASSERT_TRUE(Platform::RegistryWriteString(kInstallRecordKey, L"UnInstallEp", uninstaller));
    }
  }
  std::wstring MakeFile(const std::wstring& path) {
    // The parent folder may already exist, which also counts as success.
    EXPECT_TRUE(Platform::CreateOneDirectory(Platform::DirectoryOf(path)) || Platform::IsDirectory(Platform::DirectoryOf(path)));
    EXPECT_TRUE(Platform::WriteFileAtomically(path, "x"));
    return path;
  }

  // Declared first because the members below read home_.native() while they are built.
  ScratchFolder home_;
  ScopedEnv config_{"XDG_CONFIG_HOME", home_.native() + "/config"};
  ScopedEnv appData_{"APPDATA", home_.native() + "/appdata"};
  ScopedEnv data_{"XDG_DATA_HOME", home_.native() + "/data"};
  // POSIX keeps the record under the configuration folder above; Windows in the user's registry.
  TestSupport::ScopedRegistryKeyRemoval record_{kInstallRecordKey};
};

TEST_F(InstallRecordsTest, DefaultFolderFromTheRecordAndTheAdministratorAnswers) {
  const std::wstring installed = home_ / L"old";
  struct Case {
    const char* name;
    bool record, uninstallerExists, consoleAdmin, elevated;
    std::wstring expected;
  };
  const std::wstring roaming = home_ / L"appdata/tovelle/Quorvane";
  // With a record whose uninstaller exists the recorded folder wins for any account; without one,
  // only an elevated administrator gets the roaming folder and everyone else the Program Files
  // folder.
  const Case cases[] = {
      {"no record, elevated administrator", false, false, true, true, roaming},
      {"no record, administrator not elevated", false, false, true, false, ProgramFilesProduct()},
      {"no record, elevated non-administrator", false, false, false, true, ProgramFilesProduct()},
      {"no record, neither", false, false, false, false, ProgramFilesProduct()},
      {"record with its uninstaller", true, true, true, true, installed},
      {"record with its uninstaller, not elevated", true, true, false, false, installed},
      {"record without its uninstaller", true, false, false, false, ProgramFilesProduct()},
      {"record without its uninstaller, elevated administrator", true, false, true, true, roaming},
  };
  for (const Case& c : cases) {
    // Each case starts with no record and no old folder.
    TestSupport::RemoveRegistryKey(kInstallRecordKey);
    Platform::RemoveTree(installed);
    if (c.record) Record(installed);
    if (c.uninstallerExists) MakeFile(PathIn(installed, L"uninst.ep"));
    InstallRecords records(Facts(c.consoleAdmin, c.elevated));
    records.ReadInstallRecord();
    EXPECT_EQ(records.GetDefaultInstallDir(), c.expected) << c.name;
    // The two answers are also kept as public fields.
    EXPECT_EQ(records.consoleUserIsAdmin, c.consoleAdmin) << c.name;
    EXPECT_EQ(records.processIsElevated, c.elevated) << c.name;
  }
}

TEST_F(InstallRecordsTest, RecordReadsTheUninstallerBesideTheFolderWhenItNamesNone) {
  InstallRecords records(Facts(false, false));
  // Without a record both values stay empty.
  records.ReadInstallRecord();
  EXPECT_EQ(records.installedPath, L"");
  EXPECT_EQ(records.prevUninstaller, L"");

  const std::wstring installed = home_ / L"opt/Quorvane";
  Record(installed);
  records.ReadInstallRecord();
  EXPECT_EQ(records.installedPath, installed);
  // A record naming no uninstaller yields uninst.ep inside the recorded folder.
  EXPECT_EQ(records.prevUninstaller, PathIn(installed, L"uninst.ep"));

  Record(installed, PathIn(installed, L"remove"));
  // Reading again replaces the earlier values: the named uninstaller now wins.
  records.ReadInstallRecord();
  EXPECT_EQ(records.prevUninstaller, PathIn(installed, L"remove"));
}

TEST_F(InstallRecordsTest, CustomFolderIsTheProductsOwnFolderUnderTheChosenOne) {
  InstallRecords records(Facts(false, false));
  const std::wstring defaultDir = records.GetDefaultInstallDir();
  // The product's own folder is added under the chosen one, trailing slashes or backslashes
  // dropped; choosing the default folder, with or without "/" or "/./", returns it unchanged.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {home_ / L"Apps", home_ / L"Apps/Quorvane"},
      {home_ / L"Apps/", home_ / L"Apps/Quorvane"},
      {home_.path() + L"\\Apps\\", home_ / L"Apps/Quorvane"},
      {home_ / L"My Apps", home_ / L"My Apps/Quorvane"},
      {defaultDir, defaultDir},
      {defaultDir + L"/", defaultDir},
      {defaultDir + L"/./", defaultDir},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(records.GetCustomInstallDir(text), expected) << Platform::WideToUtf8(text);
    // Only choices that resolve to the default folder count as the default choice.
    EXPECT_EQ(records.IsDefaultDirChoice(text), expected == defaultDir) << Platform::WideToUtf8(text);
  }
}

TEST_F(InstallRecordsTest, OverrideIsRefusedOnlyByTheRecordedFolderSayingFalse) {
  const std::wstring installed = home_ / L"old";
  const std::wstring other = home_ / L"other";
  struct Case {
    const char* name;
    const wchar_t* isOverride;  // written into the folder's set.ini; nullptr: no set.ini
    std::wstring folder;
    bool disabled;
  };
  // Only the exact lowercase "false" in IsOverride of [Uninstall], in the recorded folder's
  // set.ini, refuses; a trailing separator still names that folder.
  const Case cases[] = {
      {"false in the recorded folder", L"false", installed, true},
      {"same folder with a trailing separator", L"false", installed + L"/", true},
      {"capital False still uninstalls", L"False", installed, false},
      {"true", L"true", installed, false},
      {"no set.ini", nullptr, installed, false},
      {"another folder saying false", L"false", other, false},
  };
  for (const Case& c : cases) {
    Platform::RemoveTree(installed);
    Platform::RemoveTree(other);
    ASSERT_TRUE(Platform::CreateOneDirectory(installed));
    ASSERT_TRUE(Platform::CreateOneDirectory(other));
    if (c.isOverride) {
      ASSERT_TRUE(Platform::WritePrivateProfileString(L"Uninstall", L"IsOverride", c.isOverride, PathIn(c.folder, L"set.ini")));
    }
    InstallRecords records(Facts(false, false));
    // Set directly instead of read from a record.
    records.installedPath = installed;
    EXPECT_EQ(records.IsOverrideDisabled(c.folder), c.disabled) << c.name;
  }
}

TEST_F(InstallRecordsTest, InstallInfoWritesSetConfigAndTheAnalyticsTimeStamp) {
  const std::wstring folder = home_ / L"Quorvane";
  ASSERT_TRUE(Platform::CreateOneDirectory(folder));
  InstallRecords records(Facts(false, false));
  records.installPath = folder;
  const std::wstring setIni = PathIn(folder, L"set.ini");
  const std::wstring metricsIni = home_ / L"appdata/PlenwickData/Quorvane/PWMetrics.ini";

  const int savedLanguage = Settings().Language;
  // Indexes 0, 1 and 7 give en-US and 2 gives zh-TW, so an index the table lacks falls back to
  // en-US.
  const std::pair<int, const wchar_t*> languages[] = {{0, L"en-US"}, {1, L"en-US"}, {2, L"zh-TW"}, {7, L"en-US"}};
  std::wstring lastDevice;
  for (const auto& [index, code] : languages) {
    Settings().Language = index;
    records.WriteInstallInfo();
    EXPECT_EQ(Ini(PathIn(folder, L"config.ini"), L"Install", L"Language"), code) << index;
    const std::wstring device = Ini(setIni, L"Install", L"DeviceID");
    // 32 hex digits: upper case except the third group of four, which is lower case.
    EXPECT_TRUE(std::regex_match(Platform::WideToUtf8(device), std::regex("[0-9A-F]{8}[0-9A-F]{4}[0-9a-f]{4}[0-9A-F]{16}")))
        << Platform::WideToUtf8(device);
    EXPECT_NE(device, lastDevice) << "a new identifier on every write";
    lastDevice = device;
  }
  // Language is process-wide, so it is put back after the loop.
  Settings().Language = savedLanguage;

  // APPStore holds the file name of the running program, here the test binary.
  EXPECT_EQ(Ini(setIni, L"Install", L"APPStore"), Platform::FileNameOf(Platform::ModuleFileName()));
  EXPECT_EQ(Ini(setIni, L"Install", L"AppName"), L"Quorvane");
  EXPECT_EQ(Ini(setIni, L"Install", L"PWMetricsIni"), metricsIni);
  EXPECT_TRUE(std::regex_match(Platform::WideToUtf8(Ini(metricsIni, L"Init", L"UpdateTime")),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
}

TEST_F(InstallRecordsTest, InstallInfoWithoutAFolderWritesNothing) {
  InstallRecords records(Facts(false, false));
  // Without an install folder nothing is written, neither beside the working folder nor at the
  // root where an empty folder would place set.ini.
  records.WriteInstallInfo();
  EXPECT_FALSE(Platform::PathExists(L"set.ini"));
  EXPECT_FALSE(Platform::PathExists(L"/set.ini"));
}

TEST_F(InstallRecordsTest, RegistryRecordAfterAnInstallation) {
  const std::wstring folder = home_ / L"Quorvane";
  struct Case {
    const char* name;
    std::wstring reportedUninstaller;  // 3003, empty when the package named none
    bool uninstallerFileExists;
    std::wstring recordedUninstaller;  // what UnInstallEp holds afterwards
  };
  const Case cases[] = {
      {"default uninstaller present", L"", true, PathIn(folder, L"uninst.ep")},
      {"reported uninstaller present", PathIn(folder, L"remove"), true, PathIn(folder, L"remove")},
      {"uninstaller missing keeps the old value", L"", false, L"/previous/uninst.ep"},
  };
  for (const Case& c : cases) {
    Platform::RemoveTree(folder);
    // Each case starts from an earlier record pointing at /previous.
    Record(L"/previous", L"/previous/uninst.ep");
    InstallRecords records(Facts(false, false));
    records.installPath = folder;
    records.uninstEp = c.reportedUninstaller;
    // The uninstaller file is made at the reported path, or at uninst.ep when none was reported.
    if (c.uninstallerFileExists) MakeFile(c.reportedUninstaller.empty() ? PathIn(folder, L"uninst.ep") : c.reportedUninstaller);
    records.WriteInstallRecord();
    // InstallPath always takes the new folder; UnInstallEp changes only when the uninstaller file
    // exists, otherwise the old value stays.
    EXPECT_EQ(Platform::RegistryReadString(kInstallRecordKey, L"InstallPath"), folder) << c.name;
    EXPECT_EQ(Platform::RegistryReadString(kInstallRecordKey, L"UnInstallEp"), c.recordedUninstaller) << c.name;

    // A fresh object reads back what was written.
    InstallRecords next(Facts(false, false));
    next.ReadInstallRecord();
    EXPECT_EQ(next.installedPath, folder) << c.name;
    EXPECT_EQ(next.prevUninstaller, c.recordedUninstaller) << c.name;
  }
}

TEST_F(InstallRecordsTest, PackageFactsBecomeTheFinishingValues) {
  InstallRecords records(Facts(false, false));
  records.installPath = L"/chosen";
  const struct {
    int32_t code;
    double value;
    std::wstring text;
  } facts[] = {
      {3000, 0, L""},  // an empty folder keeps the chosen one
      {3001, 0, L"/opt/Q/Quorvane.exe"}, {3003, 0, L"/opt/Q/uninst.ep"}, {3004, 0, L"http://start"},
      {3005, 1, L""}, {3007, 4294967295.0, L""}, {3008, 0, L""},
  };
  // 3007's 4294967295 (2^32 − 1) must end up as −1, the same bits as a signed 32-bit value, and
  // 3000 with empty text leaves installPath as chosen.
  for (const auto& f : facts) EXPECT_TRUE(records.TakeInstallerFact(f.code, f.value, f.text));
  // Codes outside the package facts are not taken and return false.
  EXPECT_FALSE(records.TakeInstallerFact(2002, 0.5, L""));
  EXPECT_EQ(records.installPath, L"/chosen");
  EXPECT_EQ(records.exePath, L"/opt/Q/Quorvane.exe");
  EXPECT_EQ(records.uninstEp, L"/opt/Q/uninst.ep");
  EXPECT_EQ(records.startUrl, L"http://start");
  EXPECT_EQ(records.startupStyle, 1);
  EXPECT_EQ(records.topShowDelay, -1);
  EXPECT_EQ(records.finishCloseDelay, 0);
  // A non-empty 3000 replaces the chosen folder.
  records.TakeInstallerFact(3000, 0, L"/reported");
  EXPECT_EQ(records.installPath, L"/reported");
}

TEST_F(InstallRecordsTest, LaunchStartsTheProgramOnlyWhenItExists) {
  // The sample product notes every start in product-runs.log beside itself.
  const std::wstring program = home_ / L"Quorvane.exe";
  const std::wstring runs = home_ / L"product-runs.log";
  ASSERT_TRUE(Platform::CopyFileReplace(Platform::Utf8ToWide(TestSupport::SampleProductProgram().string()), program));
  ASSERT_TRUE(Platform::MakeExecutable(program));

  InstallRecords records(Facts(false, false));
  int hooks = 0;
  records.exePath = home_ / L"missing.exe";
  // For a missing program the hook is never called.
  records.LaunchProduct([&] { ++hooks; });
  EXPECT_EQ(hooks, 0);

  records.exePath = program;
  records.LaunchProduct([&] { ++hooks; });
  EXPECT_EQ(hooks, 1);
  // The product starts on its own, so the log is polled every 20 ms for up to 10 seconds until it
  // says "started".
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadText(runs).find("started") == std::string::npos && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(ReadText(runs).find("started"), std::string::npos);
}

}  // namespace

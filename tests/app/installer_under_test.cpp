/*
 * Picks the installer a GUI test drives and hides how the Linux build and the Windows build under
 * Wine differ. FromEnvironment fills the program paths, and for Wine also the prefix. Every other
 * method branches on UnderWine, which is true only when prefix_ is set. Under Wine, programs run
 * through the wine-run script, folders convert between Linux and drive-letter form, and the
 * install record goes through reg in the prefix instead of the platform registry calls.
 * ForgetInstallation uses RecordedInstallPath, LinuxPath and Reg together to clear an earlier
 * test's install from the shared prefix.
 */
#include "tests/app/installer_under_test.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "install/install_records.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "tests/support/peers.h"

namespace {

namespace fs = std::filesystem;

// Key of the install record under Wine, as text for reg; the Linux branch uses kInstallRecordKey
// instead.
constexpr char kWineRecordKey[] = "HKCU\\Software\\Plenwick\\Quorvane";

// An unset variable and an empty one both give an empty string, so callers treat them alike.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ReplaceAll(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

}  // namespace

InstallerUnderTest InstallerUnderTest::FromEnvironment() {
  InstallerUnderTest target;
  target.installer_ = Variable("QV_GUI_WINE_INSTALLER");
  // An unset or empty QV_GUI_WINE_INSTALLER selects the Linux installer; prefix_ stays empty,
  // which makes UnderWine false.
  if (target.installer_.empty()) {
    target.installer_ = QV_INSTALLER_PATH;
    target.notify_ = QV_NOTIFY_PATH;
    target.package_ = TestSupport::SamplePackageProgram().string();
    target.product_ = TestSupport::SampleProductProgram().string();
    return target;
  }
  const struct {
    const char* name;
    std::string* field;
  } wine[] = {{"QV_GUI_WINE_INSTALLER", &target.installer_},
              {"QV_GUI_WINE_NOTIFY", &target.notify_},
              {"QV_GUI_WINE_PACKAGE", &target.package_},
              {"QV_GUI_WINE_PRODUCT", &target.product_},
              {"QV_GUI_WINE_PREFIX", &target.prefix_}};
  // Each variable must be non-empty and name an existing path, and the installer variable is read
  // again here; the first that fails throws, so the message names that variable alone.
  for (const auto& w : wine) {
    *w.field = Variable(w.name);
    if (w.field->empty() || !fs::exists(*w.field))
      throw std::runtime_error(std::string(w.name) + " does not name an existing file or folder: '" + *w.field + "'");
  }
  // Checked only after prefix_ is set, because SessionDisplay returns an empty string while
  // UnderWine is false.
  if (target.SessionDisplay().empty())
    throw std::runtime_error("no Wine session runs for " + target.prefix_ + " (scripts/wine-session start " +
                             target.prefix_ + ")");
  return target;
}

std::string InstallerUnderTest::SessionDisplay() const {
  if (!UnderWine()) return "";
  std::ifstream file(prefix_ + "/.qv-session/display");
  std::string display;
  // Only the first line counts, and trailing whitespace such as a carriage return is trimmed
  // below; a missing file gives an empty display, which means no session runs.
  std::getline(file, display);
  while (!display.empty() && std::isspace(static_cast<unsigned char>(display.back()))) display.pop_back();
  return display;
}

std::string InstallerUnderTest::CopyInto(const std::string& folder) const {
  Platform::CreateOneDirectory(Platform::Utf8ToWide(folder));
  // The copy keeps the installer's file name and replaces any earlier copy.
  const std::string path = folder + "/" + fs::path(installer_).filename().string();
  Platform::CopyFileReplace(Platform::Utf8ToWide(installer_), Platform::Utf8ToWide(path));
  Platform::MakeExecutable(Platform::Utf8ToWide(path));
  return path;
}

std::vector<std::string> InstallerUnderTest::Command(const std::string& program,
                                                     const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv;
  // Under Wine the program becomes an argument of the run script, e.g. {run, --prefix, P, prog,
  // args...}; on Linux argv holds just the program and its arguments.
  if (UnderWine()) argv = {QV_WINE_RUN_PATH, "--prefix", prefix_};
  argv.push_back(program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

std::vector<std::pair<std::string, std::string>> InstallerUnderTest::Environment(const std::string& display) const {
  // The product the installer starts at the end returns at once; under Wine the diagnostic lines
  // (OutputDebugString) reach standard error, as they do on Linux.
  std::vector<std::pair<std::string, std::string>> environment = {{"DISPLAY", display}, {"QV_PRODUCT_LINGER_MS", "0"}};
  if (UnderWine()) environment.emplace_back("QV_WINEDEBUG", "-all,+debugstr");
  return environment;
}

int InstallerUnderTest::Notify(int message) const {
  TestSupport::ChildProcess notify(Command(notify_, {std::to_string(message)}), {.discardStderr = true});
  // A notify that has not exited within 20 seconds reports -1.
  return notify.WaitFor(std::chrono::seconds(20)).value_or(-1);
}

// Under Wine /tmp/a becomes Z:\tmp\a; on Linux the path comes back unchanged.
std::string InstallerUnderTest::InstallerPath(const std::string& linuxPath) const {
  if (!UnderWine()) return linuxPath;
  // Wine's drive Z: is the Linux root folder.
  return "Z:" + ReplaceAll(linuxPath, '/', '\\');
}

std::string InstallerUnderTest::LinuxPath(const std::string& installerPath) const {
  // A path without a drive letter and colon gives an empty string, which ForgetInstallation reads
  // as nothing to remove.
  if (!UnderWine()) return installerPath;
  // The prefix's dosdevices folder links each drive letter to its Linux folder.
  if (installerPath.size() < 2 || installerPath[1] != ':') return "";
  // Lower-cased to match the dosdevices names: C:\Program Files\X becomes
  // <prefix>/dosdevices/c:/Program Files/X.
  const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(installerPath[0])));
  return prefix_ + "/dosdevices/" + drive + ":" + ReplaceAll(installerPath.substr(2), '\\', '/');
}

std::string InstallerUnderTest::Reg(const std::vector<std::string>& arguments, int* exitCode) const {
  TestSupport::ChildProcess reg(Command("reg", arguments), {.discardStderr = true});
  // Output is read to the end first, then the exit status is awaited; each step has its own
  // 20-second limit, and a missing status becomes -1.
  std::string out = reg.ReadRest(std::chrono::seconds(20));
  const int status = reg.WaitFor(std::chrono::seconds(20)).value_or(-1);
  if (exitCode) *exitCode = status;
  // Dropping every carriage return lets callers split on line feeds alone.
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  return out;
}

std::optional<std::string> InstallerUnderTest::RecordedInstallPath() const {
  if (!UnderWine()) {
    const std::optional<std::wstring> path = Platform::RegistryReadString(kInstallRecordKey, L"InstallPath");
    if (!path) return std::nullopt;
    return Platform::WideToUtf8(*path);
  }
  // "    InstallPath    REG_SZ    C:\Program Files (x86)\Quorvane"
  const std::string listing = Reg({"query", kWineRecordKey, "/v", "InstallPath"});
  const std::string marker = "REG_SZ";
  const size_t line = listing.find("InstallPath");
  // The search for REG_SZ starts at the value name; without the name it starts at the end, so no
  // record is found.
  const size_t type = listing.find(marker, line == std::string::npos ? listing.size() : line);
  if (type == std::string::npos) return std::nullopt;
  // The value begins after the spaces that follow REG_SZ and runs to the line feed, or to the end
  // of the listing if there is none; an empty value gives an empty string, not nothing.
  size_t start = listing.find_first_not_of(' ', type + marker.size());
  size_t end = listing.find('\n', type);
  if (start == std::string::npos || start >= end) return std::string();
  return listing.substr(start, end - start);
}

bool InstallerUnderTest::RecordInstallPath(const std::string& installerPath) const {
  if (!UnderWine())
    return Platform::RegistryWriteString(kInstallRecordKey, L"InstallPath", Platform::Utf8ToWide(installerPath));
  int status = -1;
  Reg({"add", kWineRecordKey, "/v", "InstallPath", "/t", "REG_SZ", "/d", installerPath, "/f"}, &status);
  // Only exit status 0 counts as success; a timeout leaves -1.
  return status == 0;
}

void InstallerUnderTest::ForgetInstallation() const {
  if (!UnderWine()) return;
  if (const std::optional<std::string> folder = RecordedInstallPath(); folder && !folder->empty()) {
    // What an earlier test installed, so that its files cannot pass for this test's; never a
    // whole drive.
    const std::string installed = LinuxPath(*folder);
    // Paths of three characters or fewer, such as C:\, would name a whole drive and are never
    // removed; removal errors are ignored.
    if (!installed.empty() && folder->size() > 3) {
      std::error_code ec;
      fs::remove_all(installed, ec);
    }
    // The record is deleted whenever a non-empty folder was recorded, even when its files were
    // kept.
    Reg({"delete", kWineRecordKey, "/f"});
  }
}

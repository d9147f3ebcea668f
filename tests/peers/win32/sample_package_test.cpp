// The Windows sample package, its uninstaller and the product, run under Wine as the installer runs
// them (command lines built the installer's way, standard streams on pipes): they install into a
// folder whose name needs the wide command line, write shell links into the user's desktop and
// start menu, remove what they installed and nothing else, and shape their output as the test
// behaviours say.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/pipe.h"
#include "platform/process_list.h"
#include "platform/thread_identity.h"

namespace {

using Variables = std::vector<std::pair<std::wstring, std::wstring>>;

std::wstring Program(std::wstring_view name) {
  const std::optional<std::wstring> folder = Platform::GetEnvironmentVariable(L"QV_PEER_BIN");
  return folder.value_or(L".") + L"\\" + std::wstring(name);
}

std::string Read(const std::wstring& file) { return Platform::ReadWholeFile(file).value_or("<missing>"); }

// Variables every child this test starts inherits while the object lives (CreateProcessW passes
// our own environment on).
class ChildEnvironment {
 public:
  explicit ChildEnvironment(Variables variables) : variables_(std::move(variables)) {
    for (const auto& [name, value] : variables_) _wputenv((name + L"=" + value).c_str());
  }
  ~ChildEnvironment() {
    for (const auto& [name, value] : variables_) _wputenv((name + L"=").c_str());  // removes it
  }
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

 private:
  Variables variables_;
};

// A program started with its three standard streams on pipes, standard error drained aside.
class Child {
 public:
  explicit Child(const std::wstring& commandLine) {
    Platform::NativeHandle inputRead, outputWrite, errorWrite;
    Platform::CreatePipe(inputRead, input_);
    Platform::CreatePipe(output_, outputWrite);
    Platform::CreatePipe(drain_.readEnd, errorWrite);
    drain_.sink = [this](std::string_view bytes) { errors_.append(bytes); };
    started_ = process_.Start(commandLine, {inputRead, outputWrite, errorWrite});
    Platform::CloseNativeHandle(inputRead);
    Platform::CloseNativeHandle(outputWrite);
    Platform::CloseNativeHandle(errorWrite);
    Platform::CloseNativeHandle(input_);
  }
  ~Child() {
    if (Running()) process_.Terminate();
    if (started_) process_.Wait();
    Platform::CloseNativeHandle(output_);
    Platform::CloseNativeHandle(drain_.readEnd);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return started_; }
  uint32_t pid() const { return process_.ProcessId(); }
  // The bytes of one read; nothing once every writer has closed the pipe.
  std::optional<std::string> ReadSome() {
    char buffer[65536];
    size_t got = 0;
    if (!Platform::ReadPipe(output_, buffer, sizeof(buffer), got, &drain_)) return std::nullopt;
    return std::string(buffer, got);
  }
  // One line without its line end; nothing at the end of the output.
  std::optional<std::string> ReadLine() {
    for (size_t end; (end = pending_.find('\n')) == std::string::npos;) {
      const std::optional<std::string> more = ReadSome();
      if (!more) return std::nullopt;
      pending_ += *more;
    }
    const size_t end = pending_.find('\n');
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (line.ends_with('\r')) line.pop_back();
    return line;
  }
  std::string ReadRest() {
    std::string all = std::move(pending_);
    while (const std::optional<std::string> more = ReadSome()) all += *more;
    return all;
  }
  // What is in the pipe now, without waiting.
  std::string ReadNow() {
    char buffer[4096];
    return std::string(buffer, Platform::ReadPipeNow(output_, buffer, sizeof(buffer)));
  }
  bool Running() {
    uint32_t code = 0;
    return started_ && process_.GetExitCode(code) && code == Platform::kStillActive;
  }
  uint32_t Wait() {
    uint32_t code = Platform::kStillActive;
    if (started_ && process_.Wait(&drain_)) process_.GetExitCode(code);
    return code;
  }
  void Terminate() { process_.Terminate(); }
  // After the child has ended: true when someone still holds its output open (no end of the stream
  // and nothing to read), false when the stream has ended or has bytes.
  bool OutputHeldOpen() { return process_.WaitForOutputOrExit(output_, &drain_) == Platform::ChildWait::Exited; }
  const std::string& errors() const { return errors_; }

 private:
  Platform::ChildProcess process_;
  bool started_ = false;
  Platform::NativeHandle input_ = Platform::kInvalidHandle;
  Platform::NativeHandle output_ = Platform::kInvalidHandle;
  Platform::PipeDrain drain_;
  std::string errors_;   // standard error, read while we wait for output or the end
  std::string pending_;  // output read past the last line handed out
};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Finished {
  std::string output;
  uint32_t status = Platform::kStillActive;
  std::string errors;
  std::vector<std::string> lines() const { return LinesOf(output); }
};

Finished RunToEnd(const std::wstring& commandLine, const Variables& variables = {}) {
  ChildEnvironment environment(variables);
  Child child(commandLine);
  EXPECT_TRUE(child.started()) << Platform::WideToUtf8(commandLine);
  Finished finished;
  finished.output = child.ReadRest();
  finished.status = child.Wait();
  finished.errors = child.errors();
  return finished;
}

struct Choices {
  bool dsc = true;
  bool ssc = true;
};

class SamplePackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Platform::CreateOneDirectory(scratch_)) << Platform::WideToUtf8(scratch_);
    ASSERT_TRUE(Platform::CreateOneDirectory(scratch_ + L"\\download"));
    ASSERT_TRUE(Platform::CopyFileReplace(Program(L"quorvane-sample-package.exe"), package_));
    // The user's shell folders are the prefix's own, shared by the whole run: start clean.
    for (const std::wstring& shortcut : {desktopLink_, programsLink_}) Platform::RemoveFile(shortcut);
  }
  void TearDown() override {
    Platform::RemoveTree(scratch_);
    for (const std::wstring& shortcut : {desktopLink_, programsLink_}) Platform::RemoveFile(shortcut);
  }

  // The package's command line as the installer assembles it: the quoted package path, the fixed
  // switches, the choices, then the folder twice, quoted for -instdir and unquoted after /D=.
  std::wstring PackageCommandLine(const std::wstring& folder, const Choices& choices = {}) const {
    auto flag = [](bool on) { return std::wstring(on ? L"true" : L"false"); };
    std::wstring line = L"\"" + package_ + L"\" /S -console=show -version=1.0.0 -adminact=false -authorizationact=true" +
                        L" -dsc=" + flag(choices.dsc) + L" -ssc=" + flag(choices.ssc) + L" -inslang=\"zh-CN\"";
    if (!folder.empty()) line += L" -instdir=\"" + folder + L"\" /D=" + folder;
    return line;
  }
  Finished Install(const Variables& variables = {}, const Choices& choices = {}) {
    return RunToEnd(PackageCommandLine(folder_, choices), variables);
  }
  // The installer runs a copy of the recorded uninstaller from its own temporary folder.
  Finished Uninstall(const Variables& variables = {}) {
    const std::wstring copy = scratch_ + L"\\Quorvane_un_asa.exe";
    EXPECT_TRUE(Platform::CopyFileReplace(folder_ + L"\\uninst.ep", copy));
    return RunToEnd(L"\"" + copy + L"\" /S -adminact=false -authorizationact=false -console=show _?=" + folder_, variables);
  }
  std::wstring In(std::wstring_view name) const { return folder_ + L"\\" + std::wstring(name); }

  const std::wstring scratch_ = Platform::GetTempPath() + L"qv-sample-" + std::to_wstring(Platform::CurrentProcessId());
  const std::wstring package_ = scratch_ + L"\\download\\__Package_Quorvane.exe";
  // Two spaces in a row and characters the ANSI page (1252 here) cannot hold.
  const std::wstring folder_ = scratch_ + L"\\Program  Files\\夸尔凡 Quorvane";
  const std::wstring desktopLink_ = Platform::GetSpecialFolder(Platform::SpecialFolder::Desktop) + L"\\Quorvane.lnk";
  const std::wstring programsLink_ = Platform::GetSpecialFolder(Platform::SpecialFolder::Applications) + L"\\Quorvane.lnk";
};

// A shell link's header: its size (0x4C) and the shell link class id.
bool IsShellLink(const std::string& bytes) {
  static const std::string kHeader("\x4c\0\0\0\x01\x14\x02\0\0\0\0\0\xc0\0\0\0\0\0\0\x46", 20);
  return bytes.starts_with(kHeader);
}

// How a shell link stores its strings (the working folder among them).
std::string Utf16Le(std::wstring_view text) {
  std::string bytes;
  for (const wchar_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
  return bytes;
}

TEST_F(SamplePackageTest, InstallsFromTheInstallersCommandLineAndUninstallsCleanly) {
  EXPECT_GE(Platform::FileSize(package_).value_or(0), 1u << 20);
  const std::wstring argvFile = scratch_ + L"\\argv.txt";
  const Finished install = Install({{L"QV_PACKAGE_ARGV_FILE", argvFile}});
  EXPECT_EQ(install.status, 0u) << install.errors;

  // The child sees the wide command line split the installer's way, /D= split at the spaces.
  std::vector<std::string> argv;
  for (const std::wstring& arg : Platform::SplitCommandLine(PackageCommandLine(folder_))) argv.push_back(Platform::WideToUtf8(arg));
  EXPECT_EQ(LinesOf(Read(argvFile)), argv);
  EXPECT_EQ(argv.back(), "Quorvane");

  // Lines end as a Windows console program ends them, and name paths the Windows way.
  const std::string at = Platform::WideToUtf8(folder_);
  const std::vector<std::string> expected = {
      "Encode=UTF8", "Progress=0.000", "Progress=0.100", "Progress=0.400", "Progress=0.700", "Progress=0.900",
      "InstPath=" + at, "InstallVersion=1.0.0", "ExePath=" + at + "\\Quorvane.exe",
      "UninstExePath=" + at + "\\uninst.ep", "UninstEp=" + at + "\\uninst.ep", "StartupStyle=AutoStartup",
      "TopShowDetention=3000", "FinsihCloseDetention=-1", "Progress=1.000", "State=Success"};
  EXPECT_EQ(install.lines(), expected);
  EXPECT_TRUE(install.output.ends_with("\r\nState=Success\r\n")) << install.output;

  EXPECT_EQ(Read(In(L"Quorvane.exe")), Read(Program(L"quorvane-sample-product.exe")));
  EXPECT_EQ(Read(In(L"uninst.ep")), Read(Program(L"quorvane-sample-uninstaller.exe")));
  EXPECT_EQ(Read(In(L"set.ini")), "[Uninstall]\nIsOverride=true\n");
  for (const std::wstring& link : {desktopLink_, programsLink_}) {
    SCOPED_TRACE(Platform::WideToUtf8(link));
    const std::string bytes = Read(link);
    EXPECT_TRUE(IsShellLink(bytes));
    EXPECT_NE(bytes.find(Utf16Le(folder_)), std::string::npos) << "the product's folder as the working folder";
  }

  // The product records that it ran, in the folder it was installed to.
  {
    ChildEnvironment linger(Variables{{L"QV_PRODUCT_LINGER_MS", L"0"}});
    Child product(L"\"" + In(L"Quorvane.exe") + L"\" --from-test 夸");
    ASSERT_TRUE(product.started());
    EXPECT_EQ(product.Wait(), 0u);
    const std::string log = Read(In(L"product-runs.log"));
    EXPECT_EQ(log.rfind("started pid=" + std::to_string(product.pid()) + " cwd=", 0), 0u) << log;
    EXPECT_TRUE(log.ends_with(" args=--from-test 夸\r\n")) << log;
  }
  ASSERT_TRUE(Platform::WriteFileAtomically(In(L"config.ini"), "[Install]\r\nLanguage=en-US\r\n"));  // as the installer writes it

  const Finished uninstall = Uninstall();
  EXPECT_EQ(uninstall.status, 0u) << uninstall.errors;
  ASSERT_FALSE(uninstall.lines().empty());
  EXPECT_EQ(uninstall.lines().front(), "Encode=UTF8");
  EXPECT_EQ(uninstall.lines().back(), "State=Success");
  EXPECT_FALSE(Platform::PathExists(folder_));
  EXPECT_TRUE(Platform::IsDirectory(scratch_ + L"\\Program  Files"));  // not the package's to remove
  EXPECT_FALSE(Platform::PathExists(desktopLink_));
  EXPECT_FALSE(Platform::PathExists(programsLink_));
}

TEST_F(SamplePackageTest, ReinstallingAndUninstallingKeepWhatIsNotItsOwn) {
  ASSERT_TRUE(Platform::CreateOneDirectory(scratch_ + L"\\Program  Files"));
  ASSERT_TRUE(Platform::CreateOneDirectory(folder_));
  ASSERT_TRUE(Platform::WriteFileAtomically(In(L"set.ini"), "[Install]\r\nAppName=Quorvane\r\n[uninstall]\r\nisoverride=true\r\n"));
  ASSERT_TRUE(Platform::WriteFileAtomically(In(L"notes.txt"), "the user's own file"));
  EXPECT_EQ(Install({{L"QV_PACKAGE_IS_OVERRIDE", L"false"}}, {.dsc = false, .ssc = false}).status, 0u);
  EXPECT_EQ(Read(In(L"set.ini")), "[Install]\r\nAppName=Quorvane\r\n[uninstall]\r\nIsOverride=false\r\n");
  EXPECT_FALSE(Platform::PathExists(desktopLink_));

  EXPECT_EQ(Uninstall().status, 0u);
  EXPECT_EQ(Read(In(L"notes.txt")), "the user's own file");
  EXPECT_FALSE(Platform::PathExists(In(L"Quorvane.exe")));
  EXPECT_FALSE(Platform::PathExists(In(L"set.ini")));
}

TEST_F(SamplePackageTest, AFailureChangesNothing) {
  struct Case {
    const char* name;
    Variables variables;
    std::wstring folder;
    std::vector<std::string> lastLines;
  };
  const Case cases[] = {
      {"failure state", {{L"QV_PACKAGE_FAIL", L"1"}}, folder_, {"State=Fail"}},
      {"error text from the wide environment", {{L"QV_PACKAGE_ERROR", L"磁盘已满"}, {L"QV_PACKAGE_FAIL", L"1"}}, folder_,
       {"Error=磁盘已满", "State=Fail"}},
      {"folder on the current drive", {}, L"\\Apps\\Quorvane",
       {"Error=the install folder is not an absolute path: \\Apps\\Quorvane", "State=Fail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished run = RunToEnd(PackageCommandLine(c.folder), c.variables);
    EXPECT_EQ(run.status, 1u);
    const std::vector<std::string> lines = run.lines();
    ASSERT_GE(lines.size(), c.lastLines.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.lastLines.size()), lines.end()), c.lastLines);
    EXPECT_FALSE(Platform::PathExists(scratch_ + L"\\Program  Files"));
    EXPECT_FALSE(Platform::PathExists(desktopLink_));
    EXPECT_FALSE(Platform::PathExists(programsLink_));
  }

  // The uninstaller's failure leaves the installation as it was.
  ASSERT_EQ(Install().status, 0u);
  const Finished failing = Uninstall({{L"QV_UNINSTALL_FAIL", L"1"}});
  EXPECT_EQ(failing.status, 1u);
  EXPECT_EQ(failing.lines().back(), "State=Fail");
  EXPECT_TRUE(Platform::PathExists(In(L"Quorvane.exe")));
  EXPECT_TRUE(Platform::PathExists(desktopLink_));
}

TEST_F(SamplePackageTest, TestBehavioursShapeTheOutput) {
  struct Case {
    const char* name;
    Variables variables;
    std::vector<std::string> contained;
    std::string absent;
  };
  const Case cases[] = {
      // Converted by the system's code page 936, as a Chinese Windows program writes.
      {"GBK", {{L"QV_PACKAGE_ENCODE", L"936"}, {L"QV_PACKAGE_MESSAGE", L"安装"}},
       {"Encode=936\r\n", "\r\nMessage=\xb0\xb2\xd7\xb0\r\n", "\r\n" + Platform::FromWide(L"InstPath=" + folder_, 936) + "\r\n"},
       ""},
      {"bare line feeds", {{L"QV_PACKAGE_LINE_END", L"LF"}}, {"\nInstallVersion=1.0.0\nExePath="}, "\r"},
      {"CR CR LF", {{L"QV_PACKAGE_LINE_END", L"CRCRLF"}}, {"\r\r\nState=Success\r\r\n"}, ""},
      {"extra lines", {{L"QV_PACKAGE_LINES", L"StartUrl=https://example.com/"}},
       {"\r\nStartUrl=https://example.com/\r\nProgress=1.000\r\n"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished run = Install(c.variables);
    for (const std::string& text : c.contained) EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    if (!c.absent.empty()) {
      EXPECT_EQ(run.output.find(c.absent), std::string::npos) << run.output;
    }
    Platform::RemoveTree(folder_);
  }
  EXPECT_EQ(Install({{L"QV_PACKAGE_EXIT_CODE", L"7"}}).status, 7u);
}

TEST_F(SamplePackageTest, HangsUntilKilled) {
  ChildEnvironment hang(Variables{{L"QV_PACKAGE_HANG_AFTER", L"2"}});
  Child hanging(PackageCommandLine(folder_));
  ASSERT_TRUE(hanging.started());
  EXPECT_EQ(hanging.ReadLine(), "Encode=UTF8");
  EXPECT_EQ(hanging.ReadLine(), "Progress=0.000");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(hanging.ReadNow(), "");
  EXPECT_TRUE(hanging.Running());
  hanging.Terminate();
  EXPECT_EQ(hanging.Wait(), 1u);  // TerminateProcess's code
  EXPECT_EQ(hanging.ReadRest(), "");
}

// The holder is the package started again, holding the package's streams after it has ended.
TEST_F(SamplePackageTest, LeavesAProcessHoldingItsStreams) {
  const std::wstring pidFile = scratch_ + L"\\holder.pid";
  // Long enough to look at it; short, because Wine hands the test's own Unix output on to every
  // process it starts, and CTest waits for that output to end.
  ChildEnvironment holder(Variables{{L"QV_PACKAGE_BACKGROUND_HOLDER", pidFile}, {L"QV_PACKAGE_HOLDER_MS", L"5000"}});
  Child package(PackageCommandLine(folder_));
  ASSERT_TRUE(package.started());
  std::vector<std::string> lines;
  while (lines.empty() || lines.back() != "State=Success") {
    const std::optional<std::string> line = package.ReadLine();
    ASSERT_TRUE(line) << "the output ended before the verdict";
    lines.push_back(*line);
  }
  EXPECT_EQ(package.Wait(), 0u);
  const std::string pid = Read(pidFile);  // a line ending as Windows text does
  const uint32_t running = Platform::FindProcessByExecutableName(L"__Package_Quorvane.exe");
  EXPECT_NE(running, 0u);
  EXPECT_NE(running, package.pid());
  EXPECT_EQ(pid, std::to_string(running) + "\r\n");
  EXPECT_TRUE(package.OutputHeldOpen());
  // The holder's own image cannot be removed while it runs: it goes with the prefix.
}

}  // namespace

#include "tools/sample-package/process.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/win32/windows_api.h"
#include "tools/sample-package/install_layout.h"

namespace SamplePackage {
namespace {

// The argument that makes a started copy of the program the background holder, followed by the
// milliseconds it holds the streams.
constexpr char kHolderSwitch[] = "--qv-hold-streams";

bool WriteAll(DWORD stream, std::string_view bytes) {
  const HANDLE handle = ::GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The standard stream as a handle the holder inherits; null when there is none.
HANDLE InheritableStream(DWORD stream) {
  const HANDLE handle = ::GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

const char kNativeLineEnd[] = "\r\n";

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> arguments;
  for (const std::wstring& argument : Platform::SplitCommandLine(Platform::ProcessCommandLine())) {
    arguments.push_back(Platform::WideToUtf8(argument));
  }
  return arguments;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const std::optional<std::wstring> value = Platform::GetEnvironmentVariable(Platform::Utf8ToWide(name));
  if (!value) return std::nullopt;
  return Platform::WideToUtf8(*value);
}

// WriteFile on a pipe whose reader has gone fails with ERROR_NO_DATA; nothing is raised.
void IgnoreBrokenPipes() {}

bool WriteStandardOutput(std::string_view bytes) { return WriteAll(STD_OUTPUT_HANDLE, bytes); }
bool WriteStandardError(std::string_view bytes) { return WriteAll(STD_ERROR_HANDLE, bytes); }

// Windows has no fork: the holder is this program started again with kHolderSwitch, inheriting
// our standard streams.
void LeaveBackgroundHolder(const std::string& pidFile, int holdMs) {
  const std::wstring self = Platform::ModuleFileName();
  std::wstring commandLine = L"\"" + self + L"\" " + Platform::Utf8ToWide(kHolderSwitch) + L" " + std::to_wstring(holdMs);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableStream(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableStream(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritableStream(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
    return;
  }
  std::ofstream(PathFromUtf8(pidFile)) << process.dwProcessId << "\n";
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

bool ServedAsBackgroundHolder(const std::vector<std::string>& arguments) {
  if (arguments.size() != 3 || arguments[1] != kHolderSwitch) return false;
  ::Sleep(static_cast<DWORD>(std::max(0L, std::strtol(arguments[2].c_str(), nullptr, 10))));
  return true;
}

}  // namespace SamplePackage

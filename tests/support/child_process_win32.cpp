#include "tests/support/child_process.h"

// Windows: started through the platform layer (CreateProcessW with only the three stream handles
// inherited). The CRT gives the null device, the error file and the test's own standard error as
// handles, so no Windows header is needed here.

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/child_process.h"
#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/pipe.h"

namespace TestSupport {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// A CRT descriptor whose handle is a child's stream; closed with the object.
class CrtFile {
 public:
  CrtFile(const std::wstring& path, int flags) : fd_(::_wopen(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, 0644)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + Platform::WideToUtf8(path) + " for a child");
  }
  ~CrtFile() { ::_close(fd_); }
  CrtFile(const CrtFile&) = delete;
  CrtFile& operator=(const CrtFile&) = delete;
  Platform::NativeHandle handle() const { return ::_get_osfhandle(fd_); }

 private:
  int fd_;
};

// The child's variables go into this process's environment for the moment of the start (a child
// gets the parent's environment), then the old values come back. The lock keeps two starts from
// mixing their variables.
class EnvironmentForChild {
 public:
  explicit EnvironmentForChild(const ChildOptions& options) : lock_(Lock()) {
    for (const auto& [name, value] : options.environment) {
      const std::wstring wideName = Platform::Utf8ToWide(name);
      saved_.emplace_back(wideName, Platform::GetEnvironmentVariable(wideName));
      Set(wideName, Platform::Utf8ToWide(value));
    }
  }
  ~EnvironmentForChild() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Set(it->first, it->second.value_or(L""));
  }
  EnvironmentForChild(const EnvironmentForChild&) = delete;
  EnvironmentForChild& operator=(const EnvironmentForChild&) = delete;

 private:
  static std::unique_lock<std::mutex> Lock() {
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
  }
  // An empty value removes the variable (the CRT updates the system's environment block too).
  static void Set(const std::wstring& name, const std::wstring& value) { ::_wputenv_s(name.c_str(), value.c_str()); }

  std::unique_lock<std::mutex> lock_;
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};

}  // namespace

struct ChildProcess::System {
  Platform::ChildProcess process;
  Platform::NativeHandle output = Platform::kInvalidHandle;
};

ChildProcess::ChildProcess(std::vector<std::string> argv, ChildOptions options) : system_(std::make_unique<System>()) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  std::vector<std::wstring> arguments;
  for (const std::string& argument : argv) arguments.push_back(Platform::Utf8ToWide(argument));

  CrtFile input(L"NUL", _O_RDONLY);
  std::unique_ptr<CrtFile> error;
  if (options.discardStderr) {
    error = std::make_unique<CrtFile>(L"NUL", _O_WRONLY);
  } else if (!options.errorFile.empty()) {
    error = std::make_unique<CrtFile>(options.errorFile.wstring(), _O_WRONLY | _O_CREAT | _O_TRUNC);
  }
  Platform::NativeHandle outputWrite = Platform::kInvalidHandle;
  if (!Platform::CreatePipe(system_->output, outputWrite)) throw std::runtime_error("cannot create a pipe");
  Platform::ChildStreams streams;
  streams.input = input.handle();
  streams.output = outputWrite;
  streams.error = error ? error->handle() : static_cast<Platform::NativeHandle>(::_get_osfhandle(2));
  bool started = false;
  {
    EnvironmentForChild environment(options);
    started = system_->process.Start(Platform::JoinCommandLine(arguments), streams);
  }
  Platform::CloseNativeHandle(outputWrite);
  if (!started) {
    const int error = Platform::ChildProcess::LastError();
    Platform::CloseNativeHandle(system_->output);
    throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(error));
  }
  pid_ = static_cast<pid_t>(system_->process.ProcessId());
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) Terminate();
  CloseOutput();
}

// Anonymous pipes cannot be waited on with a time limit: look for bytes every few milliseconds.
// The output ends when the pipe breaks, or once the child has ended and nothing is left in it.
std::optional<std::string> ChildProcess::ReadFromPipe(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  char buffer[65536];
  while (system_->output != Platform::kInvalidHandle) {
    if (const size_t got = Platform::ReadPipeNow(system_->output, buffer, sizeof(buffer)); got > 0) {
      return std::string(buffer, got);
    }
    if (WaitFor(std::chrono::milliseconds(0))) {
      const size_t last = Platform::ReadPipeNow(system_->output, buffer, sizeof(buffer));
      if (last > 0) return std::string(buffer, last);
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
  CloseOutput();
  return std::nullopt;
}

bool ChildProcess::OutputClosed() const { return system_->output == Platform::kInvalidHandle; }

void ChildProcess::CloseOutput() { Platform::CloseNativeHandle(system_->output); }

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    uint32_t code = Platform::kStillActive;
    if (!system_->process.GetExitCode(code)) return std::nullopt;
    if (code != Platform::kStillActive) {
      status_ = static_cast<int>(code);
      return status_;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ChildProcess::Terminate(std::chrono::milliseconds grace) {
  if (status_) return *status_;
  system_->process.Terminate();
  return WaitFor(std::max<std::chrono::milliseconds>(grace, std::chrono::seconds(30))).value_or(-1);
}

}  // namespace TestSupport

/*
 * POSIX side of process.h: arguments and environment values are taken as the bytes given, the
 * standard streams are written with raw write() calls, and the background holder is a forked
 * child, so ServedAsBackgroundHolder has nothing to claim.
 */
#include "tools/sample-package/process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>

namespace SamplePackage {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried. A zero or failed write returns false; with SIGPIPE ignored,
    // a closed pipe arrives here as an error.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

const char kNativeLineEnd[] = "\n";

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

bool WriteStandardOutput(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); }
bool WriteStandardError(std::string_view bytes) { return WriteAll(STDERR_FILENO, bytes); }

// A fork shares the streams as they are.
void LeaveBackgroundHolder(const std::string& pidFile, int holdMs) {
  // The child inherits the open standard streams, sleeps holdMs and leaves with _exit, which skips
  // the parent's exit handlers and stream buffers; a failed fork writes no pid file.
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::usleep(static_cast<useconds_t>(holdMs) * 1000);
    ::_exit(0);
  }
  if (holder > 0) std::ofstream(pidFile) << holder << "\n";
}

bool ServedAsBackgroundHolder(const std::vector<std::string>&) { return false; }

}  // namespace SamplePackage

#pragma once
// A program started by a test as a real child process: standard input from the null device,
// standard output through a pipe the test reads, standard error shared with the test (so a peer's
// complaints land in the test's output) or sent to a file. Stopped and reaped when the object goes
// away. child_process_posix.cpp and child_process_win32.cpp start it the system's way.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

struct ChildOptions {
  // Variables added to (or replacing those of) the test's own environment.
  std::vector<std::pair<std::string, std::string>> environment{};
  // Standard error to the null device instead of the test's own (for children that flood it).
  bool discardStderr = false;
  // Standard error to this file (created or emptied) instead of the test's own.
  std::filesystem::path errorFile{};
};

class ChildProcess {
 public:
  // Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(std::vector<std::string> argv, ChildOptions options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // One line of standard output without its line feed; nothing on end of output or timeout.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // The bytes of one read of standard output, as the child's writes arrive; nothing on end of
  // output or timeout.
  std::optional<std::string> ReadSome(std::chrono::milliseconds timeout);
  // Everything the child still writes to standard output until it closes it (or the timeout).
  std::string ReadRest(std::chrono::milliseconds timeout);
  // Stops reading standard output; later writes by the child fail instead of blocking.
  void CloseOutput();

  // The exit status once the child has ended: its exit code, or 128 + the signal that ended it.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout);
  // POSIX: SIGTERM, then SIGKILL when the child is still there after `grace`. Windows: the child
  // is ended at once (exit code 1), as nothing like SIGTERM reaches a program that has no window.
  // Returns the exit status.
  int Terminate(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  std::optional<std::string> ReadFromPipe(std::chrono::milliseconds timeout);
  bool OutputClosed() const;

  struct System;  // the system's handles of the child (child_process_<system>.cpp)
  std::unique_ptr<System> system_;
  pid_t pid_ = -1;
  std::string pending_;  // read but not yet returned as a line
  std::optional<int> status_;
};

}  // namespace TestSupport

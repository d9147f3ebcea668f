#include "tests/support/process_probe.h"

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

namespace TestSupport {

namespace {

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...), or '\0' when there is none. The
// program's name in parentheses may hold spaces and parentheses, so the state is read after the
// last ')'.
char ProcessState(uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << stat.rdbuf();
  const std::string line = text.str();
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '\0';
}

}  // namespace

// A process that has ended but is not yet collected (a zombie) still answers kill(pid, 0). An
// orphan is collected by the system's first process, and where that one collects late (as in some
// containers) an ended process would pass for a running one.
bool ProcessIsRunning(uint32_t pid) {
  if (pid == 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  const char state = ProcessState(pid);
  return state != 'Z' && state != 'X';
}

void KillProcess(uint32_t pid) {
  if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace TestSupport

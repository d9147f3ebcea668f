#include "tests/support/process_probe.h"

#include <signal.h>

namespace TestSupport {

bool ProcessIsRunning(uint32_t pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

void KillProcess(uint32_t pid) {
  if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace TestSupport

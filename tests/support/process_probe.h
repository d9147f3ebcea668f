#pragma once
// Another process known only by its id (one a child wrote down, say): whether it still runs, and
// ending it. process_probe_posix.cpp and win32/process_probe.cpp ask the system.

#include <cstdint>

namespace TestSupport {

// True while a process with this id runs.
bool ProcessIsRunning(uint32_t pid);
// Ends the process at once (POSIX: SIGKILL; Windows: TerminateProcess); nothing when it is gone.
void KillProcess(uint32_t pid);

}  // namespace TestSupport

#pragma once
// Waiting on one descriptor while keeping a second pipe drained (POSIX backend only).

#include "platform/pipe.h"

namespace Platform {

enum class PollResult { Ready, AlsoReady, TimedOut, Failed };

// Waits until `fd` is readable or hung up (Ready), `alsoFd` is readable (AlsoReady), or `timeoutMs`
// has passed (-1: no limit). Meanwhile whatever arrives at `drain` (when given) is read and handed to
// its sink. A negative `fd` or `alsoFd` is not waited on. When both are ready, Ready wins.
PollResult PollWhileDraining(int fd, const PipeDrain* drain, int timeoutMs = -1, int alsoFd = -1);

}  // namespace Platform

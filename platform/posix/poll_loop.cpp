/*
 * Waits on up to three descriptors in one poll loop, reading the drained pipe whenever it has data
 * before deciding whether to return.
 */
#include "platform/posix/poll_loop.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace Platform {

PollResult PollWhileDraining(int fd, const PipeDrain* drain, int timeoutMs, int alsoFd) {
  // Slot 1 stays -1 without a drain, and poll skips negative descriptors, so one three-entry array
  // serves every call.
  pollfd fds[3] = {{fd, POLLIN, 0}, {-1, POLLIN, 0}, {alsoFd, POLLIN, 0}};
  if (drain && drain->readEnd != kInvalidHandle) fds[1].fd = static_cast<int>(drain->readEnd);
  const uint64_t start = MonotonicMilliseconds();
  for (;;) {
    int wait = timeoutMs;
    if (timeoutMs >= 0) {
      const uint64_t spent = MonotonicMilliseconds() - start;
      // Each pass waits only for what is left: with 100 ms given and 70 spent, the next poll waits
      // 30; past the limit it polls with 0.
      wait = spent >= static_cast<uint64_t>(timeoutMs) ? 0 : timeoutMs - static_cast<int>(spent);
    }
    const int n = ::poll(fds, 3, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return PollResult::Failed;
    }
    if (n == 0) return PollResult::TimedOut;
    // The drained pipe is read before the other slots are checked, so a wakeup that returns still
    // moves up to 16 KiB into the sink.
    if (fds[1].revents) {
      char buffer[16384];
      const ssize_t got = ::read(fds[1].fd, buffer, sizeof(buffer));
      if (got > 0) {
        if (drain->sink) drain->sink(std::string_view(buffer, static_cast<size_t>(got)));
      } else if (got == 0 || errno != EINTR) {
        fds[1].fd = -1;  // the drained pipe is broken: nothing more will come
      }
    }
    if (fds[0].revents) return PollResult::Ready;
    if (fds[2].revents) return PollResult::AlsoReady;
  }
}

}  // namespace Platform

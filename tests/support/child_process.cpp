#include "tests/support/child_process.h"

// What every system shares: lines and the rest of the output, cut from what ReadFromPipe returns.

namespace TestSupport {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

std::optional<std::string> ChildProcess::ReadSome(std::chrono::milliseconds timeout) {
  if (!pending_.empty()) return std::exchange(pending_, {});
  return ReadFromPipe(timeout);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const std::optional<std::string> more =
        ReadFromPipe(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (!more) {
      // At the end of the output a last line may lack its line feed.
      if (OutputClosed() && !pending_.empty()) return std::exchange(pending_, {});
      return std::nullopt;
    }
    pending_ += *more;
  }
}

std::string ChildProcess::ReadRest(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string text;
  while (const auto line = ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) {
    text += *line + "\n";
  }
  return text + std::exchange(pending_, {});
}

}  // namespace TestSupport

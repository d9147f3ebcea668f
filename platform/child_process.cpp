#include "platform/child_process.h"

#include <utility>

// The object's life is the same on every system; starting, waiting and closing are the backends'.

namespace Platform {

ChildProcess::~ChildProcess() { Close(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this == &other) return *this;
  Close();
  process_ = other.process_;
  thread_ = other.thread_;
  id_ = other.id_;
  threadId_ = other.threadId_;
  ended_ = other.ended_;
  exitCode_ = other.exitCode_;
  other.process_ = other.thread_ = kInvalidHandle;
  other.id_ = other.threadId_ = 0;
  other.ended_ = false;
  other.exitCode_ = kStillActive;
  return *this;
}

}  // namespace Platform

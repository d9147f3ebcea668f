/*
 * Runs the send step that follows each tracked event, either inline or on one owned worker thread
 * fed by a queue of `immediate` flags. The queue mutex and condition variable link RequestSend,
 * the worker loop, WaitForSenders and the destructor. The process-wide send mutex keeps any step
 * and the final flush from overlapping.
 */
#include "analytics/tracker/send_step.h"

#include <system_error>

#include "analytics/sdk/sdk.h"
#include "analytics/sdk/send_state.h"
#include "platform/clock.h"
#include "platform/debug_output.h"

namespace plenwick::metrics {
namespace {

constexpr int kFlushAttempts = 3;

}  // namespace

SendScheduler::SendScheduler(std::atomic<int32_t>& pendingCount) : pendingCount_(pendingCount) {}

SendScheduler::~SendScheduler() {
  {
    std::lock_guard lock(queueMutex_);
    // The worker leaves only once stopping is set and the queue is empty, so the join below waits
    // for every queued step.
    stopping_ = true;
  }
  queueChanged_.notify_all();
  if (sender_.joinable()) sender_.join();
}

void SendScheduler::RequestSend(bool immediate) {
  if (usage_analytics::LastSendSucceeded()) {
    SendStep(immediate);
    return;
  }
  Platform::OutputDebugText(L"[Metrics] Sending messages asynchronously");
  HandToSendThread(immediate);
}

void SendScheduler::HandToSendThread(bool immediate) {
  {
    std::lock_guard lock(queueMutex_);
    if (!sender_.joinable()) {
      try {
        sender_ = std::thread(&SendScheduler::RunHandedSteps, this);
      } catch (const std::system_error&) {
        // left without a thread: the step runs here below
      }
    }
    if (sender_.joinable()) {
      queued_.push_back(immediate);
      queueChanged_.notify_all();
      return;
    }
  }
  SendStep(immediate);  // no thread to be had: do the step here rather than lose it
}

void SendScheduler::RunHandedSteps() {
  std::unique_lock lock(queueMutex_);
  for (;;) {
    queueChanged_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) return;  // stopping, and every handed step has run
    const bool immediate = queued_.front();
    queued_.pop_front();
    // Marks a step as in flight while the lock is released, so WaitForSenders also waits for the
    // step being run, not only for queued ones.
    stepRunning_ = true;
    lock.unlock();
    SendStep(immediate);
    lock.lock();
    stepRunning_ = false;
    queueChanged_.notify_all();
  }
}

void SendScheduler::SendStep(bool immediate) {
  std::lock_guard lock(usage_analytics::SendMutex());
  if (!immediate) {
    // Deferred events wait in the buffer for the next immediate event or the final flush.
    pendingCount_.fetch_add(1);
    return;
  }
  // Flushes only while something is pending, up to three tries 1 ms apart; an immediate step with
  // nothing pending sends nothing.
  for (int attempt = 0; attempt < kFlushAttempts && pendingCount_.load() > 0; ++attempt) {
    if (usage_analytics::Sdk::FlushAll()) {
      pendingCount_.exchange(0);
      return;
    }
    Platform::SleepMilliseconds(1);
  }
}

void SendScheduler::WaitForSenders() {
  std::unique_lock lock(queueMutex_);
  queueChanged_.wait(lock, [&] { return queued_.empty() && !stepRunning_; });
}

void SendScheduler::FinalFlush() {
  std::lock_guard lock(usage_analytics::SendMutex());
  for (int attempt = 0; attempt < kFlushAttempts && pendingCount_.load() > 0; ++attempt) {
    // Unlike SendStep, this retries without a pause and keeps trying only while records remain
    // pending.
    if (usage_analytics::Sdk::FlushAll()) pendingCount_.exchange(0);
  }
}

}  // namespace plenwick::metrics

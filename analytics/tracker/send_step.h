#pragma once
// The tracker's send step after every tracked event: deferred events only count as pending;
// immediate ones flush the SDK's buffer while anything is pending. While the last send succeeded
// the step runs on the reporting thread; after a failure (and before the first send) it is handed
// to the tracker's send thread so a dead collector does not hold up the caller.
//
// Ownership: the tracker owns its SendScheduler, and the scheduler owns its send thread: started
// on the first step handed over, joined by the destructor after every queued step has run. The
// queue mutex guards the queue and the two flags beside it; `pendingCount` is atomic; the
// process-wide send mutex serialises steps. No thread is detached: under Wine, a detached send
// thread's exit through winpthreads left the reporting thread waiting forever in about one run in
// fifteen under load; an owned thread that is joined does not.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace plenwick::metrics {

class SendScheduler {
 public:
  explicit SendScheduler(std::atomic<int32_t>& pendingCount);
  ~SendScheduler();
  SendScheduler(const SendScheduler&) = delete;
  SendScheduler& operator=(const SendScheduler&) = delete;

  void RequestSend(bool immediate);
  void SendStep(bool immediate);
  // Blocks until every step handed to the send thread has run.
  void WaitForSenders();
  // At shutdown: while records may be unsent, up to three flushes back to back.
  void FinalFlush();

 private:
  void HandToSendThread(bool immediate);
  void RunHandedSteps();

  std::atomic<int32_t>& pendingCount_;
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<bool> queued_;  // each handed step's `immediate`, in the order of the events
  bool stepRunning_ = false;
  bool stopping_ = false;
  std::thread sender_;
};

}  // namespace plenwick::metrics

/*
 * Implements the polling wait. Each round serves the drain into its sink, peeks the awaited pipe,
 * then checks `also` without blocking and finally pauses. The pause starts at 1 ms, doubles up to
 * the cap while nothing moves, and resets whenever drained bytes arrive.
 */
#include "platform/win32/pipe_wait.h"

namespace Platform::Win32 {
namespace {

// Reads what the drained pipe holds now. False once it is broken: nothing more will come.
bool ServeDrain(const PipeDrain& drain, bool& moved) {
  const HANDLE pipe = AsHandle(drain.readEnd);
  DWORD waiting = 0;
  // A drain that cannot be peeked counts as broken, so the caller stops serving it.
  if (!BytesWaiting(pipe, waiting)) return false;
  while (waiting > 0) {
    char buffer[16384];
    DWORD got = 0;
    if (!::ReadFile(pipe, buffer, waiting < sizeof(buffer) ? waiting : sizeof(buffer), &got, nullptr)) return false;
    if (got == 0) break;
    moved = true;
    if (drain.sink) drain.sink(std::string_view(buffer, got));
    // `got` never exceeds the request, but the subtraction is clamped so `waiting` cannot wrap
    // below zero.
    waiting -= got < waiting ? got : waiting;
  }
  return true;
}

}  // namespace

bool BytesWaiting(HANDLE readEnd, DWORD& count) {
  count = 0;
  return ::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &count, nullptr) != 0;
}

WaitResult WaitWhileDraining(HANDLE readEnd, const PipeDrain* drain, HANDLE also) {
  bool draining = drain && drain->readEnd != kInvalidHandle;
  DWORD pause = 1;
  for (;;) {
    bool moved = false;
    // Once ServeDrain reports the drain broken, it is not looked at again during this wait.
    if (draining) draining = ServeDrain(*drain, moved);
    if (readEnd != INVALID_HANDLE_VALUE) {
      DWORD waiting = 0;
      if (!BytesWaiting(readEnd, waiting)) {
        // Broken: every write end is closed, and a read would say so at once.
        return ::GetLastError() == ERROR_BROKEN_PIPE ? WaitResult::Ready : WaitResult::Failed;
      }
      if (waiting > 0) return WaitResult::Ready;
    }
    if (also && ::WaitForSingleObject(also, 0) == WAIT_OBJECT_0) return WaitResult::AlsoReady;
    // Drained bytes mean activity: loop again at once with the shortest pause instead of waiting.
    if (moved) {
      pause = 1;
      continue;
    }
    if (also) {
      // Waiting on `also` doubles as the pause, so a signal ends it early; the non-blocking check
      // above sees it on the next round.
      const DWORD waited = ::WaitForSingleObject(also, pause);
      if (waited == WAIT_FAILED) return WaitResult::Failed;
    } else {
      ::Sleep(pause);
    }
    // Pauses go 1, 2, 4, 8, 16 ms and then stay at 16.
    if (pause < kLongestPauseMs) pause *= 2;
  }
}

}  // namespace Platform::Win32

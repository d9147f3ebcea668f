/*
 * Keeps a process-wide table from window handles to the window object, the message queue of the
 * thread that registered it, and that thread's id. Register issues handles from a counter under
 * one mutex, and Unregister drops them. Posting finds the queue under the lock and posts after
 * releasing it, stamping each message with the host's clock or the system clock. Every lookup that
 * returns the window object (and so SendMessage, TranslateMessage and DispatchMessage) succeeds
 * only on the window's own thread. PumpPendingMessages drains the current thread's queue without
 * blocking.
 */
#include "ui/framework/window_registry.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "ui/framework/host.h"
#include "ui/framework/keyboard_state.h"
#include "ui/framework/window_base.h"

namespace SkinUI {
namespace {

// One registered window: the queue of the registering thread, where every post to it goes, and
// that thread's id, which gates direct access to `window`.
struct Entry {
  WindowBase* window;
  MessageQueue* queue;
  std::thread::id thread;
};

// Every live window of the process. `mutex` guards `windows` and `nextHandle`; window objects are
// touched only on their own thread, the queue pointer by anyone posting. A queue lives as long as
// its UI thread, which outlives every worker that posts to its windows (owners join workers
// before their window goes).
struct Registry {
  std::mutex mutex;
  std::map<uintptr_t, Entry> windows;
  // Register steps this by 4, so the first handle is 0x10000 and the next is 0x10004. Erasing an
  // entry does not give its number back.
  uintptr_t nextHandle = 0x10000;
};

// A function-local static, built on first use; since C++11 that construction is thread-safe.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Atomic so that any thread, including a worker that posts, reads the host SetCurrentHost stored.
std::atomic<Host*> g_host{nullptr};

// Inclusive ranges of keyboard and mouse messages; TranslateMessage uses them to swallow input for
// a disabled window.
bool IsInputMessage(UINT m) {
  return (m >= WM_KEYDOWN && m <= WM_SYSKEYUP) || (m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL);
}

uintptr_t Key(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

}  // namespace

Host* CurrentHost() { return g_host.load(); }
void SetCurrentHost(Host* host) { g_host.store(host); }

HWND WindowRegistry::Register(WindowBase* window) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const uintptr_t handle = r.nextHandle;
  r.nextHandle += 4;
  r.windows[handle] = Entry{window, &MessageQueue::ForCurrentThread(), std::this_thread::get_id()};
  return reinterpret_cast<HWND>(handle);
}

void WindowRegistry::Unregister(HWND hwnd) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.windows.erase(Key(hwnd));
}

bool IsWindow(HWND hwnd) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.windows.count(Key(hwnd)) != 0;
}

// Returns false for a handle not in the table, so a post to a destroyed window fails and `owned`
// is released here. Otherwise `owned` travels with the message and keeps its object alive until
// the queue is done with it.
bool PostMessageOwned(HWND hwnd, UINT message, WPARAM wParam, std::shared_ptr<void> owned, LPARAM lParam) {
  Registry& r = TheRegistry();
  MessageQueue* queue = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.windows.find(Key(hwnd));
    if (it == r.windows.end()) return false;
    // The pointer is used after the lock is released; this relies on the queue-lifetime rule
    // stated on Registry.
    queue = it->second.queue;
  }
  Host* host = CurrentHost();
  const uint64_t now = host ? host->GetClock().NowMs() : SystemClock().NowMs();
  queue->Post(MSG{hwnd, message, wParam, lParam, now, std::move(owned)});
  return true;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageOwned(hwnd, message, wParam, nullptr, lParam);
}

void PostQuitMessage(int exitCode) { MessageQueue::ForCurrentThread().PostQuit(exitCode); }

WindowBase* WindowFromHandle(HWND hwnd) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.windows.find(Key(hwnd));
  // A call from another thread gets null, so SendMessage returns 0 and DispatchMessage does
  // nothing for that window.
  if (it == r.windows.end() || it->second.thread != std::this_thread::get_id()) return nullptr;
  return it->second.window;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowBase* window = WindowFromHandle(hwnd);
  return window ? window->HandleMessage(message, wParam, lParam) : 0;
}

bool TranslateMessage(const MSG& msg) {
  // The keys held change as their messages are taken, whichever window they were meant for.
  NoteKeyMessage(msg.message, msg.wParam);
  WindowBase* window = WindowFromHandle(msg.hwnd);
  if (!window) return false;
  // Input for a disabled window counts as handled, so the caller skips DispatchMessage and the
  // window never sees it.
  if (IsInputMessage(msg.message) && !window->IsWindowEnabled()) return true;
  LRESULT result = 0;
  return window->GetPaintManager().PreMessageHandler(msg.message, msg.wParam, msg.lParam, result);
}

LRESULT DispatchMessage(const MSG& msg) {
  WindowBase* window = WindowFromHandle(msg.hwnd);
  return window ? window->HandleMessage(msg.message, msg.wParam, msg.lParam) : 0;
}

// Returns false as soon as a quit is taken, leaving any later messages queued; returns true once
// the queue is empty.
bool PumpPendingMessages() {
  MessageQueue& queue = MessageQueue::ForCurrentThread();
  MSG msg;
  while (queue.PeekMessage(msg)) {
    if (msg.message == WM_QUIT) {
      // The quit is put back so that the blocking loop that owns this thread also sees it and
      // ends.
      queue.PostQuit(static_cast<int>(msg.wParam));
      return false;
    }
    if (!TranslateMessage(msg)) DispatchMessage(msg);
  }
  return true;
}

// The current thread's handles in ascending order, which std::map gives and which is registration
// order.
std::vector<HWND> ThreadWindows() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<HWND> out;
  for (const auto& [handle, entry] : r.windows)
    if (entry.thread == std::this_thread::get_id()) out.push_back(reinterpret_cast<HWND>(handle));
  return out;
}

}  // namespace SkinUI

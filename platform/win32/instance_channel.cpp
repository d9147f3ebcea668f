// The installer's channel for messages from other processes: a message-only window whose class
// is named after the channel. Other processes find it with FindWindowExW and post the number to it
// as a window message; the window's own thread hands each one to the handler.
#include "platform/instance_channel.h"

#include <future>
#include <memory>
#include <string>

#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

// The window messages another process may send us (WM_USER up to the end of WM_APP's range); the
// numbers below are the system's own, and above are registered ones.
constexpr UINT kFirstOutsideMessage = 0x0400;
constexpr UINT kLastOutsideMessage = 0xBFFF;
constexpr UINT kQuitMessage = 0x0012;   // WM_QUIT
constexpr UINT kCloseMessage = 0x0010;  // WM_CLOSE
constexpr size_t kLongestClassName = 255;

std::wstring ClassNameFor(std::wstring_view name) { return L"Quorvane.InstanceChannel." + std::wstring(name); }

bool IsOutsideMessage(UINT message) { return message >= kFirstOutsideMessage && message <= kLastOutsideMessage; }

LRESULT CALLBACK ChannelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsOutsideMessage(message)) {
    const auto* handler = reinterpret_cast<const InstanceMessageReceiver::Handler*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (handler && *handler) (*handler)(message);
    return 0;
  }
  // Anyone may post to the window: a WM_CLOSE from outside must not end the channel (the system's
  // default would destroy the window). Only the receiver's own thread ends it.
  if (message == kCloseMessage) return 0;
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// The channel's window on the calling thread, or null. A second receiver of the same name in this
// process finds the class registered already, which is fine.
HWND CreateChannelWindow(const std::wstring& className, const InstanceMessageReceiver::Handler* handler) {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = ChannelWindowProc;
  windowClass.hInstance = module;
  windowClass.lpszClassName = className.c_str();
  if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  const HWND window = ::CreateWindowExW(0, className.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (window) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
  return window;
}

HWND FindChannelWindow(std::wstring_view name) {
  const std::wstring className = ClassNameFor(name);
  if (name.empty() || className.size() > kLongestClassName) return nullptr;
  return ::FindWindowExW(HWND_MESSAGE, nullptr, className.c_str(), nullptr);
}

}  // namespace

InstanceMessageReceiver::InstanceMessageReceiver(std::wstring_view name, Handler handler) : handler_(std::move(handler)) {
  const std::wstring className = ClassNameFor(name);
  if (name.empty() || className.size() > kLongestClassName) return;
  // The window belongs to the thread that creates it and receives its messages there: the thread
  // makes it, reports it, then runs the loop. The constructor waits for the report.
  auto created = std::make_shared<std::promise<HWND>>();
  std::future<HWND> window = created->get_future();
  thread_ = std::thread([this, className, created] {
    const HWND channel = CreateChannelWindow(className, &handler_);
    if (channel) {
      endpoint_ = reinterpret_cast<std::intptr_t>(channel);
      wakeWrite_ = static_cast<std::intptr_t>(::GetCurrentThreadId());
    }
    created->set_value(channel);
    if (channel) Receive();
  });
  if (!window.get()) thread_.join();
}

InstanceMessageReceiver::~InstanceMessageReceiver() {
  if (!IsListening()) return;
  ::PostThreadMessageW(static_cast<DWORD>(wakeWrite_), kQuitMessage, 0, 0);
  thread_.join();
}

void InstanceMessageReceiver::Receive() {
  const HWND window = reinterpret_cast<HWND>(endpoint_);
  MSG message;
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;
    // Only the destructor's WM_QUIT, posted to the thread, ends the loop; one another process
    // posts to the window is ignored like any other system message.
    if (got == 0) {
      if (message.hwnd == nullptr) break;
      continue;
    }
    ::DispatchMessageW(&message);
  }
  ::DestroyWindow(window);
}

bool SendInstanceMessage(std::wstring_view name, uint32_t message) {
  if (!IsOutsideMessage(message)) return false;
  const HWND window = FindChannelWindow(name);
  return window && ::PostMessageW(window, message, 0, 0);
}

}  // namespace Platform

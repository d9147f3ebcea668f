#pragma once
// Numbered messages from other processes of the same user to the running installer (window
// message 1224 on Windows, sent to the installer's window from outside).
//
// POSIX: one datagram socket per name in the user's private runtime folder; each datagram holds
// one 32-bit message number.
// Windows: a message-only window of the receiver's own, of a window class named after `name`,
// found with FindWindowEx and sent the number as a window message with PostMessageW. Window
// messages from other processes are numbered from WM_USER (0x400) to 0xBFFF; SendInstanceMessage
// refuses other numbers there, since the system's own messages below WM_USER mean something else.

#include <cstdint>
#include <functional>
#include <string_view>
#include <thread>

namespace Platform {

class InstanceMessageReceiver {
 public:
  using Handler = std::function<void(uint32_t message)>;

  // Starts listening for `name` on a thread this object owns; `handler` runs on that thread.
  // Only the process holding the single-instance lock of the same name should listen.
  InstanceMessageReceiver(std::wstring_view name, Handler handler);
  // Stops listening and joins the thread.
  ~InstanceMessageReceiver();
  InstanceMessageReceiver(const InstanceMessageReceiver&) = delete;
  InstanceMessageReceiver& operator=(const InstanceMessageReceiver&) = delete;

  bool IsListening() const { return endpoint_ >= 0; }

 private:
  void Receive();

  Handler handler_;
  std::intptr_t endpoint_ = -1;  // the socket here, the message window (HWND) on Windows
  // How the destructor ends Receive. POSIX: it writes to this pipe. Windows: wakeWrite_ holds the
  // receiving thread's id, to which it posts WM_QUIT.
  std::intptr_t wakeRead_ = -1;
  std::intptr_t wakeWrite_ = -1;
  std::thread thread_;           // owned; joined by the destructor
};

// Sends `message` to the installer listening under `name`. False when none listens.
bool SendInstanceMessage(std::wstring_view name, uint32_t message);

}  // namespace Platform

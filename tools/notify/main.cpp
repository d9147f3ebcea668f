// quorvane-notify: sends a numbered window message to the installer running in this logon, as
// another program does on Windows (1224: the launcher's start report).
//
//   quorvane-notify [message]     default 1224; exit 0 when an installer took it, 1 when none runs,
//                                 2 for a number other programs may not send (below 1024 the
//                                 system's own messages, above 49151 registered ones)

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/instance_channel.h"

namespace {

constexpr unsigned long kFirstMessage = 0x0400;  // WM_USER
constexpr unsigned long kLastMessage = 0xBFFF;   // the end of WM_APP's range

std::optional<uint32_t> MessageNumber(const char* text) {
  char* end = nullptr;
  const unsigned long number = std::strtoul(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || number < kFirstMessage || number > kLastMessage) return std::nullopt;
  return static_cast<uint32_t>(number);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<uint32_t> message = argc == 2 ? MessageNumber(argv[1]) : std::optional<uint32_t>(1224);
  if (argc > 2 || !message) {
    std::fputs("usage: quorvane-notify [message number, 1024 to 49151]\n", stderr);
    return 2;
  }
  if (!Platform::SendInstanceMessage(L"D1A547DB89C0BC61_Installer_Quorvane", *message)) {
    std::fputs("quorvane-notify: no installer is running\n", stderr);
    return 1;
  }
  return 0;
}

// Another program, as far as a skinned window can tell: posts one window message to the top-level
// window of a class, as a launcher posts 1224 to the installer's main window.
//
//   ui_win32_post_child <window class> <message>     exit 0 posted, 1 no such window, 2 usage

#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "ui/framework/win32/win32_host.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const unsigned long message = std::strtoul(argv[2], nullptr, 10);
  if (message == 0) return 2;
  return SkinUI::Win32Host::PostToWindowOfClass(Platform::AnsiToWide(argv[1]), static_cast<SkinUI::UINT>(message)) ? 0 : 1;
}

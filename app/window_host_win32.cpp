/*
 * Returns a Win32 window host, or null when it reports itself unavailable.
 */
#include "app/window_host.h"

#include "ui/framework/win32/win32_host.h"

std::unique_ptr<SkinUI::Host> OpenWindowHost() {
  auto host = std::make_unique<SkinUI::Win32Host>();
  if (!host->IsAvailable()) return nullptr;
  return host;
}

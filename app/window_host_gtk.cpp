/*
 * Returns a GTK window host, or null when GTK reports itself unavailable.
 */
#include "app/window_host.h"

#include "ui/framework/gtk/gtk_host.h"

std::unique_ptr<SkinUI::Host> OpenWindowHost() {
  auto host = std::make_unique<SkinUI::GtkHost>();
  if (!host->IsAvailable()) return nullptr;
  return host;
}

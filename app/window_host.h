#pragma once
// The window system the installer's windows show on: GTK on Linux (window_host_gtk.cpp), Win32
// on Windows (window_host_win32.cpp). Null when there is nothing to show windows on (no display).

#include <memory>

#include "ui/framework/host.h"

std::unique_ptr<SkinUI::Host> OpenWindowHost();

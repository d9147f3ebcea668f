#pragma once
// The installer with its window: the main window on the system's window host, run modally until
// it closes. `releaseServices` runs once the window's loop has ended (or the window could not be
// shown), while the window object, and the installation it owns, still exists.

#include <functional>

int RunInstallerWindow(const wchar_t* instanceName, const std::function<void()>& releaseServices);

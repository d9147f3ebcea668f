#pragma once
// The shortcut that starts the product, as this system's desktop and start menu take one: a desktop
// entry (Quorvane.desktop) here, a shell link (Quorvane.lnk) on Windows. posix/shortcut.cpp and
// win32/shortcut.cpp implement it.

#include <filesystem>
#include <string>

namespace SamplePackage {

// The shortcut's file name in the desktop and start menu folders.
extern const char kShortcutFile[];

// Writes into `file` a shortcut that starts `product` in `folder` (both UTF-8 paths).
bool WriteShortcut(const std::filesystem::path& file, const std::string& product, const std::string& folder,
                   std::string* error);

}  // namespace SamplePackage

#pragma once
// Paths handed to Win32 calls (Win32 backend only).

#include <string>
#include <string_view>

namespace Platform::Win32 {

// Every "/" becomes "\": the installer builds paths with either separator, and some calls (the
// shell's, and any path with the "\\?\" prefix) accept only the backslash.
std::wstring SystemPath(std::wstring_view path);

}  // namespace Platform::Win32

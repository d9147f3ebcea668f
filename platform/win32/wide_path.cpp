/*
 * Copies the path, changing each forward slash to a backslash.
 */
#include "platform/win32/wide_path.h"

namespace Platform::Win32 {

std::wstring SystemPath(std::wstring_view path) {
  std::wstring out(path);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

}  // namespace Platform::Win32

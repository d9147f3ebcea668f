// The Win32 host's clipboard: Unicode text, owned by the host's message window.
#include <cstring>

#include "ui/framework/win32/win32_host.h"
#include "ui/framework/win32/windows_ui_api.h"

namespace SkinUI {

std::wstring Win32Host::GetClipboardText() {
  if (!::OpenClipboard(static_cast<::HWND>(messageWindow_))) return {};
  std::wstring text;
  if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
      // The text ends at its first null, inside the block whatever its owner wrote.
      const size_t limit = ::GlobalSize(data) / sizeof(wchar_t);
      size_t length = 0;
      while (length < limit && chars[length]) ++length;
      text.assign(chars, length);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

void Win32Host::SetClipboardText(const std::wstring& text) {
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return;
  if (void* target = ::GlobalLock(block)) {
    std::memcpy(target, text.c_str(), bytes);
    ::GlobalUnlock(block);
  }
  if (!::OpenClipboard(static_cast<::HWND>(messageWindow_))) {
    ::GlobalFree(block);
    return;
  }
  ::EmptyClipboard();
  // The clipboard owns the block once it takes it.
  if (!::SetClipboardData(CF_UNICODETEXT, block)) ::GlobalFree(block);
  ::CloseClipboard();
}

}  // namespace SkinUI

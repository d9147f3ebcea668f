/*
 * Turns input-method events into posted messages: a preedit record travels owned with its message,
 * and confirmed text goes out as WM_CHARs.
 */
#include "ui/framework/text_input.h"

#include <memory>

#include "ui/framework/window_registry.h"

namespace SkinUI {

bool PostImePreedit(HWND hwnd, std::wstring text, int cursor) {
  auto record = std::make_shared<ImePreedit>(ImePreedit{std::move(text), cursor});
  // Taken before the move empties `record`; it becomes the lParam.
  ImePreedit* raw = record.get();
  return PostMessageOwned(hwnd, WM_SKINUI_IME_PREEDIT, 0, std::move(record), reinterpret_cast<LPARAM>(raw));
}

bool PostCommittedText(HWND hwnd, std::wstring_view text) {
  for (wchar_t c : text) {
    if (c < 0x20 || c == 0x7F) continue;
    // A failed post stops here, with earlier characters already queued.
    if (!PostMessage(hwnd, WM_CHAR, static_cast<WPARAM>(c), 0)) return false;
  }
  return true;
}

}  // namespace SkinUI

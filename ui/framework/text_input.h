#pragma once
// Text from an input method (composed CJK input). While the user composes, the method shows its
// unfinished text, the preedit, which the focused edit box draws at its caret without making it
// part of its text; what the user confirms arrives as ordinary characters. Hosts turn their
// system's input-method events into these messages; a control that takes text tells the host
// where its caret stands (Host::SetTextInput) so the method's own windows appear beside it.

#include <string>

#include "ui/framework/messages.h"

namespace SkinUI {

// Posted to a window when the preedit changes (lParam: the ImePreedit record; an empty text ends
// the composition). The focused control receives it as an EventType::ImePreedit event.
inline constexpr UINT WM_SKINUI_IME_PREEDIT = WM_APP + 0x7A01;

struct ImePreedit {
  std::wstring text;
  int cursor = 0;  // where the method's cursor stands inside `text`, in units
};

// Any thread.
bool PostImePreedit(HWND hwnd, std::wstring text, int cursor);
// Confirmed text as the keyboard would type it: one WM_CHAR per unit (a surrogate pair, where
// wchar_t has 16 bits, as two, as Win32 sends it), control characters left out.
bool PostCommittedText(HWND hwnd, std::wstring_view text);

}  // namespace SkinUI

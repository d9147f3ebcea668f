#include "ui/framework/keyboard_state.h"

#include <bitset>

namespace SkinUI {
namespace {

// The keys held, per UI thread (each thread has its own queue and so its own view of the keys).
std::bitset<256>& HeldKeys() {
  thread_local std::bitset<256> held;
  return held;
}

}  // namespace

short GetKeyState(UINT virtualKey) {
  return virtualKey < 256 && HeldKeys().test(virtualKey) ? static_cast<short>(0x8000) : 0;
}

void NoteKeyMessage(UINT message, WPARAM virtualKey) {
  if (virtualKey >= 256) return;
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) HeldKeys().set(virtualKey);
  else if (message == WM_KEYUP || message == WM_SYSKEYUP) HeldKeys().reset(virtualKey);
}

}  // namespace SkinUI

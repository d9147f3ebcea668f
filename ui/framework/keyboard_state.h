#pragma once
// Which keys are held, as the UI thread has seen them: the Win32 GetKeyState. The state changes
// as key messages are taken from the queue and translated, so a handler sees the keys as they
// were when its message was made (Shift held while an arrow key went down selects), not as
// they are at the moment it runs.

#include "ui/framework/messages.h"

namespace SkinUI {

// Negative while `virtualKey` is down (the high bit set, as on Win32), 0 otherwise. UI thread.
short GetKeyState(UINT virtualKey);
// Takes note of a key message on its way to a window (TranslateMessage calls it).
void NoteKeyMessage(UINT message, WPARAM virtualKey);

}  // namespace SkinUI

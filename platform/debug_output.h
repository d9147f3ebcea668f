#pragma once
// The debugger-output channel of the diagnostic log. Each call emits its text in one piece, so
// lines from different threads never mix.
//
// POSIX: standard error. A debugger viewer shows every call as an entry of its own; on a stream
// the same holds only when each call ends its line, so a text without a line break of its own
// gets one ("\n") after it. The text itself is written as given.
// Windows: OutputDebugStringW, and the same line on standard error when the program has one (a
// silent run's redirected output gets the UTF-8 line written here; a console shows the text).

#include <string_view>

namespace Platform {

void OutputDebugText(std::wstring_view text);

}  // namespace Platform

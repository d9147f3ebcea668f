#include "platform/debug_output.h"

#include <mutex>
#include <string>

#include "platform/codepage.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

// A console shows wide text as it is; a pipe or file gets the UTF-8 line the POSIX backend writes,
// so a silent run's lines read the same wherever they are collected.
void WriteToStandardError(std::wstring_view text) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  std::wstring line(text);
  if (line.back() != L'\n') line.push_back(L'\n');
  DWORD mode = 0;
  if (::GetConsoleMode(error, &mode)) {
    DWORD written = 0;
    ::WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  const std::string bytes = WideToUtf8(line);
  // One line at a time from our threads: a write larger than the pipe's buffer is not atomic.
  static std::mutex writing;
  std::lock_guard<std::mutex> lock(writing);
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!::WriteFile(error, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
        written == 0)
      return;
    done += written;
  }
}

}  // namespace

void OutputDebugText(std::wstring_view text) {
  if (text.empty()) return;
  const std::wstring terminated(text);
  ::OutputDebugStringW(terminated.c_str());
  WriteToStandardError(text);
}

}  // namespace Platform

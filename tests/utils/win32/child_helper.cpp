// A child program for the process tests, Windows' own: each mode shows one thing the parent must see.
//   echo          copies standard input to standard output until input ends
//   args A B ...  prints each argument (as the command line splits it) on a line of its own, UTF-8
//   stderr N      writes N bytes to standard error, then "done\n" to standard output
//   exit N        exits with code N, writing nothing
//   sleep         waits until it is ended
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/win32/windows_api.h"

namespace {

void WriteAll(DWORD stream, const char* data, size_t size) {
  const HANDLE handle = ::GetStdHandle(stream);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) ::ExitProcess(90);
    data += written;
    size -= written;
  }
}

void WriteText(DWORD stream, const std::string& text) { WriteAll(stream, text.data(), text.size()); }

int Echo() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(input, buffer, sizeof(buffer), &got, nullptr) || got == 0) return 0;  // end of input
    WriteAll(STD_OUTPUT_HANDLE, buffer, got);
  }
}

int FloodErrorStream(size_t bytes) {
  const std::vector<char> block(4096, 'e');
  while (bytes > 0) {
    const size_t n = bytes < block.size() ? bytes : block.size();
    WriteAll(STD_ERROR_HANDLE, block.data(), n);
    bytes -= n;
  }
  WriteText(STD_OUTPUT_HANDLE, "done\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"echo") return Echo();
  if (mode == L"args") {
    for (int i = 2; i < argc; ++i) WriteText(STD_OUTPUT_HANDLE, Platform::WideToUtf8(argv[i]) + "\n");
    return 0;
  }
  if (mode == L"stderr" && argc > 2) return FloodErrorStream(std::wcstoul(argv[2], nullptr, 10));
  if (mode == L"exit" && argc > 2) return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  if (mode == L"sleep") {
    for (;;) ::Sleep(INFINITE);
  }
  return 99;
}

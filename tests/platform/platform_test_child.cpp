// The child program of the platform tests. It is told what to do by its arguments:
//
//   hold-lock NAME          take the single-instance lock NAME; print "held" (then keep it until
//                           standard input ends, and exit 0) or "refused" (exit 3)
//   wait-input              read standard input until it ends; exit 7
//   send NAME NUMBER...     send each number as an instance message to NAME; exit 0 when all went
//   flood-error BYTES TEXT  write BYTES bytes to standard error, then TEXT and a line end to
//                           standard output; exit 0
//   debug-output TEXT       one diagnostic line through the debugger-output channel; exit 0
//   write-folder FILE       write the current folder into FILE (UTF-8); exit 0
//   exit CODE               exit with CODE
//
// Built on the platform layer, so one program serves the tests on every system.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/debug_output.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/instance_channel.h"
#include "platform/single_instance.h"

namespace {

void Print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void WaitForInputEnd() {
  char buffer[256];
  while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {
  }
}

int HoldLock(const std::wstring& name) {
  Platform::SingleInstanceLock lock(name);
  if (!lock.Acquire()) {
    Print("refused");
    return 3;
  }
  Print("held");
  WaitForInputEnd();
  return 0;
}

int Send(const std::wstring& name, const std::vector<std::wstring>& numbers) {
  bool all = true;
  for (const std::wstring& number : numbers)
    all = Platform::SendInstanceMessage(name, static_cast<uint32_t>(std::wcstoul(number.c_str(), nullptr, 10))) && all;
  return all ? 0 : 1;
}

int FloodError(size_t bytes, const std::wstring& text) {
  const std::string chunk(4096, 'e');
  for (size_t written = 0; written < bytes; written += chunk.size())
    std::fwrite(chunk.data(), 1, std::min(chunk.size(), bytes - written), stderr);
  std::fflush(stderr);
  Print(Platform::WideToUtf8(text));
  return 0;
}

int WriteFolder(const std::wstring& file) {
  const std::wstring folder = std::filesystem::current_path().wstring();
  return Platform::WriteFileAtomically(file, Platform::WideToUtf8(folder)) ? 0 : 1;
}

}  // namespace

int main() {
  const std::vector<std::wstring> args = Platform::SplitCommandLine(Platform::ProcessCommandLine());
  const std::wstring mode = args.size() > 1 ? args[1] : L"";
  if (mode == L"hold-lock" && args.size() == 3) return HoldLock(args[2]);
  if (mode == L"wait-input") {
    WaitForInputEnd();
    return 7;
  }
  if (mode == L"send" && args.size() >= 3) return Send(args[2], std::vector<std::wstring>(args.begin() + 3, args.end()));
  if (mode == L"flood-error" && args.size() == 4) return FloodError(std::wcstoul(args[2].c_str(), nullptr, 10), args[3]);
  if (mode == L"debug-output" && args.size() == 3) {
    Platform::OutputDebugText(args[2]);
    return 0;
  }
  if (mode == L"write-folder" && args.size() == 3) return WriteFolder(args[2]);
  if (mode == L"exit" && args.size() == 3) return static_cast<int>(std::wcstol(args[2].c_str(), nullptr, 10));
  std::fputs("platform_test_child: unknown request\n", stderr);
  return 2;
}

// The last-chance handler: the unhandled-exception filter, and the abort signal (abort() ends a
// Windows process through the C runtime, not through an exception).
//
// The reporter runs on a thread of its own, which the crashed thread waits for: the crashed
// thread's stack may be spent (a stack overflow), and a reporter that crashes or hangs must not
// take the original failure's place. Either way the process then ends as the original failure
// would have ended it.
#include "platform/crash_filter.h"

#include <atomic>
#include <csignal>
#include <string>

#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

// A reporter that hangs (a lock held by the crashed thread, a collector that never answers) must
// not keep a dead installer around.
constexpr DWORD kReportMilliseconds = 5000;
// abort()'s own exit code in the Windows C runtime.
constexpr UINT kAbortExitCode = 3;

std::atomic<CrashReporter> g_reporter{nullptr};
std::atomic<bool> g_reporting{false};
std::atomic<UINT> g_originalExitCode{0};

DWORD WINAPI RunReporter(void*) {
  if (CrashReporter reporter = g_reporter.load()) reporter();
  return 0;
}

// Runs the reporter once for the whole process. False when this crash is not the first: the
// caller then ends the process at once with the first crash's code.
bool ReportOnce(UINT exitCode) {
  if (g_reporting.exchange(true)) return false;
  g_originalExitCode.store(exitCode);
  const HANDLE thread = ::CreateThread(nullptr, 256 * 1024, RunReporter, nullptr, 0, nullptr);
  if (thread) {
    if (::WaitForSingleObject(thread, kReportMilliseconds) != WAIT_OBJECT_0) ::TerminateProcess(::GetCurrentProcess(), exitCode);
    ::CloseHandle(thread);
  }
  return true;
}

// A crash while reporting (on the reporter's thread, or anywhere meanwhile) ends the process with
// the code of the crash that started the report.
[[noreturn]] void EndWithOriginalCode() {
  ::TerminateProcess(::GetCurrentProcess(), g_originalExitCode.load());
  for (;;) ::Sleep(INFINITE);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  const UINT code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : EXCEPTION_ACCESS_VIOLATION;
  if (!ReportOnce(code)) EndWithOriginalCode();
  // The system's own handling follows: the error report, a debugger, the process's end with the code.
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbortSignal(int) {
  if (!ReportOnce(kAbortExitCode)) EndWithOriginalCode();
  // Back in abort(), which ends the process with its exit code 3.
  std::signal(SIGABRT, SIG_DFL);
}

}  // namespace

bool InstallCrashFilter(CrashReporter reporter) {
  g_reporter.store(reporter);
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  return std::signal(SIGABRT, OnAbortSignal) != SIG_ERR;
}

// Libraries load from the system folder only, and never from the current folder: a DLL planted
// beside a downloaded installer (the browser's download folder) must not be loaded by it. The
// system libraries that load late are loaded now, by full path, and kept.
void HardenLibrarySearch() {
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  static const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories) setDefaultDllDirectories(kSearchSystem32);
  ::SetDllDirectoryW(L"");
  wchar_t system[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  for (const wchar_t* library : {L"\\version.dll", L"\\ws2_32.dll", L"\\sxs.dll", L"\\dwmapi.dll", L"\\msimg32.dll",
                                 L"\\d3d8.dll", L"\\ieframe.dll", L"\\ws2help.dll", L"\\WindowsCodecs.dll"}) {
    const std::wstring path = std::wstring(system, length) + library;
    ::LoadLibraryW(path.c_str());
  }
}

}  // namespace Platform

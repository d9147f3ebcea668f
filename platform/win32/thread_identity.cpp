#include "platform/thread_identity.h"

#include <string>

#include "platform/codepage.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

// The debugger's thread-naming convention: an exception it recognises, carrying this record.
constexpr DWORD kSetThreadNameException = 0x406D1388;
#pragma pack(push, 8)
struct ThreadNameRecord {
  DWORD type;  // 0x1000
  LPCSTR name;
  DWORD threadId;
  DWORD flags;
};
#pragma pack(pop)

// Only our own naming exception is swallowed; the debugger, when there is one, saw it first.
LONG CALLBACK ContinueAfterNaming(EXCEPTION_POINTERS* info) {
  return info->ExceptionRecord->ExceptionCode == kSetThreadNameException ? EXCEPTION_CONTINUE_EXECUTION
                                                                          : EXCEPTION_CONTINUE_SEARCH;
}

void TellDebugger(const std::string& name) {
  if (!::IsDebuggerPresent()) return;
  ThreadNameRecord record{0x1000, name.c_str(), ::GetCurrentThreadId(), 0};
  // No structured exception handling in this compiler: a vectored handler catches it instead.
  PVOID handler = ::AddVectoredExceptionHandler(1, ContinueAfterNaming);
  if (!handler) return;
  ::RaiseException(kSetThreadNameException, 0, sizeof(record) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&record));
  ::RemoveVectoredExceptionHandler(handler);
}

// Windows 10 (1607) and later keep a thread description that every tool shows.
void SetDescription(const std::wstring& name) {
  using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto setDescription = reinterpret_cast<SetThreadDescriptionFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (setDescription) setDescription(::GetCurrentThread(), name.c_str());
}

}  // namespace

uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

void SetCurrentThreadName(std::string_view name) {
  const std::wstring wide = Utf8ToWide(name);
  SetDescription(wide);
  TellDebugger(WideToAnsi(wide));
}

}  // namespace Platform

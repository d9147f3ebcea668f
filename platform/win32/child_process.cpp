/*
 * Starts one child process whose three standard streams are handles the caller gives, then lets
 * the caller poll it, wait for it, wait for output or exit together, or terminate it. Start hands
 * the child inheritable copies of the streams through a handle-list attribute, so only those three
 * reach it, and the copies close when Start returns. Reap records the exit code once the process
 * handle is signalled and sets ended_, which the waiting and exit-code calls check first. Every
 * failure stores a Win32 error in a per-thread slot that LastError returns. Close releases both
 * handles and resets the recorded state.
 */
#include "platform/child_process.h"

#include <string>
#include <vector>

#include "platform/win32/pipe_wait.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

// Per thread, so a failure on one thread does not overwrite the code another thread is about to
// read.
thread_local int t_lastError = 0;

// Returns false so callers can write "return Fail(x)" or "ok || Fail(x)".
bool Fail(DWORD error) {
  t_lastError = static_cast<int>(error);
  return false;
}

// An empty view is blank as well, since find_first_not_of then returns npos.
bool IsBlankText(std::wstring_view text) { return text.find_first_not_of(L" \t") == std::wstring_view::npos; }

// Inheritable copies of the child's three stream handles, closed again when the start is over.
// The originals stay uninheritable, so a child started meanwhile by another thread cannot pick them
// up; the copies reach only this child, through the handle list below.
class InheritableStreams {
 public:
  // On a failure partway through, the copies already made stay in copies_ for the destructor to
  // close, and GetLastError still holds DuplicateHandle's error when Start reads it.
  bool Duplicate(const ChildStreams& streams) {
    const NativeHandle sources[] = {streams.input, streams.output, streams.error};
    for (size_t i = 0; i < 3; ++i) {
      if (!::DuplicateHandle(::GetCurrentProcess(), Win32::AsHandle(sources[i]), ::GetCurrentProcess(), &copies_[i], 0,
                             TRUE, DUPLICATE_SAME_ACCESS))
        return false;
    }
    return true;
  }
  ~InheritableStreams() {
    for (HANDLE& copy : copies_)
      if (copy) ::CloseHandle(copy);
  }
  HANDLE* List() { return copies_; }
  HANDLE operator[](size_t i) const { return copies_[i]; }

 private:
  HANDLE copies_[3] = {nullptr, nullptr, nullptr};
};

// A thread-attribute list naming the only handles the child inherits.
class HandleListAttribute {
 public:
  // The first call, with no list, only reports the size needed and its failure is ignored; the
  // second builds the list inside storage_. The handle array must stay alive while the list is in
  // use.
  bool Build(HANDLE* handles, size_t count) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return false;
    }
    return ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                       nullptr, nullptr) != 0;
  }
  ~HandleListAttribute() {
    if (list_) ::DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

bool ChildProcess::Start(std::wstring_view commandLine, const ChildStreams& streams) {
  if (IsStarted()) return Fail(ERROR_BUSY);
  // An empty text would start nothing the caller named.
  if (IsBlankText(commandLine)) return Fail(ERROR_FILE_NOT_FOUND);
  if (streams.input == kInvalidHandle || streams.output == kInvalidHandle || streams.error == kInvalidHandle)
    return Fail(ERROR_INVALID_HANDLE);

  // Declared before the attribute, so the copies are destroyed after the list that points at them.
  InheritableStreams inherited;
  HandleListAttribute attribute;
  if (!inherited.Duplicate(streams) || !attribute.Build(inherited.List(), 3)) return Fail(::GetLastError());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  // STARTF_USESTDHANDLES makes the child use the three hStd fields.
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = inherited[0];
  startup.StartupInfo.hStdOutput = inherited[1];
  startup.StartupInfo.hStdError = inherited[2];
  startup.lpAttributeList = attribute.Get();

  // CreateProcessW may write into the command line: it gets a copy of its own.
  std::wstring line(commandLine);
  PROCESS_INFORMATION started{};
  // Inheritance must be TRUE for any handle to pass; the attribute then narrows it to the three
  // copies. EXTENDED_STARTUPINFO_PRESENT makes CreateProcessW read lpAttributeList.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                        nullptr, nullptr, &startup.StartupInfo, &started))
    return Fail(::GetLastError());
  process_ = reinterpret_cast<NativeHandle>(started.hProcess);
  thread_ = reinterpret_cast<NativeHandle>(started.hThread);
  id_ = started.dwProcessId;
  threadId_ = started.dwThreadId;
  ended_ = false;
  exitCode_ = kStillActive;
  return true;
}

// With block false the wait has a zero timeout, so this returns false while the child runs or when
// the wait fails. After the first success it returns true without waiting again; if the exit code
// cannot be read, 0 is recorded.
bool ChildProcess::Reap(bool block) {
  if (ended_) return true;
  const DWORD waited = ::WaitForSingleObject(Win32::AsHandle(process_), block ? INFINITE : 0);
  if (waited != WAIT_OBJECT_0) return false;
  // The handle stays open until Close, so the id cannot pass to another process meanwhile.
  DWORD code = 0;
  exitCode_ = ::GetExitCodeProcess(Win32::AsHandle(process_), &code) ? code : 0;
  ended_ = true;
  return true;
}

// Never blocks: while the child runs, code is kStillActive, which Start set, and the call still
// returns true.
bool ChildProcess::GetExitCode(uint32_t& code) {
  if (!IsStarted()) return Fail(ERROR_INVALID_HANDLE);
  Reap(false);
  code = exitCode_;
  return true;
}

bool ChildProcess::Wait(const PipeDrain* drain) {
  if (!IsStarted()) return Fail(ERROR_INVALID_HANDLE);
  // Waits through WaitWhileDraining with no output handle to watch, and only when there is a
  // drain, its read end is valid and the child has not been seen to end.
  if (drain && drain->readEnd != kInvalidHandle && !ended_) {
    if (Win32::WaitWhileDraining(INVALID_HANDLE_VALUE, drain, Win32::AsHandle(process_)) == Win32::WaitResult::Failed)
      return Fail(::GetLastError());
  }
  return Reap(true) || Fail(::GetLastError());
}

ChildWait ChildProcess::WaitForOutputOrExit(NativeHandle outputEnd, const PipeDrain* drain) {
  if (!IsStarted()) {
    Fail(ERROR_INVALID_HANDLE);
    return ChildWait::Failed;
  }
  if (ended_) return ChildWait::Exited;
  switch (Win32::WaitWhileDraining(Win32::AsHandle(outputEnd), drain, Win32::AsHandle(process_))) {
    case Win32::WaitResult::Ready:
      return ChildWait::OutputReady;
    // AlsoReady is taken to mean the process handle was signalled, so the exit code is recorded
    // before Exited is reported.
    case Win32::WaitResult::AlsoReady:
      Reap(false);
      return ChildWait::Exited;
    case Win32::WaitResult::Failed:
      break;
  }
  Fail(::GetLastError());
  return ChildWait::Failed;
}

bool ChildProcess::Terminate() {
  if (!IsStarted()) return Fail(ERROR_INVALID_HANDLE);
  // A child already seen to end is not terminated again; the call fails with ERROR_INVALID_HANDLE.
  if (Reap(false)) return Fail(ERROR_INVALID_HANDLE);
  // The child ends with exit code 1; ended_ stays false until a later Reap sees the handle
  // signalled.
  return ::TerminateProcess(Win32::AsHandle(process_), 1) || Fail(::GetLastError());
}

void ChildProcess::Close() {
  // A child that still runs keeps running; only our handles go.
  CloseNativeHandle(process_);
  CloseNativeHandle(thread_);
  id_ = threadId_ = 0;
  ended_ = false;
  exitCode_ = kStillActive;
}

int ChildProcess::LastError() { return t_lastError; }

}  // namespace Platform

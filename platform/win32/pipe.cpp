#include "platform/pipe.h"

#include "platform/win32/pipe_wait.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

thread_local int t_lastError = 0;

bool Fail() {
  t_lastError = static_cast<int>(::GetLastError());
  return false;
}

bool FailWith(DWORD error) {
  t_lastError = static_cast<int>(error);
  return false;
}

}  // namespace

bool CreatePipe(NativeHandle& readEnd, NativeHandle& writeEnd) {
  readEnd = writeEnd = kInvalidHandle;
  // Not inheritable: a child gets an end only as one of its standard streams (ChildProcess::Start
  // hands it over by name), so no child keeps another child's pipe alive.
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return Fail();
  readEnd = reinterpret_cast<NativeHandle>(read);
  writeEnd = reinterpret_cast<NativeHandle>(write);
  return true;
}

void CloseNativeHandle(NativeHandle& handle) {
  if (handle == kInvalidHandle) return;
  ::CloseHandle(Win32::AsHandle(handle));
  handle = kInvalidHandle;
}

bool ReadPipe(NativeHandle readEnd, void* buffer, size_t size, size_t& bytesRead, const PipeDrain* drain) {
  bytesRead = 0;
  if (readEnd == kInvalidHandle) return FailWith(ERROR_INVALID_HANDLE);
  const HANDLE pipe = Win32::AsHandle(readEnd);
  if (drain && drain->readEnd != kInvalidHandle &&
      Win32::WaitWhileDraining(pipe, drain, nullptr) == Win32::WaitResult::Failed)
    return Fail();
  const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(pipe, buffer, wanted, &got, nullptr)) return Fail();  // ERROR_BROKEN_PIPE once every writer is gone
    if (got > 0) {
      bytesRead = got;
      return true;
    }
    // A writer's zero-byte write completes a read with nothing: wait for real bytes.
  }
}

size_t ReadPipeNow(NativeHandle readEnd, void* buffer, size_t size) {
  if (readEnd == kInvalidHandle || size == 0) return 0;
  const HANDLE pipe = Win32::AsHandle(readEnd);
  DWORD waiting = 0;
  if (!Win32::BytesWaiting(pipe, waiting) || waiting == 0) return 0;
  DWORD got = 0;
  const DWORD wanted = waiting < size ? waiting : static_cast<DWORD>(size > 0x40000000u ? 0x40000000u : size);
  if (!::ReadFile(pipe, buffer, wanted, &got, nullptr)) {
    Fail();
    return 0;
  }
  return got;
}

bool WritePipe(NativeHandle writeEnd, const void* data, size_t size, size_t& written) {
  written = 0;
  if (writeEnd == kInvalidHandle) return FailWith(ERROR_INVALID_HANDLE);
  const char* bytes = static_cast<const char*>(data);
  while (written < size) {
    const size_t left = size - written;
    DWORD done = 0;
    // No reader: ERROR_NO_DATA or ERROR_BROKEN_PIPE, never a signal.
    if (!::WriteFile(Win32::AsHandle(writeEnd), bytes + written, left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left),
                     &done, nullptr))
      return Fail();
    written += done;
  }
  return true;
}

int LastPipeError() { return t_lastError; }

}  // namespace Platform

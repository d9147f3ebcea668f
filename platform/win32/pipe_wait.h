#pragma once
// Waiting for a pipe or a process while keeping a second pipe drained (Win32 backend only).
//
// Anonymous pipes cannot be waited on, so the pipes are looked at with PeekNamedPipe between short
// waits for the process: a few milliseconds at first, growing to kLongestPauseMs while nothing
// happens, back to the shortest as soon as bytes move.

#include "platform/pipe.h"
#include "platform/win32/windows_api.h"

namespace Platform::Win32 {

enum class WaitResult { Ready, AlsoReady, Failed };

inline constexpr DWORD kLongestPauseMs = 16;

// Waits until `readEnd` has bytes or is broken (Ready) or `also` is signalled (AlsoReady); when
// both hold, Ready wins. Whatever arrives at `drain` meanwhile goes to its sink. An invalid
// `readEnd` or a null `also` is not waited for. Failed: a pipe could not be looked at
// (GetLastError tells why).
WaitResult WaitWhileDraining(HANDLE readEnd, const PipeDrain* drain, HANDLE also);

// Bytes waiting in the pipe; false when the pipe is broken or cannot be looked at.
bool BytesWaiting(HANDLE readEnd, DWORD& count);

inline HANDLE AsHandle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace Platform::Win32

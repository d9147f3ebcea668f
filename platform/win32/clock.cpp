/*
 * Implements the clock calls on Win32: a tick count since boot for measuring intervals, the local
 * wall time, conversion of Unix seconds to local time, and sleeping. Both local-time calls return
 * LocalTime values built by FromSystemTime.
 */
#include "platform/clock.h"

#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

// 100-nanosecond intervals between 1601-01-01 (FILETIME's start) and 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

LocalTime FromSystemTime(const SYSTEMTIME& t, int millisecond) {
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, millisecond};
}

}  // namespace

uint64_t MonotonicMilliseconds() { return ::GetTickCount64(); }

LocalTime GetLocalTime() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return FromSystemTime(now, now.wMilliseconds);
}

LocalTime LocalTimeOf(int64_t secondsSince1970, int millisecond) {
  // Seconds become 100-nanosecond ticks from 1601: for 1 second, 10000000 + 116444736000000000 =
  // 116444736010000000, which is then split into FILETIME's low and high 32 bits.
  const uint64_t ticks = static_cast<uint64_t>(secondsSince1970 * 10000000LL + kUnixEpochAsFileTime);
  FILETIME instant{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, local{};
  // If either conversion fails, the result is midnight on 1 January 1970, with the caller's
  // millisecond and no time-zone shift.
  if (!::FileTimeToSystemTime(&instant, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return LocalTime{1970, 1, 1, 0, 0, 0, millisecond};
  return FromSystemTime(local, millisecond);
}

void SleepMilliseconds(uint32_t ms) { ::Sleep(ms); }

}  // namespace Platform

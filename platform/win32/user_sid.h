#pragma once
// The security identifier of the user the process runs as (Win32 backend only).

#include <memory>
#include <string>

#include "platform/win32/windows_api.h"

namespace Platform::Win32 {

// The user's SID from the process token, or null. Its memory is freed with the pointer.
struct TokenUserDeleter {
  void operator()(TOKEN_USER* user) const { ::operator delete(user); }
};
using TokenUserPtr = std::unique_ptr<TOKEN_USER, TokenUserDeleter>;
TokenUserPtr CurrentTokenUser();

// The SID in its "S-1-5-21-..." form; empty on failure.
std::wstring SidText(PSID sid);

}  // namespace Platform::Win32

// Code pages through the system's converter. Where a byte string is not valid in its page, the
// system puts U+FFFD (UTF-8) or the page's default character in place of each invalid byte.
#include "platform/codepage.h"

#include <climits>

#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

UINT SystemPage(unsigned codePage) { return codePage == kCodePageAnsi ? CP_ACP : codePage; }

// The calls take int counts: longer texts are refused rather than cut.
bool FitsInt(size_t count) { return count <= static_cast<size_t>(INT_MAX); }

// Flags the page accepts: asking for no best-fit characters ("ā" as "?" rather than "a") is refused
// by UTF-8, UTF-7 and the ISO-2022 and GB18030 pages with ERROR_INVALID_FLAGS.
int EncodeLength(UINT page, DWORD* flags, std::wstring_view text) {
  const int n = static_cast<int>(text.size());
  int length = ::WideCharToMultiByte(page, *flags, text.data(), n, nullptr, 0, nullptr, nullptr);
  if (length == 0 && *flags != 0 && ::GetLastError() == ERROR_INVALID_FLAGS) {
    *flags = 0;
    length = ::WideCharToMultiByte(page, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  }
  return length;
}

}  // namespace

std::wstring ToWide(std::string_view bytes, unsigned codePage) {
  if (bytes.empty() || !FitsInt(bytes.size())) return {};
  const UINT page = SystemPage(codePage);
  const int n = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(page, 0, bytes.data(), n, nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<size_t>(length), L'\0');
  if (::MultiByteToWideChar(page, 0, bytes.data(), n, out.data(), length) != length) return {};
  return out;
}

std::string FromWide(std::wstring_view text, unsigned codePage) {
  if (text.empty() || !FitsInt(text.size())) return {};
  const UINT page = SystemPage(codePage);
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int length = EncodeLength(page, &flags, text);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  if (::WideCharToMultiByte(page, flags, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                            nullptr) != length)
    return {};
  return out;
}

bool IsKnownCodePage(unsigned codePage) {
  return codePage == kCodePageAnsi || ::IsValidCodePage(codePage);
}

}  // namespace Platform

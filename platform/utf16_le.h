#pragma once
// UTF-16LE bytes (the ini files and texts of Windows programs) to wide text and back.
//
// Where wchar_t has 16 bits (Windows) wide text is UTF-16 itself: every unit is kept as it is, a
// surrogate pair as its two units. Where it has 32 bits (Linux) a pair becomes the one character
// it encodes. Either way "a😀b" reads back as the wide text L"a😀b" of that system, half a pair
// without its other half stays as it is, and text read and written again gives the same bytes.
// The functions take any character type, so the 16-bit rules are tested with char16_t everywhere.

#include <string>
#include <string_view>

namespace Platform {

// `bytes` without a byte-order mark; an odd last byte is not a unit and is dropped.
template <class Char>
std::basic_string<Char> DecodeUtf16Le(std::string_view bytes) {
  const auto unitAt = [bytes](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  std::basic_string<Char> out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = unitAt(i);
    if (sizeof(Char) >= 4 && unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unitAt(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    out.push_back(static_cast<Char>(unit));
  }
  return out;
}

// The bytes of `text`, without a byte-order mark. A character beyond U+10FFFF (possible only in
// 32-bit text) has no UTF-16 form and becomes U+FFFD.
template <class Char>
std::string EncodeUtf16Le(std::basic_string_view<Char> text) {
  std::string out;
  out.reserve(text.size() * 2);
  const auto put = [&out](char32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
  };
  for (const Char ch : text) {
    char32_t cp = static_cast<char32_t>(ch);
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

}  // namespace Platform

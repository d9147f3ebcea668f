#pragma once
// UTF-16 code units (as a 7z archive stores its names) to wide text of either width. With a 16-bit
// wchar_t (Windows) the units are the text as they are, a lone surrogate half included, as the
// system keeps it in a file name. With a 32-bit wchar_t (here) a surrogate pair is one character,
// and a lone half, which is no character at all, becomes U+FFFD. The function takes any character
// type, so the 16-bit rule is the same code for wchar_t on Windows and char16_t everywhere (and is
// tested with char16_t here).

#include <cstddef>
#include <cstdint>
#include <string>

namespace SkinUI {

template <class Char>
std::basic_string<Char> DecodeUtf16(const uint16_t* units, size_t count) {
  static_assert(sizeof(Char) == 2 || sizeof(Char) == 4, "UTF-16 or UTF-32 code units");
  std::basic_string<Char> text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char32_t unit = units[i];
    if constexpr (sizeof(Char) == 2) {
      text.push_back(static_cast<Char>(unit));
    } else {
      const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
      if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        text.push_back(static_cast<Char>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
        ++i;
      } else {
        text.push_back(static_cast<Char>(high || low ? 0xFFFD : unit));
      }
    }
  }
  return text;
}

}  // namespace SkinUI

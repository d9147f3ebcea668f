#pragma once
// Where wide text may be cut, counted and stepped through. With a 16-bit wchar_t (Windows) a
// character outside the Basic Multilingual Plane takes two units, a surrogate pair, and cutting
// between them leaves two broken halves; with a 32-bit wchar_t (Linux) every unit is a character.
// Limits on wide text ("at most 771 characters") count units of the system's wchar_t and never
// keep half a pair. The helpers take any character type, so the 16-bit rules are the same code for
// wchar_t on Windows and char16_t everywhere (and are tested with char16_t on every system).

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

template <class Char>
constexpr bool IsHighSurrogate(Char c) {
  return sizeof(Char) == 2 && c >= 0xD800 && c <= 0xDBFF;
}

template <class Char>
constexpr bool IsLowSurrogate(Char c) {
  return sizeof(Char) == 2 && c >= 0xDC00 && c <= 0xDFFF;
}

// True when `pos` (0..size) does not fall inside a surrogate pair.
template <class Char>
constexpr bool IsCharBoundary(std::basic_string_view<Char> text, size_t pos) {
  if (pos == 0 || pos >= text.size()) return pos <= text.size();
  return !(IsHighSurrogate(text[pos - 1]) && IsLowSurrogate(text[pos]));
}

// The boundary after the character at `pos`; the end of the text stays where it is.
template <class Char>
constexpr size_t NextCharBoundary(std::basic_string_view<Char> text, size_t pos) {
  if (pos >= text.size()) return text.size();
  return pos + (pos + 1 < text.size() && IsHighSurrogate(text[pos]) && IsLowSurrogate(text[pos + 1]) ? 2 : 1);
}

// The boundary before the character that ends at `pos`; the start stays where it is.
template <class Char>
constexpr size_t PrevCharBoundary(std::basic_string_view<Char> text, size_t pos) {
  if (pos == 0) return 0;
  if (pos > text.size()) return text.size();
  return pos - (pos >= 2 && IsLowSurrogate(text[pos - 1]) && IsHighSurrogate(text[pos - 2]) ? 2 : 1);
}

// The longest prefix of at most `units` units that ends on a boundary: a cut that would split a
// pair keeps neither half.
template <class Char>
constexpr size_t CutAtCharBoundary(std::basic_string_view<Char> text, size_t units) {
  if (units >= text.size()) return text.size();
  return IsCharBoundary(text, units) ? units : units - 1;
}

// `text` cut to at most `units` units on a character boundary.
template <class Char>
std::basic_string<Char> CutToUnits(std::basic_string_view<Char> text, size_t units) {
  return std::basic_string<Char>(text.substr(0, CutAtCharBoundary(text, units)));
}

// The number of characters (a pair counts once).
template <class Char>
constexpr size_t CountChars(std::basic_string_view<Char> text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); pos = NextCharBoundary(text, pos)) ++n;
  return n;
}

// Overloads for the system's wide strings, so callers need not name the character type.
inline bool IsCharBoundary(std::wstring_view text, size_t pos) { return IsCharBoundary<wchar_t>(text, pos); }
inline size_t NextCharBoundary(std::wstring_view text, size_t pos) { return NextCharBoundary<wchar_t>(text, pos); }
inline size_t PrevCharBoundary(std::wstring_view text, size_t pos) { return PrevCharBoundary<wchar_t>(text, pos); }
inline size_t CutAtCharBoundary(std::wstring_view text, size_t units) { return CutAtCharBoundary<wchar_t>(text, units); }
inline std::wstring CutToUnits(std::wstring_view text, size_t units) { return CutToUnits<wchar_t>(text, units); }
inline size_t CountChars(std::wstring_view text) { return CountChars<wchar_t>(text); }

}  // namespace Platform

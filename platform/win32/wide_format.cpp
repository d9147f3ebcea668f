// printf-style formatting, one conversion at a time: strings and characters are converted here
// (narrow ones from the ANSI code page, which the C runtime would read in its own locale), every
// other conversion goes to the C runtime's formatter with the "C" locale's conventions.
#include "platform/wide_format.h"

#include <locale.h>
#include <stdio.h>
#include <wchar.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace Platform {
namespace {

// The "C" locale, made once and kept for the process.
_locale_t FormattingLocale() {
  static const _locale_t locale = _create_locale(LC_ALL, "C");
  return locale;
}

struct Directive {
  std::wstring flags;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  std::wstring size;   // "h", "hh", "l", "ll", "L", "I", "I32", "I64", "j", "z", "t", "w"
  wchar_t conversion = 0;
};

// Reads the part of a conversion after "%": flags, width, precision, size and conversion. `*`
// takes its value from the arguments.
const wchar_t* ParseDirective(const wchar_t* p, Directive& directive, va_list& args) {
  while (*p && wcschr(L"-+ #0", *p)) directive.flags.push_back(*p++);
  if (*p == L'*') {
    directive.width = va_arg(args, int);
    if (directive.width < 0) {
      directive.flags.push_back(L'-');
      directive.width = -directive.width;
    }
    ++p;
  } else if (*p >= L'0' && *p <= L'9') {
    directive.width = 0;
    while (*p >= L'0' && *p <= L'9') directive.width = directive.width * 10 + (*p++ - L'0');
  }
  if (*p == L'.') {
    ++p;
    directive.precision = 0;
    if (*p == L'*') {
      directive.precision = va_arg(args, int);
      if (directive.precision < 0) directive.precision = -1;
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') directive.precision = directive.precision * 10 + (*p++ - L'0');
    }
  }
  for (const wchar_t* size : {L"I64", L"I32", L"hh", L"ll", L"h", L"l", L"L", L"I", L"j", L"z", L"t", L"w"}) {
    const size_t n = wcslen(size);
    if (wcsncmp(p, size, n) == 0) {
      directive.size = size;
      p += n;
      break;
    }
  }
  directive.conversion = *p;
  return *p ? p + 1 : p;
}

// The Windows conventions: in a wide format "%s" and "%c" are wide, "%S" and "%C" narrow; "h"
// makes either narrow and "l" or "w" wide.
bool IsNarrowText(const Directive& directive) {
  if (directive.size == L"h") return true;
  if (directive.size == L"l" || directive.size == L"w") return false;
  return directive.conversion == L'S' || directive.conversion == L'C';
}

void AppendPadded(std::wstring& out, std::wstring text, const Directive& directive) {
  if (directive.precision >= 0 && (directive.conversion == L's' || directive.conversion == L'S') &&
      text.size() > static_cast<size_t>(directive.precision))
    text.resize(static_cast<size_t>(directive.precision));
  const size_t width = directive.width > 0 ? static_cast<size_t>(directive.width) : 0;
  const bool left = directive.flags.find(L'-') != std::wstring::npos;
  if (!left && text.size() < width) out.append(width - text.size(), L' ');
  out += text;
  if (left && text.size() < width) out.append(width - text.size(), L' ');
}

std::wstring TextArgument(const Directive& directive, va_list& args) {
  if (directive.conversion == L'c' || directive.conversion == L'C') {
    const int value = va_arg(args, int);  // promoted
    if (IsNarrowText(directive)) return AnsiToWide(std::string(1, static_cast<char>(value)));
    return std::wstring(1, static_cast<wchar_t>(value));
  }
  if (IsNarrowText(directive)) {
    const char* text = va_arg(args, const char*);
    return text ? AnsiToWide(text) : std::wstring(L"(null)");
  }
  const wchar_t* text = va_arg(args, const wchar_t*);
  return text ? std::wstring(text) : std::wstring(L"(null)");
}

// One numeric conversion through the C runtime, its width and precision given as numbers.
template <typename T>
std::wstring FormatOne(const Directive& directive, const wchar_t* size, T value) {
  std::wstring format = L"%" + directive.flags;
  if (directive.width >= 0) format += std::to_wstring(directive.width);
  if (directive.precision >= 0) format += L"." + std::to_wstring(directive.precision);
  format += size;
  format.push_back(directive.conversion);
  std::vector<wchar_t> buffer(128);
  for (;;) {
    const int n = _snwprintf_l(buffer.data(), buffer.size(), format.c_str(), FormattingLocale(), value);
    if (n >= 0 && static_cast<size_t>(n) < buffer.size()) return std::wstring(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 4);
  }
}

bool IsWideInteger(const Directive& directive) { return directive.size == L"ll" || directive.size == L"I64" || directive.size == L"j"; }

std::wstring IntegerArgument(const Directive& directive, va_list& args) {
  const bool isSigned = directive.conversion == L'd' || directive.conversion == L'i';
  if (IsWideInteger(directive)) {
    if (isSigned) return FormatOne(directive, L"I64", va_arg(args, long long));
    return FormatOne(directive, L"I64", va_arg(args, unsigned long long));
  }
  // Everything else is 32 bits here (long, size_t and ptrdiff_t included); h and hh cut it.
  int value = va_arg(args, int);
  if (directive.size == L"hh") value = isSigned ? static_cast<signed char>(value) : static_cast<unsigned char>(value);
  if (directive.size == L"h") value = isSigned ? static_cast<short>(value) : static_cast<unsigned short>(value);
  return FormatOne(directive, L"", value);
}

std::wstring FloatingArgument(Directive directive, va_list& args) {
  const double value = directive.size == L"L" ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
  // The runtime's "%F" is missing on older systems; it differs from "%f" only for infinities.
  if (directive.conversion == L'F') directive.conversion = L'f';
  return FormatOne(directive, L"", value);
}

}  // namespace

std::wstring FormatWideV(const wchar_t* format, va_list args) {
  std::wstring out;
  va_list rest;
  va_copy(rest, args);
  for (const wchar_t* p = format; *p;) {
    if (*p != L'%') {
      out.push_back(*p++);
      continue;
    }
    if (p[1] == L'%') {
      out.push_back(L'%');
      p += 2;
      continue;
    }
    Directive directive;
    const wchar_t* start = p;
    p = ParseDirective(p + 1, directive, rest);
    switch (directive.conversion) {
      case L's': case L'S': case L'c': case L'C':
        AppendPadded(out, TextArgument(directive, rest), directive);
        break;
      case L'd': case L'i': case L'u': case L'o': case L'x': case L'X':
        out += IntegerArgument(directive, rest);
        break;
      case L'e': case L'E': case L'f': case L'F': case L'g': case L'G': case L'a': case L'A':
        out += FloatingArgument(directive, rest);
        break;
      case L'p':
        out += FormatOne(directive, L"", va_arg(rest, void*));
        break;
      case L'n':
        (void)va_arg(rest, int*);  // never written: a format must not write into memory
        break;
      default:
        out.append(start, p);  // not a conversion: kept as written
        break;
    }
  }
  va_end(rest);
  return out;
}

std::wstring FormatWide(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = FormatWideV(format, args);
  va_end(args);
  return out;
}

}  // namespace Platform

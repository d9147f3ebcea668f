#pragma once
// printf-style formatting of wide text with the Windows conventions for string conversions, so a
// format reads the same on every system: "%s" takes a wide string, "%S" a narrow (ANSI) string,
// "%ls" a wide string, "%hs" a narrow string. Every other conversion is the C library's, with the
// conventions of the "C" locale whatever locale the process runs in: "%.2f" of 68.37 is "68.37"
// under a desktop locale with a decimal comma too. Narrow strings are read in the ANSI code page.

#include <cstdarg>
#include <string>

namespace Platform {

std::wstring FormatWideV(const wchar_t* format, va_list args);
std::wstring FormatWide(const wchar_t* format, ...);

}  // namespace Platform

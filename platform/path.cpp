/*
 * Splits and joins path text under either separator style. Every scan accepts "\" and "/" alike
 * through IsPathSeparator; only NativePath, and JoinPath through it, rewrite separators to the
 * style's own. Windows root lengths are measured by walking whole components past a drive, share
 * or device prefix.
 */
#include "platform/path.h"

namespace Platform {
namespace {

// Scans from the end; npos when the text holds no separator.
size_t LastSeparator(std::wstring_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1])) return i - 1;
  return std::wstring_view::npos;
}

bool StartsWithSeparators(std::wstring_view path, size_t count) {
  if (path.size() < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!IsPathSeparator(path[i])) return false;
  return true;
}

// "C:" (the letter of a drive and its colon).
bool StartsWithDrive(std::wstring_view path) {
  return path.size() >= 2 && path[1] == L':' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// The length of "C:\" or "C:" at the start of `path`.
size_t DriveRootLength(std::wstring_view path) { return path.size() > 2 && IsPathSeparator(path[2]) ? 3 : 2; }

// The position after the component that starts at `from` and after the separator that ends it.
size_t PastComponent(std::wstring_view path, size_t from) {
  for (size_t i = from; i < path.size(); ++i)
    if (IsPathSeparator(path[i])) return i + 1;
  return path.size();
}

// "server\share\" from `from` on.
size_t PastShare(std::wstring_view path, size_t from) { return PastComponent(path, PastComponent(path, from)); }

bool EqualsIgnoreAsciiCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, so the "UNC" prefix matches in any letter case.
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "C:\x" gives 3; "\\server\share\dir" gives 2 + 7 + 6 = 15; "\\?\C:\x" gives 4 + 3 = 7;
// "\\.\pipe\x" gives 9; "\\?\UNC\srv\sh\x" walks two components from index 8, past "UNC\". A
// component with no closing separator runs to the end, so "\\server" gives 8.
size_t WindowsRootLength(std::wstring_view path) {
  if (StartsWithDrive(path)) return DriveRootLength(path);
  if (!StartsWithSeparators(path, 2)) return StartsWithSeparators(path, 1) ? 1 : 0;
  // "\\?\" (a path the system takes verbatim) and "\\.\" (a device): a drive, a UNC name or a
  // device name follows.
  if (path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && IsPathSeparator(path[3])) {
    const std::wstring_view rest = path.substr(4);
    if (StartsWithDrive(rest)) return 4 + DriveRootLength(rest);
    if (rest.size() >= 4 && EqualsIgnoreAsciiCase(rest.substr(0, 3), L"UNC") && IsPathSeparator(rest[3]))
      return PastShare(path, 8);
    return PastComponent(path, 4);
  }
  return PastShare(path, 2);
}

}  // namespace

std::wstring NativePath(std::wstring_view path, PathStyle style) {
  std::wstring out(path);
  for (wchar_t& c : out)
    if (IsPathSeparator(c)) c = SeparatorOf(style);
  return out;
}

std::wstring FileNameOf(std::wstring_view path) {
  const size_t at = LastSeparator(path);
  return std::wstring(at == std::wstring_view::npos ? path : path.substr(at + 1));
}

std::wstring DirectoryOf(std::wstring_view path) {
  const size_t at = LastSeparator(path);
  return at == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, at));
}

// The separator is added only when dir is non-empty and does not already end in one; an empty dir
// yields name alone. The final conversion normalizes dir too: JoinPath("C:/a", "\b", Windows)
// gives "C:\a\b".
std::wstring JoinPath(std::wstring_view dir, std::wstring_view name, PathStyle style) {
  std::wstring out(dir);
  while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
  if (!out.empty() && !IsPathSeparator(out.back())) out.push_back(SeparatorOf(style));
  out.append(name);
  return NativePath(out, style);
}

size_t RootLength(std::wstring_view path, PathStyle style) {
  if (style == PathStyle::Windows) return WindowsRootLength(path);
  return StartsWithSeparators(path, 1) ? 1 : 0;
}

bool IsAbsolutePath(std::wstring_view path, PathStyle style) {
  if (style == PathStyle::Posix) return StartsWithSeparators(path, 1);
  // A drive counts only with its separator; any start of two separators counts, which covers UNC,
  // "\\?\" and "\\.\" names.
  return (StartsWithDrive(path) && path.size() > 2 && IsPathSeparator(path[2])) || StartsWithSeparators(path, 2);
}

std::wstring ResolvePath(std::wstring_view base, std::wstring_view path, PathStyle style) {
  // A path that is not absolute goes through JoinPath, which drops its leading separators: under
  // Windows style "\x" resolved against "D:\b" gives "D:\b\x".
  return IsAbsolutePath(path, style) ? NativePath(path, style) : JoinPath(base, path, style);
}

}  // namespace Platform

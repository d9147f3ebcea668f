#pragma once
// Path text helpers. Paths are split on both "\" and "/"; paths the installer builds with "\"
// get the native separator through NativePath.
//
// The rules that differ between systems (the separator, what makes a path absolute) depend on a
// path style. The backend names this system's style; every function without a style argument
// uses it, and the ones with one let either system's rules be checked anywhere.

#include <string>
#include <string_view>

namespace Platform {

enum class PathStyle {
  Posix,    // "/" separates; a path from the root starts with a separator
  Windows,  // "\" separates; drive letters ("C:\"), UNC names ("\\server\share") and "\\?\" paths
};

// This system's path style, defined by the backend.
extern const PathStyle kNativePathStyle;

constexpr wchar_t SeparatorOf(PathStyle style) { return style == PathStyle::Windows ? L'\\' : L'/'; }
inline wchar_t NativeSeparator() { return SeparatorOf(kNativePathStyle); }

inline bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Every "\" and "/" becomes the style's separator.
std::wstring NativePath(std::wstring_view path, PathStyle style = kNativePathStyle);
// The text after the last separator (the whole text when there is none).
std::wstring FileNameOf(std::wstring_view path);
// The text before the last separator, without it (empty when there is none).
std::wstring DirectoryOf(std::wstring_view path);
// `dir` and `name` joined by exactly one of the style's separators.
std::wstring JoinPath(std::wstring_view dir, std::wstring_view name, PathStyle style = kNativePathStyle);

// The length of the path's root: what names a file system or a share rather than a folder on it,
// with the separator after it. Posix: a leading separator ("/"). Windows: "C:\" (or "C:" alone, the
// current folder of drive C), "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", "\\.\device\",
// or a leading separator (the root of the current drive). 0 for a relative path.
size_t RootLength(std::wstring_view path, PathStyle style = kNativePathStyle);
// True when the path means the same place whatever the current folder (and, on Windows, the
// current drive): Posix, a path from the root; Windows, "C:\…", "C:/…", "\\server\share…" and
// "\\?\…" or "\\.\…". "C:\x" is a relative file name on Posix; "\x" and "C:x" are not absolute on
// Windows, they depend on the current drive or its current folder.
bool IsAbsolutePath(std::wstring_view path, PathStyle style = kNativePathStyle);
// `path` itself (with the style's separators) when it is absolute, else `path` under `base`.
std::wstring ResolvePath(std::wstring_view base, std::wstring_view path, PathStyle style = kNativePathStyle);

}  // namespace Platform

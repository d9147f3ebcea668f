/*
 * Helpers for the sample package: converting paths to and from UTF-8, writing and reading back the
 * install manifest, finding special folders, and picking folder and switch values out of a command
 * line. The manifest holds one line per item, "file <name>" or "shortcut <absolute path>", and
 * ReadManifest refuses any line that is neither a plain name nor an absolute path ending in the
 * shortcut file name. TrailingFolder rebuilds a folder argument that was split at spaces, and
 * FindFolderWithCollapsedSpaces then matches real folders whose names differ only in runs of
 * spaces or tabs.
 */
#include "tools/sample-package/install_layout.h"

#include <fstream>

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "tools/sample-package/shortcut.h"

namespace SamplePackage {
namespace {

// No separator of any system: a name in the install folder, never a way out of it.
bool IsPlainName(std::string_view name) {
  // Separators of both systems and the drive colon are refused, so "..\x" or "C:x" is not a plain
  // name.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

std::filesystem::path SpecialFolder(Platform::SpecialFolder folder) {
  return PathFromUtf8(Platform::WideToUtf8(Platform::GetSpecialFolder(folder)));
}

}  // namespace

// Building from u8string makes the bytes read as UTF-8 whatever the narrow encoding of the locale.
std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool WriteManifest(const std::filesystem::path& file, const Manifest& manifest, std::string* error) {
  std::ofstream out(file, std::ios::trunc);
  for (const std::string& name : manifest.files) out << "file " << name << "\n";
  for (const std::filesystem::path& shortcut : manifest.shortcuts) out << "shortcut " << Utf8Of(shortcut) << "\n";
  out.flush();
  // A file that cannot be opened or written shows up in the stream state checked here.
  if (!out) *error = "cannot write " + Utf8Of(file);
  return static_cast<bool>(out);
}

std::optional<Manifest> ReadManifest(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  // The comma expression stores the message and then returns nullopt.
  if (!in) return *error = "no installation of Quorvane here (" + Utf8Of(file) + " is missing)", std::nullopt;
  Manifest manifest;
  for (std::string line; std::getline(in, line);) {
    // Stripping the carriage return lets a manifest with CRLF line ends read the same.
    if (line.ends_with('\r')) line.pop_back();
    // A file line with a name that is not plain is refused as unexpected, not skipped; only blank
    // lines are ignored.
    if (line.starts_with("file ") && IsPlainName(line.substr(5))) {
      manifest.files.push_back(line.substr(5));
    } else if (line.starts_with("shortcut ") && PathFromUtf8(line.substr(9)).is_absolute() &&
               PathFromUtf8(line.substr(9)).filename() == kShortcutFile) {
      manifest.shortcuts.push_back(PathFromUtf8(line.substr(9)));
    } else if (!line.empty()) {
      *error = "unexpected line in " + Utf8Of(file) + ": " + line;
      return std::nullopt;
    }
  }
  return manifest;
}

std::filesystem::path DesktopFolder() { return SpecialFolder(Platform::SpecialFolder::Desktop); }

std::filesystem::path ApplicationsFolder() { return SpecialFolder(Platform::SpecialFolder::Applications); }

std::optional<std::string> TrailingFolder(const std::vector<std::string>& arguments, std::string_view prefix) {
  // Scans from the last argument down to index 1; the last one with the prefix wins and everything
  // after it is appended with single spaces, so ["prog", "/D=C:\My", "Apps"] with prefix "/D="
  // gives "C:\My Apps".
  for (size_t i = arguments.size(); i-- > 1;) {
    const std::string_view arg = arguments[i];
    if (!arg.starts_with(prefix)) continue;
    std::string folder(arg.substr(prefix.size()));
    for (size_t j = i + 1; j < arguments.size(); ++j) folder += " " + arguments[j];
    return folder;
  }
  return std::nullopt;
}

std::optional<std::string> SwitchValue(const std::vector<std::string>& arguments, std::string_view name) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view arg = arguments[i];
    // "=" has to follow the name directly, so "-type" does not match "-typeX=1"; the first match
    // wins and "-type=" gives an empty value.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
      return std::string(arg.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

// Existing components are kept; for a missing one, exactly one subfolder whose name with collapsed
// spaces equals the component is taken, so "My Apps" matches a folder "My   Apps".
std::optional<std::filesystem::path> FindFolderWithCollapsedSpaces(const std::string& joined) {
  std::error_code ec;
  const std::filesystem::path path = PathFromUtf8(joined);
  if (std::filesystem::is_directory(path, ec)) return path;
  if (!path.is_absolute()) return std::nullopt;
  std::filesystem::path at = path.root_path();
  for (const std::filesystem::path& part : path.relative_path()) {
    if (part.empty()) continue;
    if (std::filesystem::is_directory(at / part, ec)) {
      at /= part;
      continue;
    }
    std::optional<std::filesystem::path> match;
    for (const auto& entry : std::filesystem::directory_iterator(at, ec)) {
      if (!entry.is_directory(ec) || CollapseSpaces(Utf8Of(entry.path().filename())) != Utf8Of(part)) continue;
      if (match) return std::nullopt;  // ambiguous: better no folder than the wrong one
      match = entry.path();
    }
    if (!match) return std::nullopt;
    at = *match;
  }
  return at;
}

std::string CollapseSpaces(std::string_view text) {
  std::string out;
  bool inSpace = false;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\t';
    // Each run of spaces and tabs becomes one space, including runs at either end: "a \t b " gives
    // "a b ".
    if (space && !inSpace) out += ' ';
    if (!space) out += c;
    inSpace = space;
  }
  return out;
}

std::string InFolder(const std::string& folder, std::string_view name) {
  const char separator = static_cast<char>(Platform::NativeSeparator());
  // "/" counts as an ending on every system as well as the native separator; "C:\x" with "f" gives
  // "C:\x\f" when the native separator is "\".
  const bool ended = folder.ends_with('/') || folder.ends_with(separator);
  return folder + (ended ? "" : std::string(1, separator)) + std::string(name);
}

void RecordArguments(const std::string& file, const std::vector<std::string>& arguments) {
  // An empty file name means no arguments are recorded.
  if (file.empty()) return;
  std::ofstream out(PathFromUtf8(file), std::ios::trunc);
  for (const std::string& argument : arguments) out << argument << "\n";
}

}  // namespace SamplePackage

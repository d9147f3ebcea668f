/*
 * Keeps per-user string values in plain files, one file per key. Each call maps the key path to a
 * file through LocateKey, reads the whole file into name and value pairs, and a change rewrites
 * the whole file. Names are compared after case folding on every lookup, so a stored name keeps
 * the spelling it was first written with. No state is kept between calls; every call reads the
 * file again.
 */
#include "platform/registry.h"

#include <cwctype>
#include <vector>

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/path.h"

// The per-user store: $XDG_CONFIG_HOME/plenwick-registry/<key path in lower case>.key, one file per
// key. Each line of a key file is one value, "name=value" in UTF-8, with "\" escaping a backslash,
// "=", a line feed ("\n") and a carriage return ("\r"), so any text round-trips.

namespace Platform {
namespace {

constexpr wchar_t kStoreFolder[] = L"plenwick-registry";
constexpr wchar_t kKeyFileSuffix[] = L".key";

struct RegistryValue {
  std::wstring name;
  std::wstring value;
};

// towlower works one unit at a time under the current C locale, so folding never changes the
// text's length.
std::wstring FoldCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

// The key's names, without empty ones; nothing when a name would leave the store ("." or "..").
std::optional<std::vector<std::wstring>> SplitKeyPath(std::wstring_view keyPath) {
  std::vector<std::wstring> names;
  std::wstring current;
  // Runs at each separator and at the end; an empty run is dropped, so "a//b\" gives the names "a"
  // and "b".
  auto flush = [&]() -> bool {
    if (current == L"." || current == L"..") return false;
    if (!current.empty()) names.push_back(FoldCase(current));
    current.clear();
    return true;
  };
  for (wchar_t c : keyPath) {
    if (IsPathSeparator(c)) {
      if (!flush()) return std::nullopt;
    } else {
      current.push_back(c);
    }
  }
  // A path of only separators yields no names and so no key.
  if (!flush() || names.empty()) return std::nullopt;
  return names;
}

// Empty when the configuration folder is unknown, and LocateKey then refuses every key.
std::wstring StoreRoot() {
  const std::wstring config = GetSpecialFolder(SpecialFolder::Config);
  return config.empty() ? std::wstring() : JoinPath(config, kStoreFolder);
}

// The key file's path, and the folders above it from the store's root down.
struct KeyLocation {
  std::vector<std::wstring> folders;
  std::wstring file;
};

std::optional<KeyLocation> LocateKey(std::wstring_view keyPath) {
  const auto names = SplitKeyPath(keyPath);
  const std::wstring root = StoreRoot();
  if (!names || root.empty()) return std::nullopt;
  KeyLocation where;
  where.folders.push_back(GetSpecialFolder(SpecialFolder::Config));
  where.folders.push_back(root);
  std::wstring folder = root;
  // The bound stops before the last name, which names the file rather than a folder.
  for (size_t i = 0; i + 1 < names->size(); ++i) {
    folder = JoinPath(folder, (*names)[i]);
    where.folders.push_back(folder);
  }
  where.file = JoinPath(folder, names->back() + kKeyFileSuffix);
  return where;
}

bool EnsureFolders(const KeyLocation& where) {
  for (const std::wstring& folder : where.folders)
    if (!IsDirectory(folder) && !CreatePrivateDirectory(folder) && !IsDirectory(folder)) return false;
  return true;
}

std::wstring Escape(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'=': out += L"\\="; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Undoes Escape; the first unescaped "=" ends the name. A line without one holds no value.
bool ParseValueLine(std::wstring_view line, RegistryValue& out) {
  // The field switches at the first unescaped "=", and later ones stay in the value: "a\=b=c=d"
  // gives the name "a=b" and the value "c=d".
  std::wstring* field = &out.name;
  for (size_t at = 0; at < line.size();) {
    const wchar_t c = line[at++];
    if (c == L'=' && field == &out.name) {
      field = &out.value;
    } else if (c == L'\\' && at < line.size()) {
      const wchar_t e = line[at++];
      field->push_back(e == L'n' ? L'\n' : e == L'r' ? L'\r' : e);
    } else {
      field->push_back(c);
    }
  }
  return field == &out.value;
}

std::vector<RegistryValue> ReadKeyFile(const std::wstring& file) {
  std::vector<RegistryValue> values;
  // A missing or unreadable file reads as no values, so a write then starts from an empty key.
  const auto bytes = ReadWholeFile(file);
  if (!bytes) return values;
  const std::wstring text = Utf8ToWide(*bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    // A last line without a line feed is still read.
    if (end == std::wstring::npos) end = text.size();
    const std::wstring_view line = std::wstring_view(text).substr(start, end - start);
    start = end + 1;
    RegistryValue v;
    if (ParseValueLine(line, v)) values.push_back(std::move(v));
  }
  return values;
}

bool WriteKeyFile(const std::wstring& file, const std::vector<RegistryValue>& values) {
  std::wstring text;
  for (const RegistryValue& v : values) text += Escape(v.name) + L"=" + Escape(v.value) + L"\n";
  return WriteFileAtomically(file, WideToUtf8(text));
}

}  // namespace

bool RegistryWriteString(std::wstring_view keyPath, std::wstring_view name, std::wstring_view value) {
  const auto where = LocateKey(keyPath);
  if (!where || !EnsureFolders(*where)) return false;
  std::vector<RegistryValue> values = ReadKeyFile(where->file);
  const std::wstring folded = FoldCase(name);
  bool replaced = false;
  for (RegistryValue& v : values) {
    // Only the first match changes; writing "Path" over a stored "PATH" keeps the name "PATH".
    if (FoldCase(v.name) == folded) {
      v.value = value;
      replaced = true;
      break;
    }
  }
  // A new name goes at the end, so existing lines keep their order.
  if (!replaced) values.push_back({std::wstring(name), std::wstring(value)});
  return WriteKeyFile(where->file, values);
}

bool RegistryDeleteValue(std::wstring_view keyPath, std::wstring_view name) {
  const auto where = LocateKey(keyPath);
  // Unlike a write, a delete creates no folders; a key never written reads as empty and matches
  // nothing.
  if (!where) return false;
  std::vector<RegistryValue> values = ReadKeyFile(where->file);
  const std::wstring folded = FoldCase(name);
  const size_t before = values.size();
  // Every line whose folded name matches is removed, not just the first.
  std::erase_if(values, [&](const RegistryValue& v) { return FoldCase(v.name) == folded; });
  // When nothing was removed the file is left untouched and the call still succeeds.
  return values.size() == before || WriteKeyFile(where->file, values);
}

std::optional<std::wstring> RegistryReadString(std::wstring_view keyPath, std::wstring_view name) {
  const auto where = LocateKey(keyPath);
  if (!where) return std::nullopt;
  const std::wstring folded = FoldCase(name);
  // The first matching line wins if a file holds several.
  for (const RegistryValue& v : ReadKeyFile(where->file))
    if (FoldCase(v.name) == folded) return v.value;
  return std::nullopt;
}

}  // namespace Platform

/*
 * Stages an installation beside its final places, renames it into them, and edits ini text for
 * set.ini. StageFiles creates the install folder and extracts the product and the uninstaller from
 * the running package. StageRecords then stages set.ini, the shortcuts and the manifest, and
 * Commit renames every staged file in the order it was staged. Two lists carry state across these
 * calls: staged_ (pairs of temporary and final path) and createdFolders_. Commit empties both, so
 * the destructor's Discard then removes nothing; before Commit, Discard deletes each temporary and
 * each folder this object created.
 */
#include "tools/sample-package/package_installation.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "tools/sample-package/payload.h"
#include "tools/sample-package/shortcut.h"

namespace SamplePackage {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Returns an empty string when the file is absent or unreadable, so a missing set.ini is edited as
// an empty one.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string SystemMessage(int error) { return std::system_category().message(error); }

}  // namespace

std::string WithIniValue(const std::string& text, std::string_view section, std::string_view key,
                         std::string_view value) {
  // Keeps the file's own line ending: a single "\r\n" anywhere makes every output line end in
  // "\r\n".
  const std::string newline = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the '\n' and the next line drops a trailing '\r', so lines hold no ending;
  // joined() adds one after every line, the last included.
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  auto joined = [&] {
    std::string out;
    for (const std::string& line : lines) out += line + newline;
    return out;
  };
  bool inSection = false;
  std::optional<size_t> sectionLine;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    // A header sets inSection for the lines below it; the first matching header is remembered as
    // the place where a missing key goes.
    if (line.starts_with('[') && line.ends_with(']')) {
      inSection = Lower(Trim(line.substr(1, line.size() - 2))) == Lower(section);
      if (inSection && !sectionLine) sectionLine = i;
      continue;
    }
    const size_t equals = line.find('=');
    // Only the first matching key in a matching section is replaced, e.g. "isoverride = false"
    // under "[uninstall]" becomes "IsOverride=true"; every other line comes back unchanged.
    if (inSection && equals != std::string_view::npos && Lower(Trim(line.substr(0, equals))) == Lower(key)) {
      lines[i] = entry;
      return joined();
    }
  }
  // Key missing: the entry goes right after the first matching header. Section missing: header and
  // entry are appended, so empty text gives "[Uninstall]\nIsOverride=true\n".
  if (sectionLine) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionLine) + 1, entry);
  } else {
    lines.push_back(std::string(1, '[').append(section).append("]"));
    lines.push_back(entry);
  }
  return joined();
}

PackageInstallation::PackageInstallation(InstallChoices choices)
    : choices_(std::move(choices)), folder_(PathFromUtf8(choices_.folder)) {}

PackageInstallation::~PackageInstallation() { Discard(); }

// The temporary sits in the target's own folder, e.g. "<folder>/.Quorvane.exe.installing", so
// Commit only renames within one folder; the order of staged_ is Commit's order.
std::filesystem::path PackageInstallation::Stage(const std::filesystem::path& target) {
  const std::string name = std::string(1, '.').append(Utf8Of(target.filename())).append(".installing");
  const std::filesystem::path temporary = target.parent_path() / PathFromUtf8(name);
  staged_.push_back({temporary, target});
  return temporary;
}

bool PackageInstallation::CreateFolder(const std::filesystem::path& folder, std::string* error) {
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  // Walks up to the first existing ancestor, collecting the missing folders outermost first; the
  // break stops at a root, whose parent is itself.
  for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, ec); at = at.parent_path()) {
    missing.insert(missing.begin(), at);
    if (at == at.parent_path()) break;
  }
  for (const std::filesystem::path& at : missing) {
    // A false result with no error code (the folder exists by now) is not a failure, and that
    // folder is then recorded for Discard as well.
    if (!std::filesystem::create_directory(at, ec) && ec) {
      *error = "cannot create the folder " + Utf8Of(at) + ": " + ec.message();
      return false;
    }
    createdFolders_.push_back(at);
  }
  return true;
}

bool PackageInstallation::StageText(const std::filesystem::path& target, const std::string& text, std::string* error) {
  // A failed write still leaves the temporary in staged_, so Discard deletes it.
  if (!CreateFolder(target.parent_path(), error)) return false;
  const std::filesystem::path temporary = Stage(target);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  if (!out) *error = "cannot write " + Utf8Of(temporary);
  return static_cast<bool>(out);
}

bool PackageInstallation::StageShortcut(const std::filesystem::path& folder, std::string* error) {
  const std::filesystem::path shortcut = folder / kShortcutFile;
  // Shortcuts of an earlier installation stay listed, so the uninstaller still removes them.
  if (std::find(manifest_.shortcuts.begin(), manifest_.shortcuts.end(), shortcut) == manifest_.shortcuts.end()) {
    manifest_.shortcuts.push_back(shortcut);
  }
  if (!CreateFolder(folder, error)) return false;
  // The shortcut starts the product inside the chosen folder, with that folder as its working
  // folder.
  return WriteShortcut(Stage(shortcut), InFolder(choices_.folder, kProductFile), choices_.folder, error);
}

bool PackageInstallation::StageFiles(ProtocolWriter& out, std::string* error) {
  if (!CreateFolder(folder_, error)) return false;
  out.Progress(0.1);
  // The payload is read from the file of the running program itself.
  std::ifstream self(PathFromUtf8(Platform::WideToUtf8(Platform::ModuleFileName())), std::ios::binary);
  if (!self) return *error = "cannot open the package itself", false;
  const std::optional<std::vector<PayloadEntry>> entries = ReadPayloadIndex(self, error);
  bool ok = entries.has_value();
  double progress = 0.1;
  // Progress goes 0.1, 0.4, 0.7 as each of the two files is extracted.
  for (const char* name : {kProductFile, kUninstallerFile}) {
    if (!ok) break;
    const auto entry = std::find_if(entries->begin(), entries->end(), [&](const PayloadEntry& e) { return e.name == name; });
    if (entry == entries->end()) {
      *error = std::string("the package does not carry ") + name;
      ok = false;
      break;
    }
    ok = ExtractEntry(self, *entry, Stage(folder_ / name), error);
    progress += 0.3;
    if (ok) out.Progress(progress);
  }
  // Set whether extraction succeeded or not. Besides the two extracted files it names set.ini and
  // the files the installer and the product write later, so the uninstaller removes those too.
  manifest_.files = {kProductFile, kUninstallerFile, kSettingsFile, kInstallerSettingsFile, kProductRunLog};
  return ok;
}

bool PackageInstallation::StageRecords(std::string* error) {
  const std::filesystem::path settings = folder_ / kSettingsFile;
  // IsOverride is set in the existing set.ini, keeping its other lines; the new text is staged,
  // not written in place.
  if (!StageText(settings, WithIniValue(ReadText(settings), "Uninstall", "IsOverride", choices_.isOverride), error)) {
    return false;
  }
  std::string ignored;
  // No earlier manifest is the normal case on a first install, so its error is ignored and only
  // the shortcuts are carried over.
  if (const std::optional<Manifest> earlier = ReadManifest(folder_ / kManifestFile, &ignored)) {
    manifest_.shortcuts = earlier->shortcuts;
  }
  if (choices_.desktopEntry && !StageShortcut(DesktopFolder(), error)) return false;
  if (choices_.quickLaunchEntry && !StageShortcut(ApplicationsFolder(), error)) return false;
  // The manifest lists itself so the uninstaller removes it too.
  manifest_.files.push_back(kManifestFile);
  return WriteManifest(Stage(folder_ / kManifestFile), manifest_, error);
}

bool PackageInstallation::Commit(std::string* error) {
  // The manifest was staged last, so it is renamed last: it only ever lists what is in place.
  for (const Staged& staged : staged_) {
    // Stops at the first failed rename and names its target; the temporaries not yet renamed stay
    // in staged_ for Discard.
    if (!Platform::MoveFileReplace(Platform::Utf8ToWide(Utf8Of(staged.temporary)), Platform::Utf8ToWide(Utf8Of(staged.target)))) {
      *error = "cannot put " + Utf8Of(staged.target) + " in place: " + SystemMessage(Platform::LastFileError());
      return false;
    }
  }
  // Emptied so that the destructor's Discard leaves the committed files and folders alone.
  staged_.clear();
  createdFolders_.clear();
  return true;
}

void PackageInstallation::Discard() {
  std::error_code ec;
  // Errors are ignored: a temporary that was never created simply fails to be removed.
  for (const Staged& staged : staged_) std::filesystem::remove(staged.temporary, ec);
  staged_.clear();
  // Innermost first; remove() leaves a folder alone that is not empty.
  for (auto folder = createdFolders_.rbegin(); folder != createdFolders_.rend(); ++folder) {
    std::filesystem::remove(*folder, ec);
  }
  createdFolders_.clear();
}

}  // namespace SamplePackage

#pragma once
// What the sample package puts where, shared by the package (which installs it) and the
// uninstaller (which removes it again).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SamplePackage {

inline constexpr char kProductFile[] = "Quorvane.exe";
inline constexpr char kUninstallerFile[] = "uninst.ep";
inline constexpr char kSettingsFile[] = "set.ini";
inline constexpr char kInstallerSettingsFile[] = "config.ini";  // written by the installer
inline constexpr char kProductRunLog[] = "product-runs.log";     // written by the product
inline constexpr char kManifestFile[] = "Quorvane.manifest";

// Paths from and to UTF-8 text, whatever the system's own byte encoding of file names is.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// What one installation made: files in the install folder (plain names) and shortcuts (absolute
// paths), so that the uninstaller removes exactly these whatever the environment is then.
struct Manifest {
  std::vector<std::string> files;
  std::vector<std::filesystem::path> shortcuts;
};

bool WriteManifest(const std::filesystem::path& file, const Manifest& manifest, std::string* error);
// Refuses entries the package never writes (a path in a file entry, a shortcut that is not one
// of its shortcuts), so a doctored manifest cannot make the uninstaller delete other files.
std::optional<Manifest> ReadManifest(const std::filesystem::path& file, std::string* error);

// The user's desktop ($XDG_DESKTOP_DIR, else $HOME/Desktop; Windows: the Desktop shell folder).
std::filesystem::path DesktopFolder();
// Where the user's start menu entries go ($XDG_DATA_HOME/applications, else
// $HOME/.local/share/applications; Windows: the Start Menu's Programs folder).
std::filesystem::path ApplicationsFolder();

// The value of the last argument that starts with `prefix` ("/D=", "_?="), joined with the
// arguments after it by single spaces: the installer passes that folder unquoted as the last
// item, so a folder with spaces arrives split into several arguments.
std::optional<std::string> TrailingFolder(const std::vector<std::string>& arguments, std::string_view prefix);
// The value of "<name>=<value>" among the arguments, when present.
std::optional<std::string> SwitchValue(const std::vector<std::string>& arguments, std::string_view name);
// The existing folder that `joined` names once runs of white space in its names are taken as one
// space (how TrailingFolder gives back a folder whose name had two spaces in a row); `joined`
// itself when it exists, nothing when no folder or more than one matches.
std::optional<std::filesystem::path> FindFolderWithCollapsedSpaces(const std::string& joined);
// Every run of white space as one space.
std::string CollapseSpaces(std::string_view text);
// "<folder>/<name>" (Windows: "<folder>\\<name>") without a doubled separator.
std::string InFolder(const std::string& folder, std::string_view name);
// Records the arguments, one a line, into `file` when it is not empty.
void RecordArguments(const std::string& file, const std::vector<std::string>& arguments);

}  // namespace SamplePackage

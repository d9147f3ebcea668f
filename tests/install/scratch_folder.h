#pragma once
// A folder of its own for one test, removed with everything in it afterwards, and small helpers
// to point the per-user folders of the platform layer into it.

#include <string>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tests/support/environment_variables.h"
#include "tests/support/test_files.h"

class ScratchFolder {
 public:
  ScratchFolder() : path_(folder_.path().wstring()) {}
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& path() const { return path_; }
  // `name` ("a/b" on every system) inside the folder, with the system's own separators.
  std::wstring operator/(const std::wstring& name) const { return Platform::NativePath(path_ + L"/" + name); }
  std::string native() const { return Platform::WideToUtf8(path_); }

 private:
  TestSupport::TempDir folder_{"qv-install"};
  std::wstring path_;
};

// `name` ("a/b" on every system) under `dir`, joined with the system's separators: the path the
// installer and the sample programs give a file they put in that folder.
inline std::wstring PathIn(const std::wstring& dir, const std::wstring& name) {
  return Platform::JoinPath(dir, Platform::NativePath(name));
}

// Sets an environment variable for the life of the object, then restores it.
using ScopedEnv = TestSupport::ScopedEnvironmentValue;

inline std::string ReadText(const std::wstring& path) { return Platform::ReadWholeFile(path).value_or(""); }

// Every per-user folder the installer uses (registry store, application and state data, desktop,
// temporary and private runtime folders) pointed into `root` for the life of the object.
class ScopedUserFolders {
 public:
  explicit ScopedUserFolders(const std::string& root)
      : config_("XDG_CONFIG_HOME", root + "/config"),
        state_("XDG_STATE_HOME", root + "/state"),
        runtime_("XDG_RUNTIME_DIR", root + "/runtime"),
        tmp_("TMPDIR", root + "/tmp"),
        appData_("APPDATA", root + "/appdata"),
        data_("XDG_DATA_HOME", root + "/data"),
        desktop_("XDG_DESKTOP_DIR", root + "/desktop"),
        temp_("TEMP", root + "/tmp"),
        tmpWindows_("TMP", root + "/tmp") {
    Platform::CreateOneDirectory(Platform::Utf8ToWide(root + "/tmp"));
    Platform::CreatePrivateDirectory(Platform::Utf8ToWide(root + "/runtime"));  // used only when private
  }

 private:
  // XDG_*, TMPDIR: the POSIX platform layer's folders; APPDATA, TEMP and TMP: Windows'.
  ScopedEnv config_, state_, runtime_, tmp_, appData_, data_, desktop_, temp_, tmpWindows_;
};

// A copy of the built installer in `folder` (created), under the built program's file name (with
// its ".exe" on Windows), ready to run; its path.
inline std::string CopyInstaller(const std::string& builtInstaller, const std::string& folder) {
  Platform::CreateOneDirectory(Platform::Utf8ToWide(folder));
  const std::string path = Platform::WideToUtf8(
      Platform::NativePath(Platform::Utf8ToWide(folder) + L"/" + Platform::FileNameOf(Platform::Utf8ToWide(builtInstaller))));
  Platform::CopyFileReplace(Platform::Utf8ToWide(builtInstaller), Platform::Utf8ToWide(path));
  Platform::MakeExecutable(Platform::Utf8ToWide(path));
  return path;
}

#pragma once
// A fresh folder under the system temporary folder, removed with everything in it afterwards.

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return Path() / name; }

 private:
  TestSupport::TempDir folder_{"qv-utils"};
};

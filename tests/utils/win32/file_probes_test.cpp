// The private temporary folder as Windows makes it: under the folder TMP names, with a trailing
// backslash; reused with what it holds; refused when a file stands in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/environment_variables.h"
#include "tests/utils/temp_folder.h"
#include "utils/temp_work_dir.h"

namespace {

namespace fs = std::filesystem;

class TempWorkDirTest : public ::testing::Test {
 protected:
  fs::path Folder() const { return temp_ / "~PlenwickTemp.92482B06FB471E17"; }

  TempFolder temp_;
  TestSupport::ScopedEnvironmentValue tmp_{"TMP", temp_.Path().string()};
  TestSupport::ScopedEnvironmentValue temp2_{"TEMP", temp_.Path().string()};
};

TEST_F(TempWorkDirTest, CreatesAPrivateFolderOrReusesOne) {
  const std::wstring expected = Folder().wstring() + L"\\";
  EXPECT_EQ(Utils::GetTempWorkDir(), expected);
  EXPECT_TRUE(fs::is_directory(Folder()));
  std::ofstream(Folder() / "Quorvane_un_asa.exe") << "kept";
  EXPECT_EQ(Utils::GetTempWorkDir(), expected);
  EXPECT_TRUE(fs::exists(Folder() / "Quorvane_un_asa.exe"));
}

TEST_F(TempWorkDirTest, RefusesAFileInThePlaceOfTheFolder) {
  std::ofstream(Folder()) << "x";
  EXPECT_EQ(Utils::GetTempWorkDir(), L"");
  EXPECT_TRUE(fs::is_regular_file(Folder()));
}

}  // namespace

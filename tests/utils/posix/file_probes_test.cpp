// The probes that touch the file system, as POSIX answers them: the private temporary folder
// (modes, owners, links) and the free space of a volume next to what df says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "tests/utils/temp_folder.h"
#include "utils/hard_disk_manager.h"
#include "utils/temp_work_dir.h"

namespace {

namespace fs = std::filesystem;

// GetTempWorkDir and CheckFreeSpace work with wide strings, so paths are converted with the
// platform's own ANSI-to-wide call before they are compared.
std::wstring Wide(const fs::path& path) { return Platform::AnsiToWide(path.string()); }

// Each test gets a fresh TempFolder as TMPDIR, so GetTempWorkDir makes its folder there; TearDown
// puts back the earlier value, or unsets TMPDIR if there was none.
class TempWorkDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = ::getenv("TMPDIR");
    hadTmpdir_ = old != nullptr;
    if (old) oldTmpdir_ = old;
    ::setenv("TMPDIR", temp_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmpdir_) ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

  // The fixed name GetTempWorkDir is expected to use under TMPDIR; the refusal cases plant things
  // at this path first.
  fs::path Folder() const { return temp_ / "~PlenwickTemp.92482B06FB471E17"; }

  TempFolder temp_;
  bool hadTmpdir_ = false;
  std::string oldTmpdir_;
};

// The path comes back with a trailing slash, and a second call reuses the folder without emptying
// it, as the kept file shows.
TEST_F(TempWorkDirTest, CreatesAPrivateFolderOrReusesOne) {
  const std::wstring expected = Wide(Folder()) + L"/";
  EXPECT_EQ(Utils::GetTempWorkDir(), expected);
  struct stat st;
  // lstat, not stat, so a symbolic link at this path would not pass as a directory; the permission
  // bits must be exactly 0700.
  ASSERT_EQ(::lstat(Folder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ofstream(Folder() / "Quorvane_un_asa.exe") << "kept";
  EXPECT_EQ(Utils::GetTempWorkDir(), expected);
  EXPECT_TRUE(fs::exists(Folder() / "Quorvane_un_asa.exe"));
}

TEST_F(TempWorkDirTest, RefusesAFolderSomeoneElseCouldHavePlanted) {
  const fs::path elsewhere = temp_ / "elsewhere";
  struct Case {
    const char* what;
    bool needsRoot;
    void (*plant)(const fs::path& folder, const fs::path& elsewhere);
  } cases[] = {
      {"open to everyone", false, [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0777);
       }},
      {"readable by the group", false, [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0750);
       }},
      {"owned by another user", true, [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0700);
         (void)::chown(f.c_str(), 65534, 65534);
       }},
      {"symbolic link to a private folder", false, [](const fs::path& f, const fs::path& e) {
         fs::create_directory(e);
         ::chmod(e.c_str(), 0700);
         fs::create_directory_symlink(e, f);
       }},
      {"dangling symbolic link", false, [](const fs::path& f, const fs::path& e) {
         fs::create_directory_symlink(e / "missing", f);
       }},
      {"regular file", false, [](const fs::path& f, const fs::path&) { std::ofstream(f) << "x"; }},
  };
  // Each case plants something at the folder path and expects an empty answer; removal takes an
  // error_code so that the cleanup after any case, a dangling link included, cannot throw.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;  // only root can give a folder away
    c.plant(Folder(), elsewhere);
    EXPECT_EQ(Utils::GetTempWorkDir(), L"");
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    fs::remove_all(elsewhere, ignored);
  }
}

TEST(FreeSpaceTest, ExistingAndNotYetCreatedFoldersReportTheirVolume) {
  TempFolder temp;
  Utils::HardDiskManager existing;
  ASSERT_TRUE(existing.CheckFreeSpace(Wide(temp.Path())));
  // The figures nest: the space available to this user lies within the free space, which lies
  // within the total.
  EXPECT_GT(existing.totalBytes, 0u);
  EXPECT_LE(existing.totalFreeBytes, existing.totalBytes);
  EXPECT_LE(existing.freeBytesAvailable, existing.totalFreeBytes);

  // What df says about the same volume.
  FILE* df = ::popen(("df --output=size -B1 '" + temp.Path().string() + "' | tail -n 1").c_str(), "r");
  ASSERT_NE(df, nullptr);
  // -B1 counts in bytes and tail drops the header line, so fscanf reads the volume size alone to
  // compare with totalBytes.
  unsigned long long dfSize = 0;
  EXPECT_EQ(std::fscanf(df, "%llu", &dfSize), 1);
  ::pclose(df);
  EXPECT_EQ(existing.totalBytes, dfSize);

  Utils::HardDiskManager missing;
  // A path whose folders do not exist yet must report the same volume as the folder above it, and
  // checking it must create nothing.
  ASSERT_TRUE(missing.CheckFreeSpace(Wide(temp / "Quorvane" / "not" / "yet")));
  EXPECT_EQ(missing.totalBytes, existing.totalBytes);
  EXPECT_FALSE(fs::exists(temp / "Quorvane"));
}

}  // namespace

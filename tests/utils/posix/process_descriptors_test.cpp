// What a child started by Utils::Process holds of its parent: its three streams and nothing else,
// and no descriptor of the parent left open after a start, failed or finished.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/utils/test_child.h"
#include "utils/exception.h"

namespace {

size_t OpenDescriptorCount() {
  DIR* dir = ::opendir("/proc/self/fd");
  size_t count = 0;
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(dir);
  return count;
}

TEST(ProcessTest, FailedAndFinishedStartsLeaveNoDescriptorOpen) {
  const std::wstring notExecutable = L"/proc/self/status";
  struct Case {
    const char* what;
    std::wstring commandLine;
    bool starts;
  } cases[] = {
      {"missing program", L"/nonexistent/quorvane-setup.exe /S", false},
      {"file without execute permission", notExecutable, false},
      {"empty command line", L"", false},
      {"blank command line", L"  \t ", false},
      {"quotes only", L"\"\"", false},
      {"command line too long", HelperCommand(std::wstring(1100, L'x')), false},
      {"program that runs", HelperCommand(L"exit 0"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = OpenDescriptorCount();
    {
      Utils::Process process;
      process.CreatePipes();
      EXPECT_EQ(OpenDescriptorCount(), before + 6);
      if (c.starts) {
        process.Start(c.commandLine);
        // The child's three ends are closed here once it has them; the parent keeps its three
        // and, where the kernel has them, a process descriptor.
        EXPECT_GE(OpenDescriptorCount(), before + 3);
        EXPECT_LE(OpenDescriptorCount(), before + 4);
        EXPECT_TRUE(process.Wait());
      } else {
        EXPECT_THROW(process.Start(c.commandLine), Utils::Exception);
      }
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
  }
}

TEST(ProcessTest, ChildSeesOnlyItsThreeStandardStreams) {
  // Descriptors the parent leaves inheritable, as a library might, must not reach the child.
  const int inheritable = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 0);
  EXPECT_EQ(RunHelper(L"fds"), "0 1 2\n");
  ::close(inheritable);
}

}  // namespace

// The handle listing behind the installer's leak report: an open file shows while it is open.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/open_descriptors.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/scratch_folder.h"

namespace {

// Lists the open descriptors afresh on each call and looks for one whose number equals the
// handle's value, cast to int, and whose target kind is the given text, so each check sees only
// what is open at that moment.
bool Lists(HANDLE handle, const char* kind) {
  const auto open = Platform::ListOpenDescriptors();
  return std::any_of(open.begin(), open.end(), [&](const Platform::OpenDescriptor& d) {
    return d.number == static_cast<int>(reinterpret_cast<uintptr_t>(handle)) && d.target == kind;
  });
}

TEST(OpenHandles, AFileShowsWhileOpenAndGoesWhenClosed) {
  PlatformTest::ScratchFolder folder;
  const HANDLE file = ::CreateFileW((folder / L"held.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The same handle value is checked before and after CloseHandle, so the listing must stop
  // showing it once it is closed.
  EXPECT_TRUE(Lists(file, "File"));
  ::CloseHandle(file);
  EXPECT_FALSE(Lists(file, "File"));
}

}  // namespace

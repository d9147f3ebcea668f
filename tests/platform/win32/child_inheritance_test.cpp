// A child gets its three standard streams and no other handle of the installer: a pipe end some
// other part of the process made inheritable must not keep that pipe alive in the child.

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"
#include "tests/platform/test_child.h"

namespace {

TEST(ChildInheritance, OnlyTheThreeStreamsReachTheChild) {
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE strayRead = nullptr, strayWrite = nullptr;
  ASSERT_TRUE(::CreatePipe(&strayRead, &strayWrite, &inheritable, 0));
  PlatformTest::HelperChild child;
  ASSERT_TRUE(child.Start({L"wait-input"}));
  ::CloseHandle(strayWrite);
  // Had the child inherited the stray write end, the pipe would stay whole while the child runs.
  DWORD waiting = 0;
  EXPECT_FALSE(::PeekNamedPipe(strayRead, nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  child.CloseInput();
  EXPECT_EQ(child.Wait(), 7u);
  ::CloseHandle(strayRead);
}

}  // namespace

// The single-instance lock across real processes: one holder per logon, released when the holder
// lets go or ends.

#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "tests/platform/scratch_folder.h"
#include "tests/platform/test_child.h"

namespace {

using PlatformTest::HelperChild;

TEST(SingleInstanceLock, ASecondProcessIsRefusedWhileTheFirstHoldsIt) {
  const std::wstring name = PlatformTest::UniqueName(L"Lock");
  Platform::SingleInstanceLock mine(name);
  ASSERT_TRUE(mine.Acquire());
  {
    HelperChild second;
    ASSERT_TRUE(second.Start({L"hold-lock", name}));
    EXPECT_EQ(second.ReadLine(), "refused");
    EXPECT_EQ(second.Wait(), 3u);
  }
  mine.Release();
  HelperChild holder;
  ASSERT_TRUE(holder.Start({L"hold-lock", name}));
  ASSERT_EQ(holder.ReadLine(), "held");
  // Now the other process holds it, and this one is the second.
  Platform::SingleInstanceLock again(name);
  EXPECT_FALSE(again.Acquire());
  holder.CloseInput();
  EXPECT_EQ(holder.Wait(), 0u);
  // The holder has ended: the lock is free again.
  EXPECT_TRUE(again.Acquire());
}

TEST(SingleInstanceLock, TwoObjectsOfOneProcessExcludeEachOther) {
  const std::wstring name = PlatformTest::UniqueName(L"Lock");
  Platform::SingleInstanceLock first(name), second(name);
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(first.Acquire());  // held already
  EXPECT_FALSE(second.Acquire());
  first.Release();
  EXPECT_TRUE(second.Acquire());
}

TEST(SingleInstanceLock, UnusableNamesAreRefused) {
  for (const wchar_t* name : {L"", L"a/b", L"a\\b"}) {
    Platform::SingleInstanceLock lock(name);
    EXPECT_FALSE(lock.Acquire()) << Platform::WideToUtf8(name);
  }
}

}  // namespace

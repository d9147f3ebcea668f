#pragma once
// Wine, where the Windows tests run here, differs from Windows in a few known places. A test that
// depends on one states the Windows behaviour and stops under Wine with a one-line reason.

#include <gtest/gtest.h>

namespace PlatformTest {

bool RunningUnderWine();

}  // namespace PlatformTest

#define QV_SKIP_UNDER_WINE(reason)                                       \
  do {                                                                   \
    if (PlatformTest::RunningUnderWine()) GTEST_SKIP() << "Wine: " reason; \
  } while (0)

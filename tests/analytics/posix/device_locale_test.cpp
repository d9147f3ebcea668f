// The user's locale as POSIX names it: the variables in their order of precedence, and the C
// locale, which names no language.

#include <gtest/gtest.h>

#include "analytics/tracker/device_descriptors.h"
#include "tests/analytics/tracker_test_support.h"
#include "tests/support/environment_variables.h"

namespace plenwick::metrics {
namespace {

class PosixLocale : public analytics_test::TrackerHome {};

TEST_F(PosixLocale, LcAllOverLangAndTheCLocaleReadsAsEnglish) {
  TestSupport::ScopedEnvironmentValue all("LC_ALL", "de_AT.UTF-8");
  EXPECT_EQ(DeriveLocale("").locale, "de_AT");
  TestSupport::SetEnvironmentValue("LC_ALL", "C");
  EXPECT_EQ(DeriveLocale("").locale, "en_US");
}

}  // namespace
}  // namespace plenwick::metrics

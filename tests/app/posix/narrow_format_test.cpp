// Narrow strings in a wide format stay UTF-8 on POSIX, in the desktop's locale as in "C".
#include <gtest/gtest.h>

#include <clocale>

#include "platform/wide_format.h"
#include "tests/support/decimal_comma_locale.h"

namespace {

TEST(WideFormat, NarrowStringsStayUtf8InEveryLocale) {
  TestSupport::DecimalCommaLocale decimalComma;
  ASSERT_EQ(decimalComma.Problem(), "");
  for (const char* locale : {TestSupport::DecimalCommaLocale::kName, "C"}) {
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    EXPECT_EQ(Platform::FormatWide(L"%.2f；%hs", 68.37, "安装"), L"68.37；安装");
  }
}

}  // namespace

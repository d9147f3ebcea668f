// printf-style wide formatting with the Windows conventions on every system.

#include "platform/wide_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(WideFormat, StringConversionsFollowTheWindowsConventions) {
  EXPECT_EQ(Platform::FormatWide(L"[%s|%S|%ls|%hs|%5s|%-4s|%.2s|%%s]", L"wide", "narrow", L"l", "h", L"ab", L"c", L"xyz"),
            L"[wide|narrow|l|h|   ab|c   |xy|%s]");
  // Narrow strings are read in the ANSI page; ASCII reads the same in every page.
  EXPECT_EQ(Platform::FormatWide(L"%hs=%s", "key", L"值"), L"key=值");
}

TEST(WideFormat, NumbersUseTheCConventions) {
  EXPECT_EQ(Platform::FormatWide(L"%d %.2f %05d %x %X %u", -3, 68.37, 42, 255u, 255u, 4000000000u),
            L"-3 68.37 00042 ff FF 4000000000");
  EXPECT_EQ(Platform::FormatWide(L"%ld;%lld;%llu;%g", -5L, -9000000000LL, 18000000000000000000ULL, 1234.5),
            L"-5;-9000000000;18000000000000000000;1234.5");
  EXPECT_EQ(Platform::FormatWide(L"%08X%04X%04x", 0xDEADBEEFu, 0xABCu, 0xABCu), L"DEADBEEF0ABC0abc");
  EXPECT_EQ(Platform::FormatWide(L"%*d|%-*d|%.*f", 4, 7, 3, 8, 1, 2.26), L"   7|8  |2.3");
}

TEST(WideFormat, LongTextsAreNotCut) {
  const std::wstring big(5000, L'x');
  EXPECT_EQ(Platform::FormatWide(L"%s!", big.c_str()).size(), big.size() + 1);
  EXPECT_EQ(Platform::FormatWide(L"%.300f", 1.0).size(), 302u);
}

}  // namespace

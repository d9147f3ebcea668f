// Code pages: the POSIX backend's ANSI page and its conversion of broken sequences.

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

TEST(Codepage, AnsiPageIsUtf8WhateverTheLocale) {
  EXPECT_EQ(Platform::AnsiToWide("\xE5\xAE\x89"), L"安");
  EXPECT_EQ(Platform::WideToAnsi(L"安"), "\xE5\xAE\x89");
}

TEST(Codepage, OneReplacementPerInvalidSequence) {
  EXPECT_EQ(Platform::Utf8ToWide("a\xC0\x80z"), L"a\uFFFDz");
  EXPECT_EQ(Platform::Utf8ToWide("\xE2\x82z"), L"\uFFFDz");
  // A GBK lead byte cut off at the end becomes one replacement character.
  EXPECT_EQ(Platform::ToWide("ab\xD6", 936), L"ab\uFFFD");
}

}  // namespace
